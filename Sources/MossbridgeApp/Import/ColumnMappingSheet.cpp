/*
 * Lets the user say which column of a bank file holds which value and saves the answer as an
 * import profile. The pickers are filled from the file's headers and preset from a known profile
 * or from keywords in the header names. Edits run through fieldsChanged(), which shows the rows
 * that apply, enables saving and restarts a short delay; after it startPreview() analyses the file
 * on another thread and showPreview() lists the first rows. previewGeneration_ ties a result to
 * the fields it was computed from. The file is looked up by its ID at each use, as it may leave
 * the model while the sheet is open.
 */
#include "Import/ColumnMappingSheet.h"

#include <algorithm>
#include <memory>

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "Appearance/ElidedLabel.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/FittingCombo.h"
#include "Controls/SheetFocus.h"
#include "Controls/SheetGrowth.h"
#include "Import/BankFileAnalysis.h"
#include "Import/ImportModel.h"
#include "Import/ImportStyle.h"
#include "Runtime/DateTimeText.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"
#include "Values/LocalDate.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// The order of the list on screen. The enum value travels as item data, so reordering changes only
// the default, which is the first entry, and not what a choice means.
const AccountType kAccountTypes[] = {AccountType::checking, AccountType::savings, AccountType::creditCard,
                                     AccountType::other, AccountType::cash};

// The first header, in file order, whose lower-cased text holds any of the keywords.
QString firstMatching(const QStringList& headers, std::initializer_list<const char*> keywords) {
    // File order beats keyword order: with the headers "Merchant" and "Description", a search for
    // "description" or "merchant" gives "Merchant".
    for (const QString& header : headers) {
        const QString lower = header.toLower();
        for (const char* keyword : keywords) {
            // Only the header is lower-cased, so the keywords must be written in lower case. A
            // match inside a longer word counts as well: "Update" contains "date".
            if (lower.contains(QLatin1String(keyword))) return header;
        }
    }
    return {};
}

}  // namespace

