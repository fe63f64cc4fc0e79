/*
 * Builds the card for one bank file on the Import screen and the new-account form inside it.
 * Control runs in a loop: a click or keystroke reaches a handler that hands the change to the
 * import model under the file's id, and refresh() later reads that file back and sets the widgets
 * to match. Neither class subscribes to the model, so refresh() has to be called from outside
 * after a change. A check box also signals when code sets it, so refresh() blocks those signals;
 * otherwise showing a value would write it back. Both constructors build their widgets first and
 * call refresh() last.
 */
#include "Import/ImportFileCard.h"

#include <utility>

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Appearance/ElidedLabel.h"
#include "Controls/FittingCombo.h"
#include "Import/BankFileAnalysis.h"
#include "Import/ImportModel.h"
#include "Import/ImportPlanSummary.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Import/ImportStyle.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"
#include "Shell/FocusHold.h"
#include "Values/PlatformWords.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }
// A string_view need not end in a zero byte, so the length is passed along. With both overloads
// present, a bare string literal would be ambiguous; callers pass a std::string or a string_view.
QString q(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// These words are item data in the two pickers, next to real ids stored as UUID text. The handlers
// tell them apart by comparing or by UUID::parse, so none of the words may ever be readable as a
// UUID.
const QString kUndecided = "undecided";
const QString kNewAccount = "new";
const QString kShared = "shared";
const QString kUnassigned = "unassigned";

QString modelName() { return QString::fromUtf8(kModelName); }

// QLineEdit::setText moves the cursor to the end and drops the selection and undo history. A
// keystroke goes to the draft and comes back here as the same text, so the early return is what
// keeps the cursor in place in the middle of a word.
void setLineText(QLineEdit* field, const QString& text) {
    if (field->text() == text) return;
    const QSignalBlocker block(field);
    field->setText(text);
}

}  // namespace

// --- The model's layout note ---

TintedPanel::TintedPanel(QWidget* parent) : QFrame(parent) {}

void TintedPanel::paintEvent(QPaintEvent* event) {
    // The accent is read while painting, so the panel follows the skin and the appearance as they change.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Highlight is the palette's accent. At an alpha of 0.08 it only tints what lies behind it, so
    // text on the panel keeps its contrast.
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.08f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    // The base class paints last, so a frame, if one is set, lies over the wash and not under it.
    QFrame::paintEvent(event);
}

// --- New account form ---

