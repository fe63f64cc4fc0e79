#pragma once

// The question box: the "Ask" section's screen.
//
// The user types a question or picks an example; the controller answers it (through the model and its six
// lookup tools) and keeps the answers, so they outlive a visit to another section. The screen keeps only the
// text being typed. It has four looks that combine: the notice when the model cannot be used (Ask and the
// examples disabled, the field still editable), the empty look with the examples, the answering look ("Looking
// it up…", the field and Ask disabled) and the answers look, where the composer moves below the answers and
// gains Clear. Questions, answers and lookups are shown as plain text, never read as markup.

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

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

    QLabel* textLabel() const { return text_; }
    // Null when the answer's figures are grounded.
    QLabel* warning() const { return warning_; }
    // Null when there were no lookups.
    QToolButton* disclosure() const { return disclosure_; }
    QWidget* lookups() const { return lookups_; }

private:
    QLabel* text_ = nullptr;
    QLabel* warning_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QWidget* lookups_ = nullptr;
};

class AskView : public QWidget {
    Q_OBJECT

public:
    explicit AskView(LedgerRuntime& runtime, QWidget* parent = nullptr);

    // The example questions, in order (a fifth names the household's last person).
    QStringList examples() const;
    // Sends the typed question; a blank one does nothing.
    void send();

    QLineEdit* field() const { return field_; }
    QPushButton* askButton() const { return ask_; }
    QPushButton* clearButton() const { return clear_; }
    QGroupBox* notice() const { return notice_; }
    QGroupBox* suggestions() const { return suggestions_; }
    QList<QPushButton*> exampleButtons() const { return exampleButtons_; }
    QList<AnswerCard*> cards() const { return cards_; }
    QWidget* progress() const { return progress_; }
    bool composerIsBelow() const;

private:
    void refresh();
    void rebuildExamples();
    void rebuildCards();
    bool isUsable() const;
    bool isBlank() const;

    LedgerRuntime& runtime_;
    IntelligenceController& controller_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    QGroupBox* notice_;
    QLabel* noticeText_;
    QVBoxLayout* topComposerSlot_;
    QFrame* composer_;
    QLineEdit* field_;
    QPushButton* ask_;
    QPushButton* clear_;
    QGroupBox* suggestions_;
    QList<QPushButton*> exampleButtons_;
    QStringList shownExamples_;
    QVBoxLayout* cardsColumn_;
    QList<AnswerCard*> cards_;
    QWidget* progress_;
    QFrame* divider_;
    QWidget* bottomBar_;
    QVBoxLayout* bottomComposerSlot_;
    std::size_t shownAnswers_ = 0;
};

}  // namespace mossbridge
