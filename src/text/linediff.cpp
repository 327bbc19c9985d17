#include "text/linediff.h"

#include <QLibrary>

#include <git2.h>

namespace {

// libgit2, opened at the first diff (the build names the file's ABI version). It keeps global
// state (allocator, thread-local error slots) that must be set up once before any other call; the
// count it keeps is never taken down again, as the program may diff until it ends. Thread-safe: a
// static's initialisation runs once.
struct Git final {
    decltype(&git_libgit2_init) init = nullptr;
    decltype(&git_error_last) errorLast = nullptr;
    decltype(&git_diff_options_init) optionsInit = nullptr;
    decltype(&git_diff_buffers) diffBuffers = nullptr;
    bool ready = false;
};

const Git &git() {
    static const Git loaded = [] {
        Git g;
        QLibrary library(QStringLiteral("git2"), QStringLiteral(VANTOREL_LIBGIT2_ABI));
        if (!library.load())
            return g;
        g.init = reinterpret_cast<decltype(g.init)>(library.resolve("git_libgit2_init"));
        g.errorLast = reinterpret_cast<decltype(g.errorLast)>(library.resolve("git_error_last"));
        g.optionsInit =
            reinterpret_cast<decltype(g.optionsInit)>(library.resolve("git_diff_options_init"));
        g.diffBuffers =
            reinterpret_cast<decltype(g.diffBuffers)>(library.resolve("git_diff_buffers"));
        g.ready = g.init && g.errorLast && g.optionsInit && g.diffBuffers && g.init() > 0;
        return g;
    }();
    return loaded;
}

// libgit2 reads a last line without a break as a line of its own ("\ No newline at end of
// file"); with the break added it is the same line as in a text that has one.
QByteArrayView withFinalBreak(QByteArrayView text, QByteArray &copy) {
    if (text.isEmpty() || text.back() == '\n')
        return text;
    copy.reserve(text.size() + 1);
    copy.append(text);
    copy.append('\n');
    return copy;
}

QString lastError() {
    const git_error *e = git().errorLast();
    return e && e->message ? QString::fromUtf8(e->message).simplified()
                           : QStringLiteral("the diff failed");
}

int onHunk(const git_diff_delta *, const git_diff_hunk *h, void *payload) {
    LineDiff::Hunk hunk;
    hunk.oldStart = h->old_start;
    hunk.oldLines = h->old_lines;
    hunk.newStart = h->new_start;
    hunk.newLines = h->new_lines;
    hunk.lines.reserve(qsizetype(h->old_lines) + h->new_lines);
    static_cast<QList<LineDiff::Hunk> *>(payload)->append(std::move(hunk));
    return 0;
}

int onLine(const git_diff_delta *, const git_diff_hunk *, const git_diff_line *l, void *payload) {
    // Every line ends with a break, so no "no newline at end of file" lines come.
    if (l->origin != GIT_DIFF_LINE_CONTEXT && l->origin != GIT_DIFF_LINE_ADDITION &&
        l->origin != GIT_DIFF_LINE_DELETION)
        return 0;
    auto &hunks = *static_cast<QList<LineDiff::Hunk> *>(payload);
    if (hunks.isEmpty())
        return -1;
    qsizetype size = qsizetype(l->content_len);
    if (size > 0 && l->content[size - 1] == '\n')
        --size;
    QByteArray line;
    line.reserve(size + 1);
    line.append(char(l->origin));
    line.append(l->content, size);
    hunks.last().lines.append(std::move(line));
    return 0;
}

} // namespace

LineDiff LineDiff::compare(QByteArrayView oldText, QByteArrayView newText, int contextLines) {
    LineDiff out;
    const Git &g = git();
    if (!g.ready) {
        out.failure = QStringLiteral("the diff library could not start");
        return out;
    }
    QByteArray oldCopy;
    QByteArray newCopy;
    const QByteArrayView a = withFinalBreak(oldText, oldCopy);
    const QByteArrayView b = withFinalBreak(newText, newCopy);
    git_diff_options o;
    g.optionsInit(&o, GIT_DIFF_OPTIONS_VERSION);
    // A NUL or an odd byte in a line must not turn the text into "binary, differs". The indent
    // heuristic (git's default) places an inserted block of indented markup from its opening tag
    // to its closing one, not from one card's "</div>" into the next card's opening.
    o.flags = GIT_DIFF_FORCE_TEXT | GIT_DIFF_INDENT_HEURISTIC;
    o.context_lines = quint32(qMax(contextLines, 0));
    o.interhunk_lines = 0;
    if (g.diffBuffers(a.data(), size_t(a.size()), nullptr, b.data(), size_t(b.size()), nullptr, &o,
                      nullptr, nullptr, onHunk, onLine, &out.hunks) != 0) {
        out.hunks.clear();
        out.failure = lastError();
    }
    return out;
}
