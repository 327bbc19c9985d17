#include "engine/chromiumbinary.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Each reason reads as the end of a sentence that names what could not be done.
const QString missingText = QStringLiteral(
    "no Chromium was found (browser mode needs Chromium %1 or newer): install the package chromium "
    "(apt-get install chromium), or name a Chromium-based browser with --chromium, %2 or the "
    "setting Engine/Chromium");

QString resolve(const QString &name) {
    if (name.contains(QLatin1Char('/')))
        return QFileInfo(name).isExecutable() ? QFileInfo(name).absoluteFilePath() : QString();
    return QStandardPaths::findExecutable(name);
}

} // namespace

QStringList ChromiumBinary::defaultCandidates() {
    // Chromium's headless shell first: the same engine and release (Debian builds both from one
    // source and updates them together), made for programs that drive it, without the desktop
    // browser's own processes (its browser process is a third the size, and it has no storage
    // service). Debian's /usr/bin/chromium is a shell script that sources /etc/chromium.d and
    // execs /usr/lib/chromium/chromium.
    return {QStringLiteral("/usr/lib/chromium/chromium-headless-shell"),
            QStringLiteral("chromium-headless-shell"),
            QStringLiteral("/usr/lib/chromium/chromium"),
            QStringLiteral("chromium"),
            QStringLiteral("chromium-browser"),
            QStringLiteral("google-chrome-stable"),
            QStringLiteral("google-chrome")};
}

bool ChromiumBinary::parseVersion(const QString &output, ChromiumBinary *binary) {
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(.*?)\\s*((\\d+)\\.\\d+\\.\\d+\\.\\d+)"));
    const QRegularExpressionMatch match = pattern.match(output);
    if (!match.hasMatch())
        return false;
    binary->version = match.captured(2);
    binary->major = match.captured(3).toInt();
    const QString name = match.captured(1);
    binary->product =
        (name.isEmpty() ? QStringLiteral("Chromium") : name) + QLatin1Char(' ') + binary->version;
    return true;
}

QString ChromiumBinary::userAgent() const {
    // Chrome reports its major version only, the rest as zeros.
    return QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                          "Chrome/%1.0.0.0 Safari/537.36")
        .arg(major);
}

ChromiumBinary ChromiumBinary::find(const QString &choice) {
    QString chosen = choice;
    if (chosen.isEmpty())
        chosen = qEnvironmentVariable(environmentVariable);
    static QHash<QString, ChromiumBinary> known;
    if (const auto it = known.constFind(chosen); it != known.constEnd())
        return it.value();

    ChromiumBinary binary;
    const QStringList candidates = chosen.isEmpty() ? defaultCandidates() : QStringList{chosen};
    for (const QString &candidate : candidates) {
        binary.path = resolve(candidate);
        if (!binary.path.isEmpty())
            break;
    }
    if (binary.path.isEmpty()) {
        binary.error = chosen.isEmpty()
                           ? missingText.arg(minimumMajor).arg(QLatin1String(environmentVariable))
                           : QStringLiteral("the chosen browser %1 was not found or cannot be run: "
                                            "install the package chromium (apt-get install "
                                            "chromium), or choose another")
                                 .arg(chosen);
    } else {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(binary.path, {QStringLiteral("--version")});
        const bool ran =
            process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit;
        if (!ran)
            process.kill();
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        if (!ran || !parseVersion(output, &binary))
            binary.error = QStringLiteral("%1 does not tell its version; browser mode needs "
                                          "Chromium %2 or newer (the package chromium)")
                               .arg(binary.path)
                               .arg(minimumMajor);
        else if (binary.major < minimumMajor)
            binary.error = QStringLiteral("%1 is %2; browser mode needs Chromium %3 or newer: "
                                          "update the package chromium (apt-get install "
                                          "chromium), or choose a newer Chromium-based browser")
                               .arg(binary.path, binary.product)
                               .arg(minimumMajor);
    }
    // A failure is looked at again next time: the user may install the package meanwhile.
    if (binary.usable())
        known.insert(chosen, binary);
    return binary;
}
