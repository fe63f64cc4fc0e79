#pragma once

// The question box: the "Ask" section's screen.
//
// The user types a question or picks an example; the controller answers it (through the model and its six
// lookup tools) and keeps the answers, so they outlive a visit to another section. The screen keeps only the
// text being typed. It has four looks that combine: the notice when the model cannot be used (Ask and the
// examples disabled, the field still editable), the empty look with the examples, the answering look ("Looking
// it up…", the field and Ask disabled) and the answers look, where the composer moves below the answers and
// gains Clear.
//
// What it keeps true:
//  1. Questions, answers, lookups and the system's sentences are shown as plain text, never read as markup.
//  2. The screen updates in place: an answer's card is made once and kept by the answer's id, so a new answer,
//     a save or a change of availability leaves every earlier card as the user left it (lookups folded or
//     unfolded, text selected); Clear removes them.
//  3. Its accents (the composer's outline, the examples' tint and symbols) are the skin's accent, read while
//     painting, so a skin or light/dark change shows at once.
//  4. The examples stand in as many columns as fit, each at least 280 points wide.

#include <memory>

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "Appearance/DisclosureButton.h"
#include "Controls/KeyedRows.h"
#include "Intelligence/IntelligenceTasks.h"

namespace mossbridge {

class LedgerRuntime;
class IntelligenceController;

// One answer: the question, the answer or the system's sentence, a warning when its figures did not match
// the lookups, and the lookups behind it (collapsed at first).
class AnswerCard : public QWidget {
    Q_OBJECT

public:
    explicit AnswerCard(const AskAnswer& answer, QWidget* parent = nullptr);

    QLabel* questionLabel() const { return question_; }
    QLabel* textLabel() const { return text_; }
    // Null when the answer's figures are grounded.
    QLabel* warning() const { return warning_; }
    // Null when there were no lookups.
    DisclosureButton* disclosure() const { return disclosure_; }
    QWidget* lookups() const { return lookups_; }

private:
    QLabel* question_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* warning_ = nullptr;
    DisclosureButton* disclosure_ = nullptr;
    QWidget* lookups_ = nullptr;
};

// An example question: its text beside a speech-bubble symbol, on a tint of the accent; the text wraps to the
// width of its column.
class ExampleButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ExampleButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect textRect(int width) const;
    bool hovered_ = false;
};

class AskView : public QWidget {
    Q_OBJECT

public:
    // The narrowest an example column may be.
    static constexpr int kExampleColumnWidth = 280;

    explicit AskView(LedgerRuntime& runtime, QWidget* parent = nullptr);

    // The example questions, in order (a fifth names the household's last person).
    QStringList examples() const;
    // Sends the typed question; a blank one does nothing.
    void send();

    QLineEdit* field() const { return field_; }
    QPushButton* askButton() const { return ask_; }
    QPushButton* clearButton() const { return clear_; }
    QGroupBox* notice() const { return notice_; }
    QLabel* noticeText() const { return noticeText_; }
    QGroupBox* suggestions() const { return suggestions_; }
    QList<QAbstractButton*> exampleButtons() const { return exampleButtons_; }
    // How many columns the examples stand in now.
    int exampleColumns() const { return exampleColumns_; }
    QFrame* composer() const { return composer_; }
    QList<AnswerCard*> cards() const;
    QWidget* progress() const { return progress_; }
    // The question being answered, over the progress.
    QLabel* askedQuestion() const { return asked_; }
    QScrollArea* scrollArea() const { return scroll_; }
    bool composerIsBelow() const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildExamples();
    void layoutExamples(bool force);
    void syncCards();
    void paintNoticeSymbol();
    // Scrolls to the end of the content as it is laid out now.
    void showEndOfPage();
    bool isBlank() const;

    LedgerRuntime& runtime_;
    IntelligenceController& controller_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QGroupBox* notice_ = nullptr;
    QLabel* noticeSymbol_ = nullptr;
    QLabel* noticeText_;
    QVBoxLayout* topComposerSlot_;
    QFrame* composer_;
    QLineEdit* field_;
    QPushButton* ask_;
    QPushButton* clear_;
    QGroupBox* suggestions_;
    QGridLayout* examplesGrid_;
    QLabel* examplesCaption_;
    QList<QAbstractButton*> exampleButtons_;
    QStringList shownExamples_;
    int exampleColumns_ = 0;
    QVBoxLayout* cardsColumn_;
    std::unique_ptr<KeyedRows<AnswerCard>> cards_;
    QWidget* progress_;
    QLabel* asked_;
    QFrame* divider_;
    QWidget* bottomBar_;
    QVBoxLayout* bottomComposerSlot_;
    std::size_t shownAnswers_ = 0;
    bool shownAnswering_ = false;
};

}  // namespace mossbridge