ColumnMappingSheet::ColumnMappingSheet(LedgerRuntime& runtime, ImportModel& model, const UUID& fileID, QWidget* parent)
    : QDialog(parent), runtime_(runtime), model_(model), fileID_(fileID) {
    setWindowTitle("Choose columns");
    SheetFocus::startInFirstField(this);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(540, 460);
    // As tall as the form wants, but never taller than the window it opens over (the form scrolls instead).
    QSize size(620, 820);
    // The minimum is applied last and so wins over the window. A parent window of 1000 by 700
    // gives 620 by 660; one of 500 by 400 would leave 460 by 360, which is raised to 540 by 460.
    if (parent) size = size.boundedTo(parent->window()->size() - QSize(40, 40)).expandedTo(minimumSize());
    resize(size);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);

    header_ = new PageHeader("Choose columns",
                             "Tell Mossbridge which column holds what. It remembers this layout for next time.", this);
    layout->addWidget(header_);

    name_ = new QLineEdit(this);
    name_->setPlaceholderText("e.g. Credit union checking");
    accountType_ = new FittingCombo(this);
    for (const AccountType type : kAccountTypes) {
        // The text is passed with its length, and the enum value is stored with it for
        // draftProfile() to cast back.
        accountType_->addItem(QString::fromUtf8(label(type).data(), static_cast<int>(label(type).size())),
                              static_cast<int>(type));
    }
    date_ = columnPicker(false);
    description_ = columnPicker(false);
    twoColumns_ = new QCheckBox(this);
    amount_ = columnPicker(false);
    debit_ = columnPicker(false);
    credit_ = columnPicker(false);
    sign_ = new FittingCombo(this);
    for (const SignConvention convention : {SignConvention::positiveIsMoneyIn, SignConvention::positiveIsMoneyOut}) {
        const std::string_view text = label(convention);
        sign_->addItem(QString::fromUtf8(text.data(), static_cast<int>(text.size())), static_cast<int>(convention));
    }
    posted_ = columnPicker(true);
    status_ = columnPicker(true);
    cardholder_ = columnPicker(true);
    cardNumber_ = columnPicker(true);

    // The form scrolls when the sheet is small, so no row is ever squeezed.
    auto* formArea = new QScrollArea(this);
    formArea->setWidgetResizable(true);
    formArea->setFrameShape(QFrame::NoFrame);
    auto* formPage = new QWidget(formArea);
    form_ = new QFormLayout(formPage);
    form_->setContentsMargins(0, 0, 0, 0);
    form_->addRow("Layout name", name_);
    form_->addRow("Account type", accountType_);
    form_->addRow("Date", date_);
    form_->addRow("Description", description_);
    form_->addRow("Money in and out are in separate columns", twoColumns_);
    // The rows for both ways of giving amounts are in the form from the start; fieldsChanged()
    // shows either debit and credit or amount and sign.
    form_->addRow("Money out (debit)", debit_);
    form_->addRow("Money in (credit)", credit_);
    form_->addRow("Amount", amount_);
    form_->addRow("In this file", sign_);
    form_->addRow("Posting date (optional)", posted_);
    form_->addRow("Status, pending/posted (optional)", status_);
    form_->addRow("Cardholder (optional)", cardholder_);
    form_->addRow("Card number (optional)", cardNumber_);
    formArea->setWidget(formPage);
    layout->addWidget(formArea, 1);
    formArea_ = formArea;

    preview_ = new QGroupBox("Preview", this);
    auto* previewLayout = new QVBoxLayout(preview_);
    previewLayout->setSpacing(4);
    previewError_ = ImportStyle::errorLabel({}, preview_);
    previewRows_ = new QWidget(preview_);
    new QVBoxLayout(previewRows_);
    previewRows_->layout()->setContentsMargins(0, 0, 0, 0);
    previewRows_->layout()->setSpacing(4);
    previewCaption_ = ImportStyle::caption({}, preview_);
    previewLayout->addWidget(previewError_);
    previewLayout->addWidget(previewRows_);
    previewLayout->addWidget(previewCaption_);
    preview_->hide();
    layout->addWidget(preview_);

    saveError_ = ImportStyle::errorLabel({}, this);
    saveError_->hide();
    layout->addWidget(saveError_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ImportStyle::caption("The first row of the file must be the column names.", this), 1);
    auto* cancel = new QPushButton("Cancel", this);
    save_ = ImportStyle::accentButton("Save Layout", this);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });

    // Starting a running timer begins its interval again, so a burst of typing leads to one
    // preview, after the last change.
    previewTimer_.setSingleShot(true);
    previewTimer_.setInterval(kPreviewDelayMs);
    connect(&previewTimer_, &QTimer::timeout, this, [this] { startPreview(); });

    // Both run before the signals are connected, so the presets do not set off fieldsChanged() one
    // by one. The single call at the end of the constructor covers them all.
    fillPickers();
    guessColumns();

    for (QComboBox* picker : {accountType_, date_, description_, amount_, debit_, credit_, sign_, posted_, status_,
                              cardholder_, cardNumber_}) {
        connect(picker, &QComboBox::currentIndexChanged, this, [this] { fieldsChanged(); });
    }
    connect(twoColumns_, &QCheckBox::toggled, this, [this] { fieldsChanged(); });
    connect(name_, &QLineEdit::textChanged, this, [this] { fieldsChanged(); });
    // The file may leave the list while the sheet is open; its pickers then offer only their first entry.
    connect(&model_, &ImportModel::filesChanged, this, [this] {
        // A count of 1 means the date picker is already down to its first entry. A kept choice
        // makes it 2, and then the refill simply runs again with the same outcome.
        if (!model_.file(fileID_) && date_->count() > 1) {
            fillPickers();
            fieldsChanged();
        }
    });
    fieldsChanged();
}

// The picker stays empty here. fillPickers() reads the property to word the first entry, so a new
// picker must also be added to its list there.
QComboBox* ColumnMappingSheet::columnPicker(bool optional) {
    auto* picker = new FittingCombo(this);
    picker->setProperty("optional", optional);
    return picker;
}