NewAccountForm::NewAccountForm(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, QWidget* parent)
    : QFrame(parent), runtime_(runtime), model_(model), fileID_(fileID), name_(new QLineEdit(this)),
      assignment_(new FittingCombo(this)), type_(new FittingCombo(this)), last4_(new QLineEdit(this)),
      tip_(ImportStyle::caption("Tip: add the people in your household in Settings to see reports for each person.",
                                this)) {
    setObjectName("newAccountForm");
    // The selector names this one object, so the background and radius do not spread to the labels
    // and fields inside. It has to match the object name set just above.
    setStyleSheet("#newAccountForm { background: rgba(128, 128, 128, 15); border-radius: 10px; }");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    name_->setPlaceholderText("Account name");
    name_->setMinimumWidth(240);
    name_->setMaximumWidth(320);
    assignment_->setMinimumWidth(180);
    assignment_->setMaximumWidth(220);
    assignment_->setAccessibleName("Assign spending to");
    type_->setMinimumWidth(180);
    type_->setMaximumWidth(220);
    type_->setAccessibleName("Type");
    // The order here is the order in the menu. Each entry carries the enum's number as data, and
    // both the handler and refresh() go by that data, so entries can be reordered without changing
    // what is stored.
    for (const AccountType type :
         {AccountType::checking, AccountType::savings, AccountType::creditCard, AccountType::other, AccountType::cash}) {
        type_->addItem(q(label(type)), static_cast<int>(type));
    }
    last4_->setPlaceholderText("Optional");
    last4_->setMaximumWidth(100);
    grid->addWidget(new QLabel("Name"), 0, 0);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(new QLabel("Assign spending to"), 1, 0);
    grid->addWidget(assignment_, 1, 1);
    grid->addWidget(new QLabel("Type"), 2, 0);
    grid->addWidget(type_, 2, 1);
    grid->addWidget(new QLabel("Last 4 digits"), 3, 0);
    grid->addWidget(last4_, 3, 1);
    grid->setColumnStretch(2, 1);
    outer->addLayout(grid);
    outer->addWidget(tip_);

    // textEdited fires for the user's typing only, not for setText, so refresh() cannot feed its
    // own text back into the draft. The edit holds the text by reference, which requires editDraft
    // to run it before returning; the same goes for the edits below that capture by reference.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.editDraft(fileID_, [&text](ImportFile::NewAccountDraft& draft) { draft.name = text.toStdString(); });
    });
    connect(last4_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.editDraft(fileID_, [&text](ImportFile::NewAccountDraft& draft) { draft.last4 = text.toStdString(); });
    });
    // activated is sent only when the user picks an entry, so setting the index in refresh() never
    // reaches the draft.
    connect(type_, &QComboBox::activated, this, [this](int index) {
        const auto type = static_cast<AccountType>(type_->itemData(index).toInt());
        model_.editDraft(fileID_, [type](ImportFile::NewAccountDraft& draft) { draft.type = type; });
    });
    connect(assignment_, &QComboBox::activated, this, [this](int index) {
        const QString choice = assignment_->itemData(index).toString();
        model_.editDraft(fileID_, [&choice](ImportFile::NewAccountDraft& draft) {
            // One parse covers all three kinds of entry. A person's entry yields that id and
            // isShared false; "shared" is no UUID, so it yields no id and isShared true;
            // "unassigned" yields no id and false. Both fields are written each time, so an
            // earlier choice leaves nothing behind.
            draft.personID = UUID::parse(choice.toStdString());
            draft.isShared = choice == kShared;
        });
    });
    refresh();
}

// Copies the draft into the fields. When the model no longer has the file, an empty draft and the
// checking type stand in, so the form can be refreshed at any time.
void NewAccountForm::refresh() {
    const ImportFile* file = model_.file(fileID_);
    const ImportFile::NewAccountDraft draft = file ? file->draft : ImportFile::NewAccountDraft{};
    setLineText(name_, q(draft.name));
    setLineText(last4_, q(draft.last4));
    {
        const QSignalBlocker block(type_);
        type_->setCurrentIndex(type_->findData(static_cast<int>(file ? draft.type : AccountType::checking)));
    }
    const QSignalBlocker block(assignment_);
    // The list is made afresh each time because people can be added, renamed or removed in the
    // ledger while the form exists. The selection is then found again from the draft, not from the
    // old index.
    assignment_->clear();
    const Ledger& ledger = runtime_.ledger();
    for (const Person& person : ledger.people) assignment_->addItem(q(person.name), q(person.id.text()));
    assignment_->addItem("Shared household", kShared);
    assignment_->addItem("Unassigned", kUnassigned);
    QString selected = kUnassigned;
    // A person takes precedence over the shared flag if a draft should hold both.
    if (draft.personID) {
        selected = q(draft.personID->text());
    } else if (draft.isShared) {
        selected = kShared;
    }
    const int index = assignment_->findData(selected);
    // A person who has left the ledger is not in the list, and findData gives -1. With two people
    // the entries are 0 and 1, "Shared household" is 2 and "Unassigned" is 3, so such a draft
    // shows entry 3. Only the display falls back; the draft is not changed here.
    assignment_->setCurrentIndex(index >= 0 ? index : assignment_->findData(kUnassigned));
    tip_->setVisible(ledger.people.empty());
}

// --- The card ---

