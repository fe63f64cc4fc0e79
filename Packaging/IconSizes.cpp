// Writes the application icon at the desktop's standard sizes, for the icon theme:
//   IconSizes <icon.png> <output folder> <size>...
// gives <output folder>/<size>x<size>/apps/mossbridge.png for each size. Run by the build.

#include <cstdio>

#include <QDir>
#include <QImage>
#include <QString>

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: IconSizes <icon.png> <output folder> <size>...\n", stderr);
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull()) {
        std::fprintf(stderr, "IconSizes: can't read %s\n", argv[1]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        const int side = QString::fromLatin1(argv[i]).toInt();
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(side);
        const QImage scaled = side == icon.width() ? icon
                                                   : icon.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (side <= 0 || !QDir().mkpath(folder) || !scaled.save(folder + QStringLiteral("/mossbridge.png"), "PNG")) {
            std::fprintf(stderr, "IconSizes: can't write the %s-pixel icon into %s\n", argv[i], argv[2]);
            return 1;
        }
    }
    return 0;
}
