#include "http/ehttpexception.h"
#include "http/harwriter.h"
#include "http/httpcli.h"
#include "http/httplogtarget.h"
#include "http/httplogwriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

int usage() {
    std::fputs("usage: vantorel-cli http URL [--document FILE] [--har FILE] [--cacert FILE]"
               " [--insecure]\n"
               "       vantorel-cli page URL --out DIR\n",
               stderr);
    return exitUsage;
}

// The HTTP log on standard output in line form, the raw document into a file.
class CliTarget final : public HttpLogTarget {
public:
    CliTarget(QByteArray address, std::FILE *document)
        : m_address(std::move(address)), m_document(document) {}

    bool failed() const { return m_writeFailed; }

    void appendLogLine(const QByteArray &line) override {
        write(stdout, line.constData(), line.size());
        write(stdout, "\r\n", 2);
    }
    void scrollLogToEnd() override {}
    void appendDocument(const char *data, qsizetype size) override {
        if (m_document)
            write(m_document, data, size);
    }
    void hideOverlay() override {}
    QByteArray addressText() const override { return m_address; }
    bool addToHistory(const QByteArray &) override { return false; }

private:
    void write(std::FILE *file, const char *data, qsizetype size) {
        if (std::fwrite(data, 1, static_cast<size_t>(size), file) != static_cast<size_t>(size))
            m_writeFailed = true;
    }

    QByteArray m_address;
    std::FILE *m_document;
    bool m_writeFailed = false;
};

int runHttp(int argc, char **argv) {
    // vantorel-cli http URL [--document FILE] [--har FILE] [--cacert FILE] [--insecure]; the
    // address is taken byte for byte.
    QByteArray url;
    const char *documentPath = nullptr;
    const char *harPath = nullptr;
    QList<const char *> caPaths;
    bool insecure = false;
    bool haveUrl = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--document") == 0) {
            if (documentPath || i + 1 >= argc)
                return usage();
            documentPath = argv[++i];
        } else if (std::strcmp(argv[i], "--har") == 0) {
            if (harPath || i + 1 >= argc)
                return usage();
            harPath = argv[++i];
        } else if (std::strcmp(argv[i], "--cacert") == 0) {
            if (i + 1 >= argc)
                return usage();
            caPaths.append(argv[++i]);
        } else if (std::strcmp(argv[i], "--insecure") == 0) {
            insecure = true;
        } else if (!haveUrl) {
            url = QByteArray(argv[i]);
            haveUrl = true;
        } else {
            return usage();
        }
    }
    if (!haveUrl || url.trimmed().isEmpty())
        return usage();

    QCoreApplication app(argc, argv);
    QList<QSslCertificate> authorities;
    for (const char *path : caPaths) {
        QFile file(QString::fromLocal8Bit(path));
        const QList<QSslCertificate> read = file.open(QIODevice::ReadOnly)
                                                ? QSslCertificate::fromDevice(&file, QSsl::Pem)
                                                : QList<QSslCertificate>();
        if (read.isEmpty()) {
            std::fprintf(stderr, "vantorel-cli: no PEM certificate in %s\n", path);
            return exitFailed;
        }
        authorities += read;
    }
    std::FILE *document = nullptr;
    if (documentPath) {
        document = std::fopen(documentPath, "wb");
        if (!document) {
            std::fprintf(stderr, "vantorel-cli: cannot write %s: %s\n", documentPath,
                         std::strerror(errno));
            return exitFailed;
        }
    }
    static char logBuffer[1 << 16];
    std::setvbuf(stdout, logBuffer, _IOFBF, sizeof logBuffer);
    static char documentBuffer[1 << 16];
    if (document)
        std::setvbuf(document, documentBuffer, _IOFBF, sizeof documentBuffer);

    THttpCli client;
    CliTarget target(url, document);
    HttpLogWriter writer(&client, &target);
    client.setURL(url);
    client.setCaCertificates(authorities);
    client.setIgnoreCertificateFaults(insecure);
    int status = 0;
    try {
        client.Get();
    } catch (const EHttpException &) {
        status = exitFailed;
    }
    if (std::fflush(stdout) != 0 || target.failed())
        status = exitFailed;
    if (harPath) {
        QFile har(QString::fromLocal8Bit(harPath));
        const QByteArray json =
            HarWriter::write(client.Hops(), QByteArrayLiteral("Vantorel Pro"), VANTOREL_VERSION);
        if (!har.open(QIODevice::WriteOnly) || har.write(json) != json.size() || !har.flush()) {
            std::fprintf(stderr, "vantorel-cli: cannot write %s\n", harPath);
            status = exitFailed;
        }
    }
    if (document && std::fclose(document) != 0) {
        std::fprintf(stderr, "vantorel-cli: cannot write %s\n", documentPath);
        status = exitFailed;
    }
    return status;
}

// The page command lives in its own executable beside this one, so that this tool never loads
// the browser engine: it replaces this process with that one.
int runPage(int argc, char **argv) {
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
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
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
    if (argc < 2)
        return usage();
    if (std::strcmp(argv[1], "http") == 0)
        return runHttp(argc, argv);
    if (std::strcmp(argv[1], "page") == 0)
        return runPage(argc, argv);
    return usage();
}
