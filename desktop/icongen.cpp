#include "app/appicon.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Writes the program's icon as PNG files: icongen OUTDIR SIZE... gives
// OUTDIR/SIZExSIZE/apps/vantorel-pro.png for each size, the layout of the hicolor theme.
int main(int argc, char **argv) {
    if (argc < 3) {
        std::fputs("usage: icongen OUTDIR SIZE...\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > 1024) {
            std::fprintf(stderr, "icongen: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        const QString file = dir + QStringLiteral("/vantorel-pro.png");
        if (!QDir().mkpath(dir) || !AppIcon::image(size).save(file, "PNG")) {
            std::fprintf(stderr, "icongen: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
