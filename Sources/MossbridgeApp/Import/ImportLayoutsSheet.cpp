/*
 * Lists the ledger's bank file layouts in a searchable tree, and writes one to a JSON file or
 * reads one back into the ledger. The search field and the ledger's change signal both lead to
 * sync(), which compares the wanted layouts with the entries on screen by id and passes a new,
 * moved or changed one to fillDetail(). What each entry was last drawn from is kept in shown_, so
 * that map has to follow every entry that is deleted or taken out. Export and import ask for a
 * path through replaceable choosers and report their failures through the runtime.
 */
#include <exception>
#include <map>
#include <set>

#include <QCryptographicHash>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "Appearance/Theme.h"
#include "Controls/SaveDialog.h"
#include "Controls/SheetFocus.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportStyle.h"
#include "Import/LayoutFile.h"
#include "Runtime/ChangeKey.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Stands before the exception's text for a failure to read or decode; an export failure is shown
// without it.
const char* kImportFailed = "Could not import that saved layout: ";

}  // namespace

ImportLayoutsSheet::ImportLayoutsSheet(LedgerRuntime& runtime, QWidget* parent)
    : QDialog(parent), runtime_(runtime), search_(new QLineEdit(this)), list_(new QTreeWidget(this)) {
    setWindowTitle("Bank file layouts");
    SheetFocus::startInFirstField(this);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(500, 450);
    resize(640, 600);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto* heading = new QLabel("Bank file layouts", this);
    heading->setFont(Theme::sheetTitleFont());
    layout->addWidget(heading);
    search_->setPlaceholderText("Find a bank or saved layout");
    layout->addWidget(search_);
    layout->addWidget(ImportStyle::caption("OFX and QFX: single-account checking, savings and credit-card statements. "
                                           "CSV: the layouts below, plus layouts you teach Mossbridge.",
                                           this));
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    // A stretching last section would override the resize mode set for column 1 below, and the
    // names in column 0 would lose the spare width.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);
    layout->addWidget(ImportStyle::caption("A saved layout contains column mappings, not your transactions. Bank "
                                           "exports can change; every import still shows a preview.",
                                           this));
    auto* buttons = new QHBoxLayout;
    auto* importButton = new QPushButton("Import Saved Layout…", this);
    auto* done = new QPushButton("Done", this);
    buttons->addWidget(importButton);
    buttons->addStretch(1);
    buttons->addWidget(done);
    layout->addLayout(buttons);

    chooseSave_ = [this](QWidget* owner, const QString& suggested) {
        return SaveDialog::choose(owner, runtime_.defaults(), "Export Layout", suggested, "JSON (*.json)", "json");
    };
    // The suggested name is ignored, since opening a file has none to offer.
    chooseOpen_ = [](QWidget* owner, const QString&) {
        return QFileDialog::getOpenFileName(owner, "Import Saved Layout", QString(), "JSON (*.json)");
    };
    connect(search_, &QLineEdit::textChanged, this, [this] { sync(); });
    connect(importButton, &QPushButton::clicked, this, [this] { importLayout(); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        // Only saved layouts change with the ledger; the built-in ones never do.
        const LedgerChange& change = runtime_.lastChange();
        if (change.isEverything() || change.touches(RecordKind::profile)) sync();
    });
    // The connections above act only on later changes, so the first fill is made here.
    sync();
}

QStringList ImportLayoutsSheet::listedNames() const {
    QStringList names;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) names << list_->topLevelItem(i)->text(0);
    return names;
}

// Matches the id that sync() stores under Qt::UserRole in column 0, so two layouts that share a
// name are still told apart.
QTreeWidgetItem* ImportLayoutsSheet::item(const QString& profileID) const {
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* entry = list_->topLevelItem(i);
        if (entry->data(0, Qt::UserRole).toString() == profileID) return entry;
    }
    return nullptr;
}

