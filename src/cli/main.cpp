#include "commandline.h"
#include "engine/chromiumbinary.h"
#include "http/ehttpexception.h"
#include "http/harwriter.h"
#include "http/httpcli.h"
#include "http/httplogtarget.h"
#include "http/httplogwriter.h"
#include "http/profilefetch.h"
#include "http/requestprofiles.h"
#include "text/filewriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int exitFailed = 1;
constexpr int exitUsage = 2;
constexpr int exitDifferent = 3;

// SIGINT and SIGTERM only write their number into this pipe; the event loop does the rest.
int signalPipe[2] = {-1, -1};

extern "C" void onSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &number, 1);
    errno = saved;
}

bool catchSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &action, nullptr) == 0 && sigaction(SIGTERM, &action, nullptr) == 0;
}

// Writes all of `data` to `fd` with write(2), so the bytes are in the file as soon as they arrive.
bool writeAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The HTTP log on standard output in line form, the raw document into a file.
class CliTarget final : public HttpLogTarget {
public:
    CliTarget(QByteArray address, int document, int decoded)
        : m_address(std::move(address)), m_document(document), m_decoded(decoded) {
        m_flush.setSingleShot(true);
        QObject::connect(&m_flush, &QTimer::timeout, &m_flush, [this] { flushDocument(); });
        m_pending.reserve(flushSize);
    }

    bool failed() const { return m_writeFailed; }

    // Puts the pieces not yet written into the files.
    void flushDocument() {
        flush(m_document, m_pending);
        flush(m_decoded, m_pendingDecoded);
    }

    void appendLogLine(const QByteArray &line) override {
        write(stdout, line.constData(), line.size());
        write(stdout, "\r\n", 2);
    }
    void scrollLogToEnd() override {}
    // The pieces of one read from the socket come one after the other, with no return to the
    // event loop in between; they go to the file in one write(2) as soon as it returns (a zero
    // timer). So the file grows with every read, and a fast transfer makes an eighth of the
    // system calls one write per piece would.
    void appendDocument(const char *data, qsizetype size) override {
        if (m_document < 0)
            return;
        m_pending.insert(m_pending.end(), data, data + size);
        if (m_pending.size() >= flushSize)
            flushDocument();
        else if (!m_flush.isActive())
            m_flush.start(0);
    }
    void appendDecoded(const char *data, qsizetype size) override {
        if (m_decoded < 0)
            return;
        m_pendingDecoded.insert(m_pendingDecoded.end(), data, data + size);
        if (m_pendingDecoded.size() >= flushSize)
            flush(m_decoded, m_pendingDecoded);
        else if (!m_flush.isActive())
            m_flush.start(0);
    }
    void hideOverlay() override {}
    QByteArray addressText() const override { return m_address; }
    bool addToHistory(const QByteArray &) override { return false; }

private:
    void flush(int fd, std::vector<char> &pending) {
        if (!pending.empty() && !writeAll(fd, pending.data(), pending.size()))
            m_writeFailed = true;
        pending.clear();
    }
    void write(std::FILE *file, const char *data, qsizetype size) {
        if (std::fwrite(data, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size))
            m_writeFailed = true;
    }

    static constexpr size_t flushSize = 256 * 1024;

    QByteArray m_address;
    int m_document;
    int m_decoded;
    std::vector<char> m_pending;
    std::vector<char> m_pendingDecoded;
    QTimer m_flush;
    bool m_writeFailed = false;
};

