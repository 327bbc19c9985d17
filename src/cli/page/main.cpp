#include "pagecommand.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

int usage() {
    std::fputs("usage: vantorel-cli page URL --out DIR [--check-links]\n", stderr);
    return PageCommand::Usage;
}

} // namespace

int main(int argc, char **argv) {
    // The page is loaded without a screen; a platform chosen by the caller still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine refuses to start its sandbox as root; as root it can only run without it.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine's start-up report is no output of this command.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.debug=false");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("page"))
        args.removeFirst();
    const qsizetype checkLinks = args.indexOf(QStringLiteral("--check-links"), 1);
    if (checkLinks > 0)
        args.removeAt(checkLinks);
    if (args.size() != 3 || args.at(1) != QLatin1String("--out") || args.at(0).trimmed().isEmpty())
        return usage();
    const QString outFolder = args.at(2);
    if (!QDir().mkpath(outFolder)) {
        std::fprintf(stderr, "vantorel-cli page: cannot create %s\n",
                     outFolder.toLocal8Bit().constData());
        return PageCommand::Usage;
    }

    int status = PageCommand::Failed;
    {
        PageCommand command(args.at(0), outFolder);
        command.setCheckLinks(checkLinks > 0);
        QObject::connect(&command, &PageCommand::finished, &app, [&status](int s) {
            status = s;
            QCoreApplication::exit(s);
        });
        QTimer::singleShot(0, &command, [&command] { command.start(); });
        app.exec();
    }
    return status;
}
