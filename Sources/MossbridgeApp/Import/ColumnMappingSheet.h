#pragma once

// The sheet in which the user says which columns of an unrecognised bank CSV hold the date, the description and
// the amount (or money out and in), and the optional ones; it previews the file read that way and saves the
// layout, which the import model stores in the ledger and reads the file with.
//
// What the sheet keeps true:
//  1. The preview is read away from the window: a change of any field starts a short wait, and only then is the
//     file analysed, on the thread pool, with the layout as it stands; an answer for an older layout is dropped.
//  2. "Save Layout" is enabled only while date, description and amount (or both money columns) are chosen. A
//     layout that could not recognise any file (its bank file left the list, so it has no column names) is
//     refused with a sentence, and the sheet stays open.
//  3. Every save builds a new layout id ("custom-" and eight hex digits).
//  4. The form scrolls on its own. The preview and the save error stand under it, above the buttons, and take only
//     the room under the form's last line in view: where they need more, the sheet grows downward by what is
//     missing (as far as the screen holds it) before they show, its top where it is, so every field of the form
//     stays where it is drawn, whole, in every frame. As they go their room goes back to the form; a form scrolled
//     down keeps its view, the sheet giving back the height it grew by. Only where the screen stops the sheet do
//     they take the form's last lines, which then scroll.

#include <optional>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "Import/FileAnalysis.h"
#include "Import/ImportProfile.h"
#include "Values/UUID.h"

namespace mossbridge {

class ErrorLabel;
class PageHeader;
class ImportModel;
class LedgerRuntime;

class ColumnMappingSheet : public QDialog {
    Q_OBJECT

public:
    static constexpr int kPreviewDelayMs = 150;

    ColumnMappingSheet(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, QWidget* parent = nullptr);

    // The file's trimmed, non-empty header names; empty when the file has left the list.
    QStringList headers() const;
    bool isComplete() const;
    ImportProfile draftProfile() const;
    // Hands the layout to the import model and closes, unless the model refuses it.
    void save();

    QLineEdit* nameField() const { return name_; }
    QComboBox* accountTypePicker() const { return accountType_; }
    QComboBox* datePicker() const { return date_; }
    QComboBox* descriptionPicker() const { return description_; }
    QCheckBox* twoColumnsSwitch() const { return twoColumns_; }
    QComboBox* amountPicker() const { return amount_; }
    QComboBox* debitPicker() const { return debit_; }
    QComboBox* creditPicker() const { return credit_; }
    QComboBox* signPicker() const { return sign_; }
    QComboBox* postedPicker() const { return posted_; }
    QComboBox* statusPicker() const { return status_; }
    QComboBox* cardholderPicker() const { return cardholder_; }
    QComboBox* cardNumberPicker() const { return cardNumber_; }
    QPushButton* saveButton() const { return save_; }
    QGroupBox* previewBox() const { return preview_; }
    // The sheet's title and subtitle, in the header every page has.
    PageHeader* header() const { return header_; }
    // The preview's caption ("N rows read, M couldn't be read. …"); empty without a preview.
    QString previewCaption() const;
    // How many previews were computed: the sheet never reads the file while it only redraws.
    int previewRuns() const { return previewRuns_; }
    bool previewPending() const;

signals:
    void previewUpdated();

private:
    QComboBox* columnPicker(bool optional);
    void fillPickers();
    void guessColumns();
    bool prefill(const ImportProfile& profile);
    void fieldsChanged();
    void startPreview();
    void showPreview(const FileAnalysis& analysis);
    static QString chosen(const QComboBox* picker);
    static void choose(QComboBox* picker, const QString& column);
    // Shows or hides the preview and the save error under the form, making their room first, so that every field of
    // the form stays where it is drawn, whole (see 4).
    void showUnderForm(bool preview, bool error);

    LedgerRuntime& runtime_;
    ImportModel& model_;
    UUID fileID_;
    PageHeader* header_;
    QLineEdit* name_;
    QComboBox* accountType_;
    QComboBox* date_;
    QComboBox* description_;
    QCheckBox* twoColumns_;
    QComboBox* amount_;
    QComboBox* debit_;
    QComboBox* credit_;
    QComboBox* sign_;
    QComboBox* posted_;
    QComboBox* status_;
    QComboBox* cardholder_;
    QComboBox* cardNumber_;
    QFormLayout* form_;
    QScrollArea* formArea_;
    QGroupBox* preview_;
    ErrorLabel* previewError_;
    QWidget* previewRows_;
    QLabel* previewCaption_;
    ErrorLabel* saveError_;
    QPushButton* save_;
    QTimer previewTimer_;
    int previewGeneration_ = 0;
    int previewRuns_ = 0;
    bool previewRunning_ = false;
};

}  // namespace mossbridge
