/*
 * Shows a section's title over a line of counts read from the runtime's ledger. The constructor
 * builds the labels, and `refresh` rewrites the whole line, once at the start and again at each
 * `ledgerChanged`.
 */
#include "Shell/PlaceholderPage.h"

#include <QLocale>
#include <QVBoxLayout>

#include "Appearance/Theme.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/RoleLabel.h"

namespace mossbridge {

namespace {

QString counted(std::size_t count, const char* one, const char* many) {
    // English grouping whatever the system's locale: 1234 gives "1,234". Only 1 takes the
    // singular, so 0 reads "0 people".
    return QLocale(QLocale::English).toString(static_cast<qulonglong>(count)) + " " + (count == 1 ? one : many);
}

}  // namespace

PlaceholderPage::PlaceholderPage(const QString& title, LedgerRuntime& runtime, QWidget* parent)
    : QWidget(parent), title_(title), runtime_(runtime) {
    setObjectName("placeholderPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(6);
    auto* heading = new QLabel(title, this);
    heading->setObjectName("pageTitle");
    heading->setFont(Theme::pageTitleFont());
    layout->addWidget(heading);
    summary_ = new RoleLabel(QString(), QPalette::PlaceholderText, this);
    summary_->setObjectName("pageSubtitle");
    summary_->setFont(Theme::title3Font());
    layout->addWidget(summary_);
    layout->addStretch(1);
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &PlaceholderPage::refresh);
    // The signal tells of later changes only, so the first counts are filled in here, after
    // `summary_` exists.
    refresh();
}

void PlaceholderPage::refresh() {
    const Ledger& ledger = runtime_.ledger();
    summary_->setText(counted(ledger.activeTransactions().size(), "transaction", "transactions") + " · " +
                      counted(ledger.accounts.size(), "account", "accounts") + " · " +
                      counted(ledger.people.size(), "person", "people"));
}

}  // namespace mossbridge
