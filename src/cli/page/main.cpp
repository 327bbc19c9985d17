#include "pagecommand.h"

#include "browser/engineenvironment.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

constexpr int defaultTimeoutSeconds = 60;

int usage() {
    std::fputs("usage: vantorel-cli page URL --out DIR [--timeout SECONDS] [--check-links]\n",
               stderr);
    return PageCommand::Usage;
}

struct PageArguments final {
    QString address;
    QString outFolder;
    // 0 waits without a bound.
    int timeoutSeconds = defaultTimeoutSeconds;
    bool checkLinks = false;
};

// URL first, then the options in any order; nothing else.
std::optional<PageArguments> parse(const QStringList &args) {
    if (args.isEmpty() || args.first().trimmed().isEmpty() || args.first().startsWith(u'-'))
        return std::nullopt;
    PageArguments parsed;
    parsed.address = args.first();
    bool haveOut = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &option = args.at(i);
        if (option == QLatin1String("--check-links")) {
            parsed.checkLinks = true;
            continue;
        }
        if (i + 1 >= args.size())
            return std::nullopt;
        const QString &value = args.at(++i);
        if (option == QLatin1String("--out")) {
            parsed.outFolder = value;
            haveOut = true;
        } else if (option == QLatin1String("--timeout")) {
            bool ok = false;
            parsed.timeoutSeconds = value.toInt(&ok);
            // The bound is kept in milliseconds by the timer.
            if (!ok || parsed.timeoutSeconds < 0 || parsed.timeoutSeconds > 24 * 3600)
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!haveOut)
        return std::nullopt;
    return parsed;
}

} // namespace

int main(int argc, char **argv) {
    EngineEnvironment::prepareHeadless();
    // A page whose view is hidden counts as a background page to the engine, which lowers its
    // renderer's process priority; the editing page loads beside the browser's page and must not
    // lag behind it on a busy machine. Only the priority changes: the page still sees itself
    // hidden.
    const QByteArray engineFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!engineFlags.contains("--disable-renderer-backgrounding"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                (engineFlags + " --disable-renderer-backgrounding").trimmed());
    QApplication app(argc, argv);

    QStringList args = app.arguments().mid(1);
    if (!args.isEmpty() && args.first() == QLatin1String("page"))
        args.removeFirst();
    const std::optional<PageArguments> parsed = parse(args);
    if (!parsed)
        return usage();
    const QString outFolder = parsed->outFolder;
    if (!QDir().mkpath(outFolder)) {
        std::fprintf(stderr, "vantorel-cli page: cannot create %s\n",
                     outFolder.toLocal8Bit().constData());
        return PageCommand::Usage;
    }

    int status = PageCommand::Failed;
    {
        PageCommand command(parsed->address, outFolder, parsed->timeoutSeconds);
        command.setCheckLinks(parsed->checkLinks);
        QObject::connect(&command, &PageCommand::finished, &app, [&status](int s) {
            status = s;
            QCoreApplication::exit(s);
        });
        QTimer::singleShot(0, &command, [&command] { command.start(); });
        app.exec();
    }
    return status;
}
