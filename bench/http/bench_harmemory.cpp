// Peak memory of `vantorel-cli http URL --har FILE` for a fetch with heavy header lines: 21 hops
// (the address and 20 relocations, the most the client follows), each with 960,000 header bytes
// of 0x01 in lines of 60,000 (within the reader's 64 KiB a line and 1 MiB a header), the last
// with a 1 MiB document. Each control byte becomes six characters in the archive, and the header
// lines are there twice (raw and as name/value pairs). The reference, measured in the same run:
// the same tool fetching one small page with --har, its fixed cost. Prints the medians of several
// runs and the ratio of the extra peak to the header bytes plus the document (goal <= 3).
// Usage: bench_harmemory [VANTOREL_CLI]
#include "common/measure.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

constexpr int hops = 21;
constexpr int fillLines = 16;
constexpr int fillBytes = 60000;
constexpr size_t documentBytes = 1024 * 1024;

std::string heavyHeader(int hop) {
    std::string header =
        hop + 1 < hops ? "HTTP/1.0 302 Found\r\nLocation: /hop" + std::to_string(hop + 1) + "\r\n"
                       : std::string("HTTP/1.0 200 OK\r\nContent-Type: "
                                     "application/octet-stream\r\n");
    for (int i = 0; i < fillLines; ++i)
        header += "X-Fill: " + std::string(fillBytes, '\x01') + "\r\n";
    return header + "\r\n";
}

std::string heavyReply(int hop) {
    std::string reply = heavyHeader(hop);
    if (hop + 1 < hops)
        return reply;
    const size_t header = reply.size();
    reply.resize(header + documentBytes);
    for (size_t i = 0; i < documentBytes; ++i)
        reply[header + i] = char(i * 131 + 7);
    return reply;
}

// A loopback server on its own thread: answers "GET /hopN" with hop N's reply, anything else with
// a small page, and closes each connection after its reply (HTTP/1.0). Replies are made per
// request and dropped after it: a child started from this process counts this process's resident
// memory at the start in its own peak, so this one stays small.
class Server final {
public:
    Server() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(m_fd, 16);
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &n);
        m_port = ntohs(a.sin_port);
        for (int hop = 0; hop < hops; ++hop)
            m_headerBytes += heavyHeader(hop).size();
        m_thread = std::thread([this] { serve(); });
    }
    ~Server() {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_thread.join();
    }
    int port() const { return m_port; }
    size_t headerBytes() const { return m_headerBytes; }

private:
    void serve() {
        for (;;) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(c, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n<p>small</p>";
            if (request.rfind("GET /hop", 0) == 0) {
                const int hop = std::atoi(request.c_str() + 8);
                if (hop >= 0 && hop < hops)
                    reply = heavyReply(hop);
            }
            for (size_t sent = 0; sent < reply.size();) {
                const ssize_t n = ::write(c, reply.data() + sent, reply.size() - sent);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            ::shutdown(c, SHUT_WR);
            while (::read(c, buffer, sizeof buffer) > 0) {
            }
            ::close(c);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    size_t m_headerBytes = 0;
    std::thread m_thread;
};

// Runs the tool once (without --har for an empty `har`); returns its peak resident memory in
// bytes and the archive's size.
long long peakOf(const char *cli, const std::string &url, const std::string &har,
                 long long *harSize) {
    std::vector<std::string> args{cli, "http", url, "--timeout", "60"};
    if (!har.empty())
        args.insert(args.end(), {"--har", har});
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The log (every relocation repeats the header lines before it) goes nowhere.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, cli, &files, nullptr, argv.data(), environ) != 0) {
        std::perror(cli);
        std::exit(2);
    }
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed for %s\n", cli, url.c_str());
        std::exit(2);
    }
    struct stat st {};
    ::stat(har.c_str(), &st);
    *harSize = st.st_size;
    ::unlink(har.c_str());
    return usage.ru_maxrss * 1024LL;
}

} // namespace

int main(int argc, char **argv) {
    const char *cli = argc > 1 ? argv[1] : VANTOREL_CLI;
    Server server;
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    char folder[] = "/tmp/bench_harmemoryXXXXXX";
    if (!::mkdtemp(folder))
        return 2;
    const std::string har = std::string(folder) + "/fetch.har";
    constexpr int runs = 5;
    std::vector<double> heavy, small, fetchOnly;
    long long heavySize = 0, smallSize = 0, none = 0;
    // Alternating, so a change in the machine's state touches both alike.
    for (int run = 0; run < runs; ++run) {
        small.push_back(double(peakOf(cli, base + "/small", har, &smallSize)));
        heavy.push_back(double(peakOf(cli, base + "/hop0", har, &heavySize)));
        fetchOnly.push_back(double(peakOf(cli, base + "/hop0", {}, &none)));
    }
    ::rmdir(folder);
    const double payload = double(server.headerBytes() + documentBytes);
    const double heavyPeak = Measure::median(heavy);
    const double smallPeak = Measure::median(small);
    const double mb = 1e6;
    std::printf(
        "HAR of %d hops: header bytes %.1f MB + document %.1f MB = %.1f MB; archive %.1f MB\n",
        hops, double(server.headerBytes()) / mb, double(documentBytes) / mb, payload / mb,
        double(heavySize) / mb);
    std::printf("peak memory (median of %d): heavy fetch %.1f MB, small fetch %.1f MB "
                "(archive %lld bytes)\n",
                runs, heavyPeak / mb, smallPeak / mb, smallSize);
    std::printf("ratio (heavy - small) / (header bytes + document) = %.2f (goal <= 3)\n",
                (heavyPeak - smallPeak) / payload);
    std::printf("ratio heavy / (header bytes + document) = %.2f\n", heavyPeak / payload);
    const double fetchPeak = Measure::median(fetchOnly);
    std::printf("the same heavy fetch without --har: %.1f MB; the archive adds %.1f MB\n",
                fetchPeak / mb, (heavyPeak - fetchPeak) / mb);
    return 0;
}