// Gives the names trimmed and without blank ones, or nothing once the file has gone. The pickers,
// prefill() and the required headers of draftProfile() all use this list, so they agree on the
// spelling.
QStringList ColumnMappingSheet::headers() const {
    QStringList names;
    const ImportFile* file = model_.file(fileID_);
    if (!file) return names;
    for (const std::string& header : file->analysis.headers) {
        const std::string trimmed = TextUtil::trimSpacesAndTabs(header);
        if (!trimmed.empty()) names << q(trimmed);
    }
    return names;
}

void ColumnMappingSheet::fillPickers() {
    const QStringList names = headers();
    for (QComboBox* picker : {date_, description_, amount_, debit_, credit_, posted_, status_, cardholder_,
                              cardNumber_}) {
        // Read before clear(), which would lose it.
        const QString kept = chosen(picker);
        // Clearing and refilling moves the current index, which would run fieldsChanged() on
        // half-filled pickers. Whoever calls this therefore runs fieldsChanged() afterwards.
        const QSignalBlocker block(picker);
        picker->clear();
        // The first entry has a null string as its data, which is how chosen() reports that no
        // column is picked.
        picker->addItem(picker->property("optional").toBool() ? "None" : QString::fromUtf8("Choose\u2026"), QString());
        for (const QString& name : names) picker->addItem(name, name);
        // A choice stays made when its file leaves the list, so that saving can say why it is refused.
        if (!kept.isEmpty() && picker->findData(kept) < 0) picker->addItem(kept, kept);
        choose(picker, kept);
    }
}

QString ColumnMappingSheet::chosen(const QComboBox* picker) { return picker->currentData().toString(); }

void ColumnMappingSheet::choose(QComboBox* picker, const QString& column) {
    // findData() gives -1 for an unknown column, and that index would leave the picker blank, so
    // it becomes the first entry instead.
    const int index = column.isEmpty() ? 0 : picker->findData(column);
    picker->setCurrentIndex(std::max(0, index));
}

// Copies a profile into the form. It returns false with the form untouched when the file lacks the
// profile's date or description column; any other column it lacks just falls back to the first
// entry through choose().
bool ColumnMappingSheet::prefill(const ImportProfile& profile) {
    const QStringList names = headers();
    if (!names.contains(q(profile.dateColumn)) || !names.contains(q(profile.descriptionColumn))) return false;
    name_->setText(q(profile.name));
    accountType_->setCurrentIndex(accountType_->findData(static_cast<int>(profile.accountType.value_or(AccountType::checking))));
    choose(date_, q(profile.dateColumn));
    choose(description_, q(profile.descriptionColumn));
    // Needs both columns. A profile with only one of them is shown with the single amount picker.
    twoColumns_->setChecked(profile.debitColumn.has_value() && profile.creditColumn.has_value());
    choose(amount_, q(profile.amountColumn.value_or("")));
    choose(debit_, q(profile.debitColumn.value_or("")));
    choose(credit_, q(profile.creditColumn.value_or("")));
    choose(posted_, q(profile.postedDateColumn.value_or("")));
    choose(status_, q(profile.statusColumn.value_or("")));
    choose(cardholder_, q(profile.cardholderColumn.value_or("")));
    choose(cardNumber_, q(profile.cardNumberColumn.value_or("")));
    sign_->setCurrentIndex(sign_->findData(static_cast<int>(profile.signConvention)));
    return true;
}

// Tries a known profile first, the proposed one ahead of the one from the analysis, and falls back
// to keywords in the header names.
void ColumnMappingSheet::guessColumns() {
    const ImportFile* file = model_.file(fileID_);
    if (file) {
        const std::optional<ImportProfile>& known = file->proposedProfile ? file->proposedProfile : file->analysis.profile;
        // prefill() stands last because it writes to the form: the profile must have passed the
        // other tests by then. A profile for files without a header has no names to look up here.
        if (known && known->hasHeader && !known->isBuiltIn && prefill(*known)) return;
    }
    const QStringList names = headers();
    const QString amount = firstMatching(names, {"amount"});
    const QString debit = firstMatching(names, {"debit", "withdrawal"});
    const QString credit = firstMatching(names, {"credit", "deposit"});
    choose(date_, firstMatching(names, {"date"}));
    choose(description_, firstMatching(names, {"description", "memo", "payee", "merchant", "name"}));
    choose(amount_, amount);
    choose(debit_, debit);
    choose(credit_, credit);
    choose(status_, firstMatching(names, {"status"}));
    // An amount column takes precedence. "Date, Payee, Withdrawal, Deposit" ticks the box, while
    // the same headers with an "Amount" added leave it clear.
    twoColumns_->setChecked(amount.isEmpty() && !debit.isEmpty() && !credit.isEmpty());
    if (name_->text().isEmpty() && file) {
        const QString fileName = q(file->analysis.fileName);
        // Takes what stands before the first dot, so "savings.export.csv" suggests "savings".
        name_->setText(fileName.section('.', 0, 0));
    }
}