// Works in three steps: pick the layouts that match the search, delete the entries no longer
// wanted, then walk the wanted ones in order and create, move or redraw entries. With A, B and C
// listed and a search that leaves A and C, B is deleted first, so C is already at position 1 and
// nothing has to move.
void ImportLayoutsSheet::sync() {
    const QString search = search_->text();
    std::vector<ImportProfile> wanted;
    for (const ImportProfile& profile : runtime_.ledger().allProfiles()) {
        // The search looks at the name alone and ignores case; an empty search lets every layout
        // through.
        if (!search.isEmpty() && !q(profile.name).contains(search, Qt::CaseInsensitive)) continue;
        wanted.push_back(profile);
    }
    // Collected before anything is deleted, because a deletion shifts the positions this loop
    // counts by.
    std::map<QString, QTreeWidgetItem*> kept;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* entry = list_->topLevelItem(i);
        kept[entry->data(0, Qt::UserRole).toString()] = entry;
    }
    std::set<QString> wantedIDs;
    for (const ImportProfile& profile : wanted) wantedIDs.insert(q(profile.id));
    for (const auto& [id, entry] : kept) {
        if (wantedIDs.contains(id)) continue;
        // Must go along with the entry. If it stayed, a layout hidden by a search and then shown
        // again unchanged would match its old record below, and its new entry would be left
        // without text or detail.
        shown_.erase(id);
        delete entry;
    }
    // Entries keep their place, their expansion and their selection; only a new or changed layout is drawn again,
    // and an entry moves only when the order of the layouts changed.
    for (std::size_t position = 0; position < wanted.size(); ++position) {
        const ImportProfile& profile = wanted[position];
        const QString id = q(profile.id);
        // Entries before this position are already in place. For a list A, B, C and the wanted
        // order C, A, B, moving C to 0 also puts A at 1 and B at 2, so one move is enough.
        QTreeWidgetItem* entry = item(id);
        if (!entry) {
            entry = new QTreeWidgetItem;
            // The id is set before the entry joins the list, as item() and the next sync() find
            // entries by it alone.
            entry->setData(0, Qt::UserRole, id);
            list_->insertTopLevelItem(static_cast<int>(position), entry);
        } else if (list_->indexOfTopLevelItem(entry) != static_cast<int>(position)) {
            // The tree holds the expansion state, not the entry, so it is read before the entry is
            // taken out and set again once it is back.
            const bool expanded = entry->isExpanded();
            // Taking an entry out drops the widget of its detail row, which is made again below.
            list_->takeTopLevelItem(list_->indexOfTopLevelItem(entry));
            list_->insertTopLevelItem(static_cast<int>(position), entry);
            // Forces the redraw below even though the layout itself is unchanged.
            shown_.erase(id);
            entry->setExpanded(expanded);
        }
        const auto drawn = shown_.find(id);
        if (drawn != shown_.end() && drawn->second == profile) continue;
        shown_[id] = profile;
        entry->setText(0, q(profile.name));
        entry->setText(1, profile.isBuiltIn ? "Built in" : "Saved by you");
        entry->setFont(1, Theme::captionFont());
        fillDetail(entry, profile);
    }
    // New entries have no colour of their own yet, so this runs after the loop has placed them
    // all.
    recolor();
}

// Draws the one child row under an entry, reusing the row when the layout is drawn again. The
// entry must already be in the tree, because both the spanning and the row's widget belong to the
// view; sync() inserts it first.
void ImportLayoutsSheet::fillDetail(QTreeWidgetItem* entry, const ImportProfile& profile) {
    QTreeWidgetItem* detailItem = entry->childCount() > 0 ? entry->child(0) : new QTreeWidgetItem(entry);
    detailItem->setFirstColumnSpanned(true);
    // Made without a parent; the tree takes ownership when the widget is set on the row.
    auto* detail = new QWidget;
    auto* rows = new QVBoxLayout(detail);
    rows->setContentsMargins(0, 6, 0, 6);
    rows->setSpacing(8);
    QString recognised = "Recognized by its headerless row structure.";
    if (profile.hasHeader) {
        QStringList headers;
        for (const std::string& header : profile.requiredHeaders) headers << q(header);
        recognised = "Recognized columns: " + headers.join(", ");
    }
    auto* columns = ImportStyle::caption(recognised, detail);
    // The column names come from the layout, which may have been read from a file, so a name such
    // as "<b>Date</b>" has to appear as written and not as markup.
    columns->setTextFormat(Qt::PlainText);
    columns->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(columns);
    rows->addWidget(ImportStyle::caption(q(std::string(label(profile.signConvention))), detail));
    if (profile.currency) rows->addWidget(ImportStyle::caption("Account currency: " + q(*profile.currency), detail));
    if (!profile.isBuiltIn) {
        auto* exportButton = new QPushButton("Export Layout\u2026", detail);
        exportButton->setObjectName("export:" + q(profile.id));
        // Copied for the handler, since `profile` is only borrowed for this call while the button
        // lives on.
        const QString id = q(profile.id);
        connect(exportButton, &QPushButton::clicked, this, [this, id] {
            // The layout as it is now, not as it was when the button was made.
            for (const ImportProfile& saved : runtime_.ledger().allProfiles()) {
                // If the layout has left the ledger by the time of the click, no id matches and
                // nothing happens.
                if (q(saved.id) == id) {
                    exportLayout(saved);
                    return;
                }
            }
        });
        rows->addWidget(exportButton, 0, Qt::AlignLeft);
    }
    // Setting a new widget deletes the one the row held.
    list_->setItemWidget(detailItem, 0, detail);
    // Taken once every caption and button is in the widget, so the row gets the height of its full
    // content.
    detailItem->setSizeHint(0, detail->sizeHint());
}