ImportFileCard::ImportFileCard(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, QWidget* parent)
    : QFrame(parent), runtime_(runtime), model_(model), fileID_(fileID) {
    setObjectName("importFileCard");
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(14);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(ImportStyle::symbolLabel("doc.text", 18, ImportStyle::Ink::accent, this), 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    fileName_ = new ElidedLabel({}, 1, this);
    fileName_->setObjectName("fileName");
    fileName_->setFont(Theme::headlineFont());
    layoutLine_ = ImportStyle::caption({}, this);
    titles->addWidget(fileName_);
    titles->addWidget(layoutLine_);
    header->addLayout(titles, 1);
    include_ = new QCheckBox("Include", this);
    remove_ = new QToolButton(this);
    remove_->setText(ImportStyle::glyph("xmark.circle.fill"));
    remove_->setFont(Theme::symbolFont(16));
    remove_->setAutoRaise(true);
    remove_->setToolTip("Remove this file from the list");
    header->addWidget(include_, 0, Qt::AlignTop);
    header->addWidget(remove_, 0, Qt::AlignTop);
    layout->addLayout(header);
    // toggled also fires when code calls setChecked, which is why refresh() sets this box under a
    // signal blocker. When the model keeps its old value, the comparison below finds the
    // difference and refresh() puts the box back.
    connect(include_, &QCheckBox::toggled, this, [this](bool on) {
        model_.setInclude(fileID_, on);
        // Refused while an import is under way: the switch shows the file as it is imported.
        const ImportFile* file = model_.file(fileID_);
        if (file && file->include != on) refresh();
    });
    connect(remove_, &QToolButton::clicked, this, [this] { model_.remove(fileID_); });

    // Work in progress: the model reading columns, or the file being read again.
    working_ = new QWidget(this);
    auto* workingRow = new QHBoxLayout(working_);
    workingRow->setContentsMargins(0, 0, 0, 0);
    workingRow->setSpacing(8);
    auto* spinner = new QProgressBar(working_);
    // A range from 0 to 0 turns the bar into a busy indicator without a percentage, as no progress
    // figure is available here.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(120);
    spinner->setMaximumHeight(10);
    spinner->setTextVisible(false);
    workingText_ = ImportStyle::caption({}, working_);
    workingRow->addWidget(spinner);
    workingRow->addWidget(workingText_, 1);
    layout->addWidget(working_);

    helpDone_ = new TintedPanel(this);
    helpDone_->setObjectName("layoutHelpDone");
    auto* doneRow = new QHBoxLayout(helpDone_);
    doneRow->setContentsMargins(10, 10, 10, 10);
    doneRow->setSpacing(8);
    doneRow->addWidget(ImportStyle::symbolLabel("sparkles", 14, ImportStyle::Ink::accent, helpDone_));
    helpDoneText_ = new QLabel(helpDone_);
    helpDoneText_->setWordWrap(true);
    helpDoneText_->setFont(Theme::calloutFont());
    doneRow->addWidget(helpDoneText_, 1);
    chooseMyself_ = new QPushButton("Choose Columns Myself…", helpDone_);
    doneRow->addWidget(chooseMyself_);
    // Takes the same route as "Choose Columns…" in the problem section: it only records in the
    // model which file is to be mapped. The button is offered here too because the problem section
    // may be hidden once the model has worked out a layout.
    connect(chooseMyself_, &QPushButton::clicked, this, [this] { model_.setMappingFileID(fileID_); });
    layout->addWidget(helpDone_);
    helpFailed_ = ImportStyle::caption({}, this);
    helpFailed_->setFont(Theme::calloutFont());
    layout->addWidget(helpFailed_);

    // The analysis's problem, with the ways out of an unknown layout.
    problem_ = new QWidget(this);
    auto* problemLayout = new QVBoxLayout(problem_);
    problemLayout->setContentsMargins(0, 0, 0, 0);
    problemText_ = ImportStyle::errorLabel({}, problem_);
    problemLayout->addWidget(problemText_);
    auto* problemButtons = new QHBoxLayout;
    chooseColumns_ = new QPushButton("Choose Columns…", problem_);
    askModel_ = new QPushButton("Ask " + modelName(), problem_);
    problemButtons->addWidget(chooseColumns_);
    problemButtons->addWidget(askModel_);
    problemButtons->addStretch(1);
    problemLayout->addLayout(problemButtons);
    connect(chooseColumns_, &QPushButton::clicked, this, [this] { model_.setMappingFileID(fileID_); });
    connect(askModel_, &QPushButton::clicked, this, [this] { model_.setUpLayout(fileID_); });
    layout->addWidget(problem_);

    // The decisions: account, plan, signs, blocker.
    decisions_ = new QWidget(this);
    auto* decisions = new QVBoxLayout(decisions_);
    decisions->setContentsMargins(0, 0, 0, 0);
    decisions->setSpacing(12);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(new QLabel("Account", decisions_));
    account_ = new FittingCombo(decisions_);
    account_->setMaximumWidth(420);
    account_->setMinimumWidth(260);
    accountRow->addWidget(account_);
    accountRow->addStretch(1);
    decisions->addLayout(accountRow);
    // The data decides, not the index, since the position of an entry shifts with the list.
    // "Choose…" is no decision and changes nothing; the separator has no data, so it parses to no
    // id and is ignored as well.
    connect(account_, &QComboBox::activated, this, [this](int index) {
        const QString value = account_->itemData(index).toString();
        if (value == kUndecided) return;
        if (value == kNewAccount) {
            model_.setChoice(ImportFile::AccountChoice::newAccount(), fileID_);
        } else if (const auto id = UUID::parse(value.toStdString())) {
            model_.setChoice(ImportFile::AccountChoice::existing(*id), fileID_);
        }
    });
    reason_ = ImportStyle::caption({}, decisions_);
    decisions->addWidget(reason_);
    form_ = new NewAccountForm(runtime_, model_, fileID_, decisions_);
    decisions->addWidget(form_);
    summaryHolder_ = new QWidget(decisions_);
    auto* holder = new QVBoxLayout(summaryHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    decisions->addWidget(summaryHolder_);
    sign_ = new QCheckBox("This bank shows purchases the other way around", decisions_);
    decisions->addWidget(sign_);
    decisions->addWidget(ImportStyle::caption("Check the preview: purchases should be money out. If they show as "
                                              "money in, turn this on. It's remembered for this account.",
                                              decisions_));
    // Goes straight to the model for this file. As with Include, refresh() must block the signal
    // when it sets the box, or each refresh would count as a decision by the user.
    connect(sign_, &QCheckBox::toggled, this, [this](bool on) { model_.setFlip(on, fileID_); });
    blocker_ = new QWidget(decisions_);
    auto* blockerRow = new QHBoxLayout(blocker_);
    blockerRow->setContentsMargins(0, 0, 0, 0);
    blockerRow->addWidget(ImportStyle::symbolLabel("hand.raised", 14, ImportStyle::Ink::orange, blocker_));
    blockerText_ = new QLabel(blocker_);
    blockerText_->setWordWrap(true);
    ImportStyle::setInk(blockerText_, ImportStyle::Ink::orange);
    blockerRow->addWidget(blockerText_, 1);
    decisions->addWidget(blocker_);
    layout->addWidget(decisions_);

    commitNote_ = ImportStyle::errorLabel({}, this);
    commitNote_->setObjectName("commitNote");
    layout->addWidget(commitNote_);

    // The card owns the effect, and refresh() casts graphicsEffect() to this type without a check.
    // It must therefore be installed before the first refresh() and not be exchanged for another
    // kind of effect.
    setGraphicsEffect(new QGraphicsOpacityEffect(this));
    refresh();
}

// isVisibleTo asks whether the row would show if the card did, so the answer is right even before
// the card is on screen. It also takes the enclosing section into account: when the decisions are
// hidden, the label may still hold an older sentence, and the result is empty.
QString ImportFileCard::blockerText() const { return blocker_->isVisibleTo(this) ? blockerText_->text() : QString(); }

QString ImportFileCard::accountReasonText() const { return reason_->isVisibleTo(this) ? reason_->text() : QString(); }

// Picks the currency for the plan preview: the chosen account's first, then the one suggested by
// the file, then the report currency. A file that hints at USD but goes to a EUR account is shown
// in EUR. The argument of value_or is evaluated even when there is a hint, so the ledger's
// settings must be present whenever no account is found.
std::string ImportFileCard::currencyOf(const ImportFile& file) const {
    if (const Account* account = runtime_.ledger().account(file.choice.accountID)) return account->currency;
    return file.analysis.currencyHint.value_or(runtime_.ledger().settings->reportCurrency);
}

// Fills the picker only when something it shows has changed, so that a refresh for another reason
// does not empty a list the user may have open. Everything shown in an entry must be part of the
// signature, or a change to it would not appear.
void ImportFileCard::rebuildAccountPicker(const ImportFile& file) {
    const Ledger& ledger = runtime_.ledger();
    // The signature holds the kind of choice, the chosen id if there is one, and three strings for
    // each listed account. Two accounts with one of them chosen give 1 + 1 + 2 × 3 = 8 strings; a
    // renamed account changes one of them and so causes a rebuild.
    QStringList signature{QString::number(static_cast<int>(file.choice.which))};
    if (file.choice.accountID) signature << q(file.choice.accountID->text());
    for (const Account& account : ledger.accounts) {
        if (account.isArchived || account.type == AccountType::cash) continue;
        signature << q(account.id.text()) << q(account.name) << q(ledger.usersLabel(account));
    }
    const QString joined = signature.join('\n');
    if (joined == accountSignature_) return;
    accountSignature_ = joined;

    const QSignalBlocker block(account_);
    account_->clear();
    if (file.choice.isUndecided()) account_->addItem("Choose…", kUndecided);
    for (const Account& account : ledger.accounts) {
        // This condition has to stay the same as the one in the signature loop above, so that the
        // signature describes exactly the accounts listed.
        if (account.isArchived || account.type == AccountType::cash) continue;
        account_->addItem(q(account.name) + QString::fromUtf8(" \u2014 ") + q(ledger.usersLabel(account)),
                          q(account.id.text()));
    }
    // The separator takes up an index of its own. With two accounts, "New account…" is entry 4
    // while "Choose…" leads the list and entry 3 once a choice is made, so the selection below is
    // looked up by data.
    account_->insertSeparator(account_->count());
    account_->addItem("New account…", kNewAccount);
    QString selected = kUndecided;
    if (file.choice.isNew()) selected = kNewAccount;
    if (file.choice.isExisting() && file.choice.accountID) selected = q(file.choice.accountID->text());
    account_->setCurrentIndex(std::max(0, account_->findData(selected)));
}

// Brings every section in line with the file. While the model works out the columns, the problem
// and the decisions are both hidden; otherwise exactly one of them shows, depending on whether the
// analysis reported a problem.
void ImportFileCard::refresh() {
    const ImportFile* found = model_.file(fileID_);
    if (!found) {
        hide();
        return;
    }
    const ImportFile& file = *found;
    show();
    const bool working = model_.isWorking(fileID_);
    const bool modelWorking = file.layoutHelp.which == ImportFile::LayoutHelp::Case::working;
    // A file that is switched off is dimmed but not disabled, so it can still be edited and
    // switched on again.
    static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->setOpacity(file.include ? 1.0 : 0.55);

    fileName_->setText(q(file.analysis.fileName));
    QString layoutText = "Layout not recognized";
    if (file.analysis.profile) {
        layoutText = "Layout: " + q(file.analysis.profile->name);
        if (file.analysis.currencyHint) layoutText += QString::fromUtf8(" \u00B7 ") + q(*file.analysis.currencyHint);
    }
    layoutLine_->setText(layoutText);
    {
        const QSignalBlocker block(include_);
        include_->setChecked(file.include);
    }
    // While an import commits or waits its turn, the card is held whole, Include with the rest: the import takes
    // the files as they were when Import was pressed. The focus waits on the card meanwhile.
    const bool held = model_.isCommitting();
    // Only the controls outside the decisions are listed; those inside are held together through
    // decisions_ further down. The casts give the list one common type.
    for (QWidget* control : {static_cast<QWidget*>(include_), static_cast<QWidget*>(remove_),
                             static_cast<QWidget*>(chooseMyself_), static_cast<QWidget*>(chooseColumns_),
                             static_cast<QWidget*>(askModel_)}) {
        FocusHold::setEnabled(control, !held, this);
    }

    working_->setVisible(working || modelWorking);
    // Both kinds of work can be reported at once, and the model's work then decides the sentence.
    workingText_->setText(modelWorking ? modelName() + " is working out this file's columns, on this computer…"
                                       : "Mossbridge is reading this file…");
    helpDone_->setVisible(file.layoutHelp.which == ImportFile::LayoutHelp::Case::done);
    // The success and failure labels receive the same message. The layout help is in one state at
    // a time, so at most one of the two is visible.
    helpDoneText_->setText(q(file.layoutHelp.message));
    helpFailed_->setVisible(file.layoutHelp.which == ImportFile::LayoutHelp::Case::failed);
    helpFailed_->setText(q(file.layoutHelp.message));

    const bool showProblem = !modelWorking && file.analysis.problem.has_value();
    problem_->setVisible(showProblem);
    if (showProblem) {
        problemText_->setMessage(q(*file.analysis.problem));
        // Only an unknown layout of text can be helped by choosing columns; an empty file or one that is no
        // text has nothing to map.
        const bool mappable = ImportAnalyzer::offersColumnMapping(file.analysis);
        chooseColumns_->setVisible(mappable);
        askModel_->setVisible(mappable && model_.modelCanHelp());
    }

    decisions_->setVisible(!modelWorking && !file.analysis.problem);
    // Unlike the controls above, the decisions also wait while this file is being read again,
    // since that reading may change the plan they belong to.
    FocusHold::setEnabled(decisions_, !working && !held, this);
    // Hidden decisions are not updated. Their summary keeps its old revision number, so a plan
    // that changed meanwhile is noticed and built the next time the section shows.
    if (decisions_->isVisibleTo(this)) {
        rebuildAccountPicker(file);
        const std::optional<std::string> reason = model_.accountReason(file);
        reason_->setVisible(reason.has_value());
        reason_->setText(q(reason.value_or("")));
        form_->setVisible(file.choice.isNew());
        form_->refresh();
        const int revision = model_.planRevision(fileID_);
        // The revision catches a changed plan; the second test catches a summary without a plan,
        // or a plan without a summary, at an unchanged revision. summaryRevision_ starts at -1 so
        // that the first plan counts as new.
        if (revision != summaryRevision_ || (summary_ != nullptr) != file.plan.has_value()) {
            summaryRevision_ = revision;
            // The old summary is set aside, not removed yet: the focus can only be handed over
            // while both old and new exist. summary_ is null from here on, so planSummary()
            // returns null when there is no plan to replace it.
            QWidget* old = std::exchange(summary_, nullptr);
            if (file.plan) {
                summary_ = new ImportPlanSummary(runtime_, model_, fileID_, *file.plan, currencyOf(file),
                                                 summaryHolder_);
                summaryHolder_->layout()->addWidget(summary_);
                summary_->show();  // at once, not when the layout's deferred show comes round
            }
            // A focus in the old summary goes to its counterpart in the new one, in its place, else to the page.
            if (old) {
                summaryHolder_->layout()->removeWidget(old);
                FocusHandover::replace(old, summary_);
                old->setParent(nullptr);
            }
        } else if (summary_) {
            // With the plan unchanged, the existing summary is updated in place and its widgets
            // survive.
            summary_->refresh();
        }
        {
            const QSignalBlocker block(sign_);
            sign_->setChecked(file.flipSigns);
        }
        const auto blocker = model_.blocker(file);
        blocker_->setVisible(blocker.has_value());
        blockerText_->setText(q(blocker.value_or("")));
    }
    // The note lies outside the decisions, so it shows whenever the file carries one, even when a
    // problem hides the rest.
    commitNote_->setVisible(file.commitNote.has_value());
    commitNote_->setMessage(q(file.commitNote.value_or("")));
}

}  // namespace mossbridge