// The rule shared by the Save button, the preview and save(). Only the amount pickers of the
// chosen way count; the optional pickers play no part.
bool ColumnMappingSheet::isComplete() const {
    if (chosen(date_).isEmpty() || chosen(description_).isEmpty()) return false;
    if (twoColumns_->isChecked()) return !chosen(debit_).isEmpty() && !chosen(credit_).isEmpty();
    return !chosen(amount_).isEmpty();
}

// Turns the form into a profile. Each call draws a new ID, so the one used for a preview is not
// the one that gets saved.
ImportProfile ColumnMappingSheet::draftProfile() const {
    ImportProfile profile;
    std::string id = UUID::random().text().substr(0, 8);
    // The parameter is unsigned char because tolower() is undefined for negative values, which a
    // plain char can hold.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    profile.id = "custom-" + id;
    const std::string typed = name_->text().toStdString();
    // A blank name gets the default; any other is kept as typed, with its outer spaces.
    profile.name = TextUtil::trimWhiteSpace(typed).empty() ? std::string("My bank") : typed;
    profile.accountType = static_cast<AccountType>(accountType_->currentData().toInt());
    profile.hasHeader = true;
    // Lists all the file's named columns, not just the ones picked.
    for (const QString& header : headers()) profile.requiredHeaders.push_back(header.toStdString());
    profile.headerlessShape = HeaderlessShape::none;
    profile.dateColumn = chosen(date_).toStdString();
    profile.descriptionColumn = chosen(description_).toStdString();
    const auto optionalColumn = [](const QComboBox* picker) -> std::optional<std::string> {
        const QString column = chosen(picker);
        if (column.isEmpty()) return std::nullopt;
        return column.toStdString();
    };
    profile.postedDateColumn = optionalColumn(posted_);
    // Takes only the pickers on show. The hidden ones keep their choice, so that ticking the box
    // back and forth loses nothing, but it must not reach the profile.
    if (twoColumns_->isChecked()) {
        profile.debitColumn = optionalColumn(debit_);
        profile.creditColumn = optionalColumn(credit_);
    } else {
        profile.amountColumn = optionalColumn(amount_);
    }
    profile.signConvention = static_cast<SignConvention>(sign_->currentData().toInt());
    profile.statusColumn = optionalColumn(status_);
    // The pending values are words to look for in the status column, so they are set only together
    // with one.
    if (profile.statusColumn) profile.pendingValues = {"Pending", "Pend", "P"};
    profile.cardNumberColumn = optionalColumn(cardNumber_);
    profile.cardholderColumn = optionalColumn(cardholder_);
    profile.isBuiltIn = false;
    return profile;
}

// Brings the sheet in line with its fields after any edit: rows, Save button, error and preview.
// It can be called at any time, as it works only from the current state.
void ColumnMappingSheet::fieldsChanged() {
    const bool two = twoColumns_->isChecked();
    // A picker going with the focus on it hands it to the sheet's page, not to the next picker of the chain.
    for (QWidget* going : two ? QList<QWidget*>{amount_, sign_} : QList<QWidget*>{debit_, credit_})
        FocusHandover::release(going);
    form_->setRowVisible(debit_, two);
    form_->setRowVisible(credit_, two);
    form_->setRowVisible(amount_, !two);
    form_->setRowVisible(sign_, !two);
    save_->setEnabled(isComplete());
    // A refusal to save was about the earlier fields, so it goes. The old preview stays until its
    // replacement is ready, which spares the sheet a jump at each keystroke.
    showUnderForm(preview_->isVisibleTo(this), false);
    // Recomputed once the user pauses, not at every redraw.
    ++previewGeneration_;
    // With nothing to preview, the delay is stopped and the old rows are hidden. A run already
    // under way is dropped when it ends, by the generation raised above.
    if (!isComplete() || !model_.file(fileID_)) {
        previewTimer_.stop();
        showUnderForm(false, false);
        return;
    }
    previewTimer_.start();
}