// The request the options ask for; a fault of theirs is a usage error, in `reason`.
RequestOptions requestOptions(const CliArguments &args, QByteArray *reason) {
    RequestOptions options;
    const bool customized = args.has("--method") || args.has("-H") || args.has("--user-agent");
    const QByteArray as = args.value("--as");
    if (!as.isEmpty())
        options.profile = *RequestProfiles::fromName(as);
    else if (customized)
        options.profile = RequestOptions::Profile::Custom;
    if (!RequestProfiles::takesChanges(options.profile) && customized) {
        *reason = "the design request is fixed: --method, -H and --user-agent need --as browser "
                  "or crawler, or no --as";
        return options;
    }
    if (args.has("--method"))
        options.method = args.value("--method");
    options.userAgent = args.value("--user-agent");
    if (args.has("--user-agent") && options.profile != RequestOptions::Profile::Custom) {
        // Another User-Agent on a profile is that profile's lines with a custom agent.
        options.headerLines.append("User-Agent: " + options.userAgent);
    }
    options.headerLines += args.values("-H");
    options.idleTimeoutMs = args.timeoutMs;
    options.insecure = args.has("--insecure");
    *reason = RequestProfiles::optionsFault(options);
    return options;
}

// --compare A,B: both fetches, then the comparison on standard output. 0 when the same, 3 when
// not, 1 when a request failed (the comparison is still printed).
int runCompare(const CliArguments &args, RequestOptions options) {
    QList<FetchSide> sides;
    for (const QByteArray &name : args.value("--compare").split(',')) {
        RequestOptions side = options;
        side.profile = *RequestProfiles::fromName(name);
        sides.append(ProfileFetch::run(args.address, side, name));
    }
    const FetchComparison::Result result = FetchComparison::compare(sides.at(0), sides.at(1));
    for (const QByteArray &line : FetchComparison::lines(sides.at(0), sides.at(1), result)) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fwrite("\r\n", 1, 2, stdout);
    }
    if (std::fflush(stdout) != 0 || sides.at(0).error != 0 || sides.at(1).error != 0)
        return exitFailed;
    return result.verdict == FetchComparison::Verdict::Same ? 0 : exitDifferent;
}

