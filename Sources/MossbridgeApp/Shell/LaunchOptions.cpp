#include "Shell/LaunchOptions.h"

namespace mossbridge {

LaunchOptions LaunchOptions::parse(const QStringList& arguments) {
    LaunchOptions options;
    options.arguments = arguments;
    const QStringList flags = arguments.mid(1);
    options.selfCheck = flags.contains("--check-package");
    options.demo = options.selfCheck || flags.contains("--demo");
    return options;
}

QString LaunchOptions::valueAfter(const QString& flag) const {
    const qsizetype at = arguments.indexOf(flag, 1);
    if (at < 0 || at + 1 >= arguments.size()) return {};
    return arguments.at(at + 1);
}

}  // namespace mossbridge
