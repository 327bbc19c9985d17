#include "engine/chromiumprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Enough of the engine's own last words to say why it ended at start.
constexpr qsizetype stderrTailBytes = 4096;

// The profile folder names its owner, so a later start can tell which are left over.
const char ownerFile[] = "vantorel-owner.pid";

// The engine keeps the socket that makes it the profile's single instance in a folder of its own
// under the temporary folder and links it from the profile; an engine that was ended rather than
// closed leaves that folder behind. It goes with the profile, but only while it holds nothing
// else: the link is the profile's content, which a page cannot write.
void removeProfileFolder(const QString &folder) {
    const QString socket = QFileInfo(folder + QStringLiteral("/SingletonSocket")).symLinkTarget();
    if (!socket.isEmpty()) {
        QDir socketFolder = QFileInfo(socket).dir();
        const QStringList names = socketFolder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::System);
        const bool onlyTheEngines = std::all_of(names.cbegin(), names.cend(), [](const QString &n) {
            return n == QLatin1String("SingletonSocket") || n == QLatin1String("SingletonCookie");
        });
        if (onlyTheEngines && socketFolder != QDir(folder)) {
            for (const QString &name : names)
                socketFolder.remove(name);
            socketFolder.rmdir(socketFolder.absolutePath());
        }
    }
    QDir(folder).removeRecursively();
}

bool processAlive(qint64 pid) {
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

ChromiumProcess::ChromiumProcess(QObject *parent) : QObject(parent), m_process(new QProcess(this)) {
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_stderrTail.append(m_process->readAllStandardError());
        if (m_stderrTail.size() > stderrTailBytes)
            m_stderrTail = m_stderrTail.right(stderrTailBytes);
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (m_shuttingDown)
            return;
        const QString reason =
            endText(status == QProcess::CrashExit, code, std::exchange(m_stderrTail, {}));
        Q_EMIT ended(reason);
    });
}

ChromiumProcess::~ChromiumProcess() {
    shutDown();
    closeFds();
}