int runHttp(const CliArguments &args, int argc, char **argv) {
    // The browser request names the installed Chromium's version (its --version, read only when
    // that request is sent); the engine itself never starts here.
    RequestProfiles::setBrowserAgentSource([] {
        const ChromiumBinary binary = ChromiumBinary::find();
        return binary.usable() ? binary.userAgent().toLatin1() : QByteArray();
    });
    QByteArray fault;
    if (args.has("--compare")) {
        for (const char *other : {"--as", "--document", "--decoded", "--har"}) {
            if (args.has(other))
                fault = QByteArray("--compare makes its own requests and writes no files: not "
                                   "with ") +
                        other;
        }
        for (const QByteArray &name : args.value("--compare").split(',')) {
            if (!RequestProfiles::takesChanges(*RequestProfiles::fromName(name)) &&
                (args.has("--method") || args.has("-H") || args.has("--user-agent")))
                fault = "the design request is fixed: --method, -H and --user-agent do not "
                        "change it";
        }
    }
    if (!fault.isEmpty()) {
        CliArguments usage;
        usage.reason = fault;
        return CommandLine::answer(usage);
    }
    RequestOptions options = requestOptions(args, &fault);
    if (!fault.isEmpty()) {
        CliArguments usage;
        usage.reason = fault;
        return CommandLine::answer(usage);
    }
    const QByteArray documentPath = args.value("--document");
    const QByteArray decodedPath = args.value("--decoded");
    const QByteArray harPath = args.value("--har");
    QCoreApplication app(argc, argv);
    QList<QSslCertificate> authorities;
    for (const QByteArray &path : args.values("--cacert")) {
        QFile file(QString::fromLocal8Bit(path));
        const QList<QSslCertificate> read = file.open(QIODevice::ReadOnly)
                                                ? QSslCertificate::fromDevice(&file, QSsl::Pem)
                                                : QList<QSslCertificate>();
        if (read.isEmpty()) {
            std::fprintf(stderr, "vantorel-cli: no PEM certificate in %s\n", path.constData());
            return exitFailed;
        }
        authorities += read;
    }
    options.caCertificates = authorities;
    int document = -1;
    int decoded = -1;
    for (auto [path, fd] : {std::pair{&documentPath, &document}, {&decodedPath, &decoded}}) {
        if (path->isEmpty())
            continue;
        *fd = ::open(path->constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (*fd < 0) {
            std::fprintf(stderr, "vantorel-cli: cannot write %s: %s\n", path->constData(),
                         std::strerror(errno));
            return exitFailed;
        }
    }
    if (args.has("--compare"))
        return runCompare(args, options);
    static char logBuffer[1 << 16];
    std::setvbuf(stdout, logBuffer, _IOFBF, sizeof logBuffer);

    if (!catchSignals()) {
        std::fprintf(stderr, "vantorel-cli: cannot catch signals: %s\n", std::strerror(errno));
        return exitFailed;
    }

    THttpCli client;
    CliTarget target(args.address, document, decoded);
    HttpLogWriter writer(&client, &target);
    // Interrupted: the document file receives every byte that arrived, standard output the log
    // lines so far, and the exit status is the shell's for death by that signal.
    QSocketNotifier interrupted(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&interrupted, &QSocketNotifier::activated, &interrupted,
                     [document, decoded, &target] {
                         unsigned char number = 0;
                         if (::read(signalPipe[0], &number, 1) != 1)
                             return;
                         std::fflush(stdout);
                         target.flushDocument();
                         if (document >= 0)
                             ::close(document);
                         if (decoded >= 0)
                             ::close(decoded);
                         std::_Exit(128 + number);
                     });
    // The address byte for byte, as typed into the address box.
    client.setURL(args.address);
    client.setOptions(options);
    int status = 0;
    try {
        client.Get();
    } catch (const EHttpException &) {
        status = exitFailed;
    }
    target.flushDocument();
    if (std::fflush(stdout) != 0 || target.failed())
        status = exitFailed;
    if (!harPath.isEmpty()) {
        QString error;
        const auto archive = [&client](QIODevice &file) {
            return HarWriter::write(&file, client.Hops(), QByteArrayLiteral("Vantorel Pro"),
                                    VANTOREL_VERSION);
        };
        if (!FileWriter::write(QString::fromLocal8Bit(harPath), archive, &error)) {
            std::fprintf(stderr, "vantorel-cli: cannot write %s: %s\n", harPath.constData(),
                         error.toLocal8Bit().constData());
            status = exitFailed;
        }
    }
    if (document >= 0 && ::close(document) != 0) {
        std::fprintf(stderr, "vantorel-cli: cannot write %s\n", documentPath.constData());
        status = exitFailed;
    }
    if (decoded >= 0 && ::close(decoded) != 0) {
        std::fprintf(stderr, "vantorel-cli: cannot write %s\n", decodedPath.constData());
        status = exitFailed;
    }
    return status;
}

// The page command lives in its own executable beside this one, so that this tool never loads
// the browser engine: it replaces this process with that one, which reads the same command line.
int runPage(char **argv) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string folder;
    if (n > 0) {
        self[n] = '\0';
        folder = self;
        folder = folder.substr(0, folder.rfind('/') + 1);
    }
    const std::string page = folder + "vantorel-cli-page";
    std::vector<char *> args;
    args.push_back(const_cast<char *>(page.c_str()));
    for (char **arg = argv + 1; *arg; ++arg)
        args.push_back(*arg);
    args.push_back(nullptr);
    if (access(page.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "vantorel-cli: the page command is not available (%s is missing)\n",
                     page.c_str());
        return exitUsage;
    }
    execv(page.c_str(), args.data());
    std::fprintf(stderr, "vantorel-cli: cannot start %s: %s\n", page.c_str(), std::strerror(errno));
    return exitUsage;
}

} // namespace

int main(int argc, char **argv) {
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    const CliArguments args = CommandLine::read(arguments);
    if (args.action != CliArguments::Action::Run)
        return CommandLine::answer(args);
    if (args.command == CliArguments::Command::Page)
        return runPage(argv);
    return runHttp(args, argc, argv);
}
