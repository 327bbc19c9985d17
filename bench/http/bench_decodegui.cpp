// Whether decoding holds the window's event loop: Go! in HTTP mode for a 64 MB text body served
// br-encoded (browser request, decoded beside the raw bytes) against the same body served plain
// to the design request, measured in the same run. A 5 ms timer runs on the window's thread; the
// longest gap between its ticks while the body arrives is the longest stall a user would feel; as
// the machine may be shared, the thread's own CPU time between the same ticks is given too (the
// work that held the loop, without the time the thread waited for a core).
// Usage: bench_decodegui
#include "app/httpfetch.h"
#include "app/mainwindow.h"
#include "app/vantorelapplication.h"
#include "common/measure.h"
#include "common/nodialogs.h"
#include "common/noshell.h"
#include "http/httpcli.h"
#include "text/programfolder.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"
#include "ui/textpane.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <brotli/encode.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <time.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

QByteArray brotli(const QByteArray &data) {
    size_t size = BrotliEncoderMaxCompressedSize(static_cast<size_t>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), 0);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                          static_cast<size_t>(data.size()),
                          reinterpret_cast<const uint8_t *>(data.constData()), &size,
                          reinterpret_cast<uint8_t *>(out.data()));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

// A loopback server on its own thread, so its work never lands on the window's thread: each
// connection gets `replies[n % 2]` whole, then the close.
class Server final {
public:
    explicit Server(std::vector<std::string> replies) : m_replies(std::move(replies)) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_fd, 4);
        m_thread = std::thread([this] { serve(); });
    }
    ~Server() {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }
    void setNext(size_t index) { m_next = index; }

private:
    void serve() {
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            char request[4096];
            [[maybe_unused]] const ssize_t got = ::read(c, request, sizeof request);
            const std::string &reply = m_replies[m_next];
            for (size_t at = 0; at < reply.size();) {
                const ssize_t n = ::write(c, reply.data() + at, reply.size() - at);
                if (n <= 0)
                    break;
                at += static_cast<size_t>(n);
            }
            ::close(c);
        }
    }

    std::vector<std::string> m_replies;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<size_t> m_next{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Run final {
    double seconds = 0;
    double longestStallMs = 0;
    double longestBusyMs = 0;
    qsizetype decoded = 0;
};

qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

int main(int argc, char **argv) {
    VantorelApplication app(argc, argv);
    QTemporaryDir dir;
    ProgramFolder::setOverride(dir.path());
    NoDialogs dialogs;
    dialogs.sayErrors = false;
    NoShell shell;
    TForm1 form(dialogs, shell);
    form.resize(1000, 700);
    form.show();
    form.setMode(TForm1::HttpMode);

    QByteArray text;
    const QByteArray line = "<p class=\"row\">A line of markup, <a href=\"/page.htm\">a link</a> "
                            "&amp; some text.</p>\n";
    for (int i = 0; text.size() < (qsizetype(64) << 20); ++i)
        text += line.left(line.size() - 1 - i % 7) + QByteArray::number(i) + '\n';
    text.truncate(qsizetype(64) << 20);
    const QByteArray br = brotli(text);
    const std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: br\r\n"
        "Content-Length: " +
        std::to_string(br.size()) + "\r\n\r\n";
    const std::string plain = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
    Server server({head + br.toStdString(), plain + text.toStdString()});
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.port()) + "/64m.htm";

    THttpCli *client = form.httpFetch()->client();
    auto measure = [&](RequestOptions::Profile profile) {
        RequestOptions options;
        options.profile = profile;
        form.httpFetch()->setRequestOptions(options);
        server.setNext(profile == RequestOptions::Profile::Design ? 1 : 0);
        QElapsedTimer clock;
        qint64 last = -1;
        qint64 longest = 0;
        qint64 lastCpu = 0;
        qint64 longestCpu = 0;
        bool arriving = false;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
            const qint64 now = clock.nsecsElapsed();
            const qint64 cpu = threadCpuNs();
            if (arriving && last >= 0) {
                longest = std::max(longest, now - last);
                longestCpu = std::max(longestCpu, cpu - lastCpu);
            }
            last = now;
            lastCpu = cpu;
        });
        // From the first piece of the body to its end: the reads and, for br, their decoding.
        auto first = QObject::connect(client, &THttpCli::OnDocData, &tick, [&] {
            if (!arriving) {
                arriving = true;
                last = clock.nsecsElapsed();
                lastCpu = threadCpuNs();
            }
        });
        auto end = QObject::connect(client, &THttpCli::OnDocEnd, &tick, [&] { arriving = false; });
        form.ui().address->setAddress(url);
        clock.start();
        tick.start();
        ErrorHandler::run([&] { form.goClicked(); });
        Run r;
        r.seconds = clock.nsecsElapsed() / 1e9;
        r.longestStallMs = longest / 1e6;
        r.longestBusyMs = longestCpu / 1e6;
        form.ui().rawDecoded->setChecked(true);
        r.decoded = form.ui().rawDocument->bytes().size();
        form.ui().rawDecoded->setChecked(false);
        QObject::disconnect(first);
        QObject::disconnect(end);
        return r;
    };

    constexpr int runs = 5;
    std::vector<double> brStall, plainStall, brTime, plainTime, brBusy, plainBusy;
    qsizetype decoded = 0;
    for (int i = 0; i < runs; ++i) {
        const Run b = measure(RequestOptions::Profile::Browser);
        const Run p = measure(RequestOptions::Profile::Design);
        brStall.push_back(b.longestStallMs);
        brBusy.push_back(b.longestBusyMs);
        plainBusy.push_back(p.longestBusyMs);
        brTime.push_back(b.seconds);
        plainStall.push_back(p.longestStallMs);
        plainTime.push_back(p.seconds);
        decoded = b.decoded;
    }
    const double bs = Measure::median(brStall), ps = Measure::median(plainStall);
    std::printf("gui decode 64 MB br (%lld bytes encoded, %lld decoded): longest stall while the "
                "body arrives %.1f ms (its own CPU %.1f ms; goal <= 100), Go! %.3f s; plain 64 MB "
                "to the design request %.1f ms (CPU %.1f ms), %.3f s; stall ratio %.2f\n",
                static_cast<long long>(br.size()), static_cast<long long>(decoded), bs,
                Measure::median(brBusy), Measure::median(brTime), ps, Measure::median(plainBusy),
                Measure::median(plainTime), bs / ps);
    return decoded == text.size() ? 0 : 1;
}
