#include "pagecommand.h"

#include "browser/engineenvironment.h"
#include "cli/commandline.h"
#include "engine/engine.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv) {
    // vantorel-cli passes its own command line on ("page URL ..."); run by itself, this program's
    // arguments are the page command's. Help, the version and usage errors are answered before
    // the engine starts.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    if (arguments.isEmpty() || arguments.first() != "page")
        arguments.prepend("page");
    const CliArguments args = CommandLine::read(arguments);
    if (args.action != CliArguments::Action::Run)
        return CommandLine::answer(args);

    EngineEnvironment::prepareHeadless();
    // The command line is read above; Qt sees only the program's name, so no argument of ours is
    // taken for one of its own (an address after "--" such as "-platform").
    static int applicationArgc = 1;
    QApplication app(applicationArgc, argv);

    // The engine: --chromium, else the environment's VANTOREL_CHROMIUM, else the system's.
    Engine::setBinaryChoice(QString::fromLocal8Bit(args.value("--chromium")));

    const QString outFolder = QString::fromLocal8Bit(args.value("--out"));
    if (!QDir().mkpath(outFolder)) {
        std::fprintf(stderr, "vantorel-cli page: cannot create %s\n",
                     outFolder.toLocal8Bit().constData());
        return PageCommand::Usage;
    }

    int status = PageCommand::Failed;
    {
        PageCommand command(QString::fromLocal8Bit(args.address), outFolder, args.timeoutMs);
        command.setCheckLinks(args.has("--check-links"));
        if (args.has("--link-timeout"))
            command.setLinkTimeoutMs(
                *CommandLine::timeoutMilliseconds(args.value("--link-timeout")));
        QObject::connect(&command, &PageCommand::finished, &app, [&status](int s) {
            status = s;
            QCoreApplication::exit(s);
        });
        QTimer::singleShot(0, &command, [&command] { command.start(); });
        app.exec();
    }
    return status;
}