bool ColumnMappingSheet::previewPending() const { return previewTimer_.isActive() || previewRunning_; }

void ColumnMappingSheet::startPreview() {
    const ImportFile* file = model_.file(fileID_);
    // Checked again, since the delay lies between the last edit and this call.
    if (!file || !isComplete()) return;
    // Kept to compare at the end: a run started at generation 5 is dropped if an edit has raised
    // the count to 6 by then.
    const int generation = previewGeneration_;
    // The worker gets copies of the profile and the file name and a share in the file's bytes. It
    // reads no widget and no model, and the bytes stay alive even if the file leaves the list.
    const ImportProfile profile = draftProfile();
    const std::string fileName = file->analysis.fileName;
    const std::shared_ptr<const std::string> bytes = file->data;
    previewRunning_ = true;
    ++previewRuns_;
    // A child of the sheet, so if the sheet is destroyed the watcher goes too and no result is
    // delivered. The run itself still goes on to its end.
    auto* watcher = new QFutureWatcher<FileAnalysis>(this);
    connect(watcher, &QFutureWatcher<FileAnalysis>::finished, this, [this, watcher, generation] {
        // Deleted later rather than at once, because it is the sender of the signal being handled
        // and its result is still read below.
        watcher->deleteLater();
        previewRunning_ = false;
        if (generation != previewGeneration_) return;  // the fields changed meanwhile; a newer preview follows
        showPreview(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([fileName, bytes, profile] {
        // A file without bytes is analysed as an empty one instead of passing on a null pointer.
        return ImportAnalyzer::analyze(fileName, bytes ? bytes : std::make_shared<const std::string>(), profile, false);
    }));
}

// Runs on the sheet's own thread, from the watcher's signal. It fills the box completely before
// showUnderForm() measures it; the other way round, the room would be made for the previous
// content.
void ColumnMappingSheet::showPreview(const FileAnalysis& analysis) {
    previewError_->setVisible(analysis.problem.has_value());
    previewError_->setMessage(q(analysis.problem.value_or("")));
    auto* rows = static_cast<QVBoxLayout*>(previewRows_->layout());
    // Rows of the previous preview go first, so the lines do not pile up.
    ImportStyle::clearLayout(rows);
    // At most four lines are built, while the caption below counts all the rows read.
    const std::size_t count = std::min<std::size_t>(4, analysis.rows.size());
    for (std::size_t i = 0; i < count; ++i) {
        const ParsedRowView row = analysis.rows[i];
        // Shown now, so that the box's height counts it before the room for the box is made.
        auto* line = new QWidget(previewRows_);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        // The whole row in the callout style, the amount with digits of one width.
        auto* date = new QLabel(DateTimeText::date(row.date()), line);
        date->setFixedWidth(110);
        date->setFont(Theme::calloutFont());
        // One line, shortened with "…" to what the date and the amount leave, never cut mid-letter.
        auto* description = new ElidedLabel(q(row.description().str()), 1, line);
        description->setObjectName("previewDescription");
        description->setFont(Theme::calloutFont());
        QLabel* amount = ImportStyle::moneyLabel(row.amount(), "USD", line);
        amount->setFont(Theme::withMonospacedDigits(Theme::calloutFont()));
        layout->addWidget(date);
        layout->addWidget(description, 1);
        layout->addWidget(amount);
        rows->addWidget(line);
        line->show();
    }
    previewCaption_->setText(QString::number(analysis.rows.size()) + " rows read, " +
                             QString::number(analysis.issues.size()) +
                             " couldn't be read. Purchases should show as money out.");
    // The save error keeps its present state, as a new preview does not answer it.
    showUnderForm(true, saveError_->isVisibleTo(this));
    emit previewUpdated();
}

// Uses isVisible(), so the result is also empty while the sheet itself is not on screen.
QString ColumnMappingSheet::previewCaption() const { return preview_->isVisible() ? previewCaption_->text() : QString(); }

void ColumnMappingSheet::save() {
    // Asked here as well, so that the rule holds even when the call does not come from the enabled
    // button.
    if (!isComplete()) return;
    const ImportProfile profile = draftProfile();
    // A non-empty text is the reason for a refusal. It is shown under the form, and the sheet
    // stays open with its fields as they were.
    if (const QString problem = ImportModel::mappingProblem(profile); !problem.isEmpty()) {
        saveError_->setMessage(problem);
        showUnderForm(preview_->isVisibleTo(this), true);
        return;
    }
    // The sheet closes only when the model takes the mapping.
    if (model_.applyMapping(profile, fileID_)) accept();
}

// The one place that shows or hides the preview and the save error, so that the sheet's height can
// be adjusted together with them. Both states are passed each time; a caller that means to change
// one gives the other's current state.
void ColumnMappingSheet::showUnderForm(bool preview, bool error) {
    // Before the sheet is on screen there is nothing to hold in place, so only the two
    // visibilities are set.
    if (isVisible()) {
        const int spacing = std::max(layout()->spacing(), 0);
        const QMargins margins = layout()->contentsMargins();
        const int across = width() - margins.left() - margins.right();
        // The room a part would need, with the gap above it. Wrapped text gets taller as it gets
        // narrower, so such a part is asked for its height at the sheet's inner width: 620 wide
        // with margins of 24 leaves 572.
        const auto wanted = [&](const QWidget* part, bool shown) {
            if (!shown) return 0;
            return spacing + (part->hasHeightForWidth() ? part->heightForWidth(across) : part->sizeHint().height());
        };
        const auto taken = [&](const QWidget* part) { return part->isVisibleTo(this) ? spacing + part->height() : 0; };
        // What the parts under the form take from it beyond what they take now.
        const int more = wanted(preview_, preview) + wanted(saveError_, error) - taken(preview_) - taken(saveError_);
        // The + 1 below is there because QRect::bottom() is the last row of pixels inside the
        // rectangle, not the edge after it.
        if (more > 0) {
            // They take the room under the form's last line in view; the rest the sheet grows by, downward, as far
            // as the screen holds it, before they show. Only where the screen stops it do they take the form's last
            // lines, which it then scrolls to.
            const int under = formArea_->geometry().bottom() + 1 - SheetGrowth::formLinesEnd(formArea_, this);
            // With more at 168 and 60 free under the form's last line, the sheet asks to grow by
            // 108 and resizes only if some of that is granted.
            if (const int gained = SheetGrowth::roomToGrow(this, more - under); gained > 0) {
                resize(width(), height() + gained);
            }
        } else if (more < 0) {
            // Their room goes back to the form, whose view grows; a form scrolled further down than its taller view
            // would still let it slide its lines down, so the sheet gives back that much of its height instead.
            const QScrollBar* bar = formArea_->verticalScrollBar();
            // With more at -100, a maximum of 200 and a value of 180, the taller view could scroll
            // only to 100, so the lines would slide by 80 and the sheet gives back up to 80. At a
            // value of 50 the result is negative and the form takes all the room.
            const int slide = bar->value() - std::max(bar->maximum() + more, 0);
            // Limited by what the sheet has above its minimum height.
            if (const int shorter = std::min(slide, height() - minimumHeight()); shorter > 0) {
                resize(width(), height() - shorter);
            }
        }
    }
    // Changed only now, because the measuring above relies on what was on show before.
    preview_->setVisible(preview);
    saveError_->setVisible(error);
    // Laid out at once, before the sheet next paints: no frame shows the parts in the form's room.
    if (isVisible()) layout()->activate();
}

}  // namespace mossbridge