QStringList ChromiumProcess::switches(const ChromiumBinary &binary, bool sandbox) {
    QStringList args{
        QStringLiteral("--headless"),
        QStringLiteral("--remote-debugging-pipe"),
        QStringLiteral("--no-first-run"),
        // No tab of its own at start: a renderer nobody uses. Every page is made over the pipe.
        QStringLiteral("--no-startup-window"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-default-apps"),
        QStringLiteral("--disable-extensions"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-client-side-phishing-detection"),
        QStringLiteral("--disable-breakpad"),
        QStringLiteral("--disable-crash-reporter"),
        QStringLiteral("--metrics-recording-only"),
        QStringLiteral("--password-store=basic"),
        QStringLiteral("--use-mock-keychain"),
        QStringLiteral("--mute-audio"),
        // The headless shell has no pop-up blocker: every window.open would make a page and a
        // renderer. With this it makes none (the desktop browser ignores it).
        QStringLiteral("--block-new-web-contents"),
        // A page held by our protocol client, not shown, still runs its timers at full rate.
        QStringLiteral("--disable-background-timer-throttling"),
        QStringLiteral("--disable-renderer-backgrounding"),
        QStringLiteral("--disable-backgrounding-occluded-windows"),
        // The omnibox's two WebUI popups are pages of their own, each with a renderer (about
        // 57 MB apiece), which a browser without a window never shows.
        QStringLiteral("--disable-features=Translate,MediaRouter,OptimizationHints,"
                       "AutofillServerCommunication,InterestFeedContentSuggestions,"
                       "WebUIOmniboxPopup,WebUIOmniboxAimPopup,SpareRendererForSitePerProcess"),
        QStringLiteral("--user-agent=") + binary.userAgent(),
    };
    if (!sandbox)
        args.append(QStringLiteral("--no-sandbox"));
    return args;
}

QString ChromiumProcess::folderPattern() {
    return QDir::tempPath() + QStringLiteral("/vantorel-chromium-");
}

void ChromiumProcess::removeStaleFolders() {
    const QString pattern = folderPattern();
    const QFileInfo probe(pattern);
    QDir temp(probe.path());
    const QStringList names = temp.entryList({probe.fileName() + QLatin1Char('*')},
                                             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        const QString folder = temp.filePath(name);
        QFile owner(folder + QLatin1Char('/') + QLatin1String(ownerFile));
        if (!owner.open(QIODevice::ReadOnly)) {
            // No owner: the rest of a folder whose removal a dying engine process outran. A new
            // folder gets its owner at once, so only an old one is taken for such a rest.
            if (QFileInfo(folder).lastModified().secsTo(QDateTime::currentDateTime()) > 600)
                QDir(folder).removeRecursively();
            continue;
        }
        bool ok = false;
        const qint64 pid = owner.readAll().trimmed().toLongLong(&ok);
        owner.close();
        if (ok && !processAlive(pid))
            removeProfileFolder(folder);
    }
}

bool ChromiumProcess::start(const ChromiumBinary &binary) {
    m_error.clear();
    if (!binary.usable()) {
        m_error = binary.error;
        return false;
    }
    removeStaleFolders();
    m_profile = std::make_unique<QTemporaryDir>(folderPattern() + QStringLiteral("XXXXXX"));
    // Removed here once the engine has ended (see shutDown), not by the object, which cannot wait.
    m_profile->setAutoRemove(false);
    if (!m_profile->isValid()) {
        m_error = QStringLiteral("no profile folder could be made for the engine: ") +
                  m_profile->errorString();
        return false;
    }
    {
        QFile owner(m_profile->filePath(QLatin1String(ownerFile)));
        if (owner.open(QIODevice::WriteOnly))
            owner.write(QByteArray::number(qint64(::getpid())));
    }
    int toChild[2];
    int fromChild[2];
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe could be made for the engine");
        return false;
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        m_error = QStringLiteral("no pipe could be made for the engine");
        return false;
    }
    m_childRead = toChild[0];
    m_writeFd = toChild[1];
    m_readFd = fromChild[0];
    m_childWrite = fromChild[1];

    const int childRead = m_childRead;
    const int childWrite = m_childWrite;
    const pid_t parent = ::getpid();
    // In the child, between fork and exec: only async-signal-safe calls. The engine reads its
    // commands from descriptor 3 and writes to 4; both are moved out of the way first, as either
    // may already be 3 or 4.
    m_process->setChildProcessModifier([childRead, childWrite, parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A group of its own, so that its child processes can be ended with it at once.
        ::setpgid(0, 0);
        if (::getppid() != parent)
            ::_exit(127);
        const int in = ::fcntl(childRead, F_DUPFD, 10);
        const int out = ::fcntl(childWrite, F_DUPFD, 10);
        if (in < 0 || out < 0 || ::dup2(in, 3) != 3 || ::dup2(out, 4) != 4)
            ::_exit(127);
        ::close(in);
        ::close(out);
    });
    QStringList args = switches(binary, ::geteuid() != 0);
    args.append(QStringLiteral("--user-data-dir=") + m_profile->path());
    m_stderrTail.clear();
    m_shuttingDown = false;
    m_process->start(binary.path, args);
    const bool started = m_process->waitForStarted(15000);
    ::close(m_childRead);
    ::close(m_childWrite);
    m_childRead = m_childWrite = -1;
    if (!started) {
        m_error = QStringLiteral("%1 could not be started: %2")
                      .arg(binary.path, m_process->errorString());
        closeFds();
        return false;
    }
    return true;
}

int ChromiumProcess::takeReadFd() {
    return std::exchange(m_readFd, -1);
}

int ChromiumProcess::takeWriteFd() {
    return std::exchange(m_writeFd, -1);
}

qint64 ChromiumProcess::pid() const {
    return m_process->processId();
}

bool ChromiumProcess::isRunning() const {
    return m_process->state() != QProcess::NotRunning;
}

QString ChromiumProcess::profileFolder() const {
    return m_profile ? m_profile->path() : QString();
}

QString ChromiumProcess::endText(bool crashed, int code, const QByteArray &stderrTail) {
    QString reason;
    if (!crashed)
        reason = QStringLiteral("the engine (Chromium) ended with exit code %1").arg(code);
    else if (code == SIGKILL)
        reason = QStringLiteral("the engine (Chromium) was killed (signal %1)").arg(code);
    else
        reason = QStringLiteral("the engine (Chromium) crashed (signal %1)").arg(code);
    // Its own log lines read "[pid:tid:date/time:LEVEL:file(line)] text". A FATAL one names the
    // cause; so does the last line of an engine that exited by itself. A signal's end has no
    // words of its own, and the lines before it are a headless engine's routine noise (D-Bus, GPU).
    const QList<QByteArray> lines = stderrTail.trimmed().split('\n');
    QByteArray cause;
    for (auto it = lines.crbegin(); it != lines.crend() && cause.isEmpty(); ++it)
        if (it->contains(":FATAL:"))
            cause = it->trimmed();
    if (cause.isEmpty() && !crashed)
        cause = lines.last().trimmed();
    if (!cause.isEmpty())
        reason += QStringLiteral(": ") + QString::fromLocal8Bit(cause).left(300);
    return reason;
}

void ChromiumProcess::waitForEnd(int ms) {
    if (m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(ms);
}

void ChromiumProcess::shutDown() {
    m_shuttingDown = true;
    const qint64 group = m_process->processId();
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(2000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    // Its child processes that are still ending, which would write to the profile meanwhile.
    if (group > 0)
        ::kill(-pid_t(group), SIGKILL);
    if (!m_profile)
        return;
    // The engine's own child processes may still write to the folder for a moment after it
    // ended: it is removed again until it stays gone (a second at most).
    const QString folder = m_profile->path();
    m_profile.reset();
    removeProfileFolder(folder);
    for (int i = 0; i < 20 && QFileInfo::exists(folder); ++i) {
        QThread::msleep(50);
        QDir(folder).removeRecursively();
    }
}

void ChromiumProcess::closeFds() {
    for (int *fd : {&m_readFd, &m_writeFd, &m_childRead, &m_childWrite}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}