// An entry stores a fixed colour and does not follow the palette, so the colour is taken from the
// palette again on each sync and each palette change.
void ImportLayoutsSheet::recolor() {
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    for (int i = 0; i < list_->topLevelItemCount(); ++i) list_->topLevelItem(i)->setForeground(1, secondary);
}

void ImportLayoutsSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) recolor();
}

// Encodes before asking for a place, so a layout that can't be encoded is reported without a save
// panel opening first.
void ImportLayoutsSheet::exportLayout(const ImportProfile& profile) {
    std::string bytes;
    try {
        bytes = LayoutFile::encode(profile);
    } catch (const std::exception& error) {
        runtime_.setErrorMessage(QString::fromUtf8(error.what()));
        return;
    }
    const QString chosen = chooseSave_(this, q(LayoutFile::suggestedFileName(profile.name)));
    // An empty answer is a cancelled panel, which is no failure and gets no message.
    if (chosen.isEmpty()) return;
    const QString path = SaveDialog::withSuffix(chosen, "json");
    // QSaveFile writes to a temporary file and puts it in place of the target at commit(). A
    // failed open, a short write or a failed commit therefore leaves a file already at that path
    // as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        runtime_.setErrorMessage("Couldn't save the file: " + file.errorString());
        return;
    }
    // Reached only after the commit, and names the path with its suffix, which can differ from the
    // name that was typed.
    runtime_.setStatusMessage("Saved " + QFileInfo(path).fileName() + ".");
}

void ImportLayoutsSheet::importLayout() {
    const QString path = chooseOpen_(this, QString());
    if (!path.isEmpty()) importLayoutFile(path);
}

// Reads, decodes and then saves one layout. Everything that can fail before the ledger is involved
// throws into one handler, so a refused file changes nothing and ends in one message.
void ImportLayoutsSheet::importLayoutFile(const QString& path) {
    ImportProfile profile;
    QByteArray layout;
    try {
        // The size is checked before a byte is read.
        const QFileInfo info(path);
        // False for a folder as well as for a missing path.
        if (!info.isFile()) throw LayoutFile::LayoutFileError("The file couldn\u2019t be read.");
        // Raised to zero first, because a negative size turned into std::size_t would become a
        // huge one.
        LayoutFile::checkSize(static_cast<std::size_t>(std::max<qint64>(0, info.size())));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw LayoutFile::LayoutFileError(file.errorString().toStdString());
        // Asks for one byte more than the limit, so a file that grew after the size check arrives
        // visibly too long and is not silently cut to a length that fits.
        const QByteArray bytes = file.read(static_cast<qint64>(LayoutFile::kMaxBytes) + 1);
        // read() returns the bytes it got with no sign of failure, so the error state is what
        // tells a broken read from a short file.
        if (file.error() != QFileDevice::NoError) throw LayoutFile::LayoutFileError(file.errorString().toStdString());
        profile = LayoutFile::decode(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        // The layout as read, whatever id this read gave it.
        ImportProfile read = profile;
        // With the id cleared, two reads of the same layout encode to the same bytes and so give
        // the same digest below.
        read.id.clear();
        const std::string encoded = LayoutFile::encode(read);
        layout = QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size()));
    } catch (const std::exception& error) {
        runtime_.setErrorMessage(kImportFailed + QString::fromUtf8(error.what()));
        return;
    }
    // Named as the sheet lists it, for the failure's sentence. The change is the layout as read: its id is drawn by
    // the change itself, so a read of the same layout after a refused one is its retry and makes the layout the
    // refused try would have made, while another file whose layout shares the name is another change and another
    // layout. Every read that is saved adds a layout: an import never replaces one.
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(layout, QCryptographicHash::Sha256).toHex());
    runtime_.edit(QString::fromUtf8("the saved layout \u201C") + q(profile.name) + QString::fromUtf8("\u201D"),
                  changeKey(QStringLiteral("imported layout ") + digest, RecordKind::profile,
                            std::vector<RecordID>{RecordID(std::string_view(profile.name))}),
                  [profile](Ledger& ledger) {
                      // The captured profile is const inside the lambda, so the new id goes into a
                      // copy.
                      ImportProfile made = profile;
                      made.id = LayoutFile::newLayoutID();
                      return ledger.upsertProfile(std::move(made));
                  });
}

}  // namespace mossbridge
