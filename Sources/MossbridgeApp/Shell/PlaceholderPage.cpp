#include "Shell/PlaceholderPage.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Shell/ShellStyle.h"

namespace mossbridge {

PlaceholderPage::PlaceholderPage(const QString& title, QWidget* parent) : QWidget(parent), title_(title) {
    setObjectName("placeholderPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    auto* heading = new QLabel(title, this);
    heading->setObjectName("pageTitle");
    heading->setFont(ShellStyle::serifFont(38));
    layout->addWidget(heading);
    layout->addStretch(1);
}

}  // namespace mossbridge
