#include "http/fetchcomparison.h"

#include "text/asciicase.h"
#include "text/charset.h"
#include "text/controlescape.h"
#include "text/digitgroups.h"
#include "text/linediff.h"

#include <algorithm>

namespace FetchComparison {

namespace {

bool isVolatile(const QByteArray &name) {
    static const char *const names[] = {
        "date",       "age",         "expires", "set-cookie",  "x-request-id",     "request-id",
        "x-trace-id", "traceparent", "cf-ray",  "x-amz-cf-id", "x-amz-request-id", "server-timing",
        "x-runtime",  "report-to",   "nel"};
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char *n) { return name == n; });
}

QByteArray status(const FetchSide &side) {
    QList<QByteArray> chain = side.relocations;
    if (side.error != 0)
        chain.append("Request Error #" + QByteArray::number(side.error));
    else
        chain.append(QByteArray::number(side.statusCode) + ' ' + side.reasonPhrase);
    return chain.join(" -> ");
}

QByteArray setName(Charset::Set set) {
    return set == Charset::Set::Utf8 ? "UTF-8" : "windows-1252";
}

// The body as its reader sees it: its characters, in UTF-8.
QByteArray text(const QByteArray &body, Charset::Set set) {
    if (set == Charset::Set::Utf8)
        return body;
    return Charset::decode(body, set).toUtf8();
}

// Field name (lower case) to its values joined, in the order the names first appear.
QList<std::pair<QByteArray, QByteArray>> fields(const QList<QByteArray> &lines) {
    QList<std::pair<QByteArray, QByteArray>> out;
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.startsWith("HTTP/"))
            continue;
        const QByteArray name = AsciiCase::lower(line.left(colon).trimmed());
        const QByteArray value = line.mid(colon + 1).trimmed();
        auto found = std::find_if(out.begin(), out.end(),
                                  [&name](const auto &f) { return f.first == name; });
        if (found == out.end())
            out.append({name, value});
        else
            found->second += ", " + value;
    }
    return out;
}

QList<QByteArray> bodyLines(const QByteArray &body) {
    QList<QByteArray> lines = body.split('\n');
    if (!body.isEmpty() && body.endsWith('\n'))
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QList<QByteArray> lineDiff(const FetchSide &left, const QByteArray &leftText,
                           const FetchSide &right, const QByteArray &rightText) {
    const QList<QByteArray> a = bodyLines(leftText);
    const QList<QByteArray> b = bodyLines(rightText);
    // The common beginning and end cost nothing to skip; only the middle is diffed.
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a.at(head) == b.at(head))
        ++head;
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a.at(a.size() - 1 - tail) == b.at(b.size() - 1 - tail))
        ++tail;
    QList<QByteArray> out{"--- " + left.name, "+++ " + right.name};
    const qsizetype aMiddle = a.size() - head - tail;
    const qsizetype bMiddle = b.size() - head - tail;
    if (aMiddle > maxDiffLines || bMiddle > maxDiffLines) {
        out.append("@@ -" + QByteArray::number(head + 1) + ',' + QByteArray::number(aMiddle) +
                   " +" + QByteArray::number(head + 1) + ',' + QByteArray::number(bMiddle) +
                   " @@ (more than " + QByteArray::number(maxDiffLines) +
                   " differing lines: not diffed line by line)");
        return out;
    }
    // The lines as compared: the '\r' before a break is no part of a line.
    QByteArray x;
    QByteArray y;
    x.reserve(leftText.size() + 1);
    y.reserve(rightText.size() + 1);
    for (const QByteArray &line : a)
        x.append(line).append('\n');
    for (const QByteArray &line : b)
        y.append(line).append('\n');
    // Three lines of context on either side, as diff -u gives.
    const LineDiff diff = LineDiff::compare(x, y, 3);
    if (!diff.failure.isEmpty()) {
        out.append("@@ -" + QByteArray::number(head + 1) + ',' + QByteArray::number(aMiddle) +
                   " +" + QByteArray::number(head + 1) + ',' + QByteArray::number(bMiddle) +
                   " @@ (not diffed line by line: " + diff.failure.toUtf8() + ')');
        return out;
    }
    // Every hunk counts towards the lines not shown; those past the cut are not written out.
    qsizetype total = out.size();
    for (const LineDiff::Hunk &hunk : diff.hunks) {
        total += 1 + hunk.lines.size();
        if (out.size() > maxShownDiffLines)
            continue;
        out.append("@@ -" + QByteArray::number(hunk.oldStart) + ',' +
                   QByteArray::number(hunk.oldLines) + " +" + QByteArray::number(hunk.newStart) +
                   ',' + QByteArray::number(hunk.newLines) + " @@");
        out.append(hunk.lines);
    }
    if (total > maxShownDiffLines) {
        const qsizetype more = total - maxShownDiffLines;
        out.resize(maxShownDiffLines);
        out.append("... (" + QByteArray::number(more) + " more diff lines not shown)");
    }
    return out;
}

} // namespace

Result compare(const FetchSide &left, const FetchSide &right) {
    Result r;
    r.rows.append({"Status", status(left), status(right)});
    r.rows.append({"Final address", left.finalAddress, right.finalAddress});
    const auto a = fields(left.headerLines);
    const auto b = fields(right.headerLines);
    QList<QByteArray> names;
    for (const auto &f : a)
        names.append(f.first);
    for (const auto &f : b) {
        if (!names.contains(f.first))
            names.append(f.first);
    }
    auto valueOf = [](const auto &list, const QByteArray &name) {
        for (const auto &f : list) {
            if (f.first == name)
                return f.second;
        }
        return QByteArrayLiteral("(none)");
    };
    auto has = [](const auto &list, const QByteArray &name) {
        return std::any_of(list.begin(), list.end(),
                           [&name](const auto &f) { return f.first == name; });
    };
    for (const QByteArray &name : std::as_const(names)) {
        Row row{name, valueOf(a, name), valueOf(b, name)};
        // A field one response lacks is a difference however its values vary.
        row.volatileField = isVolatile(name) && has(a, name) && has(b, name);
        r.rows.append(row);
    }
    const Charset::Set leftSet = Charset::decide(left.contentType, left.body);
    const Charset::Set rightSet = Charset::decide(right.contentType, right.body);
    const qsizetype bodyRows = r.rows.size();
    r.rows.append({"Character set", setName(leftSet), setName(rightSet)});
    r.rows.append({"Body (decoded)", DigitGroups::grouped(left.body.size()) + " bytes",
                   DigitGroups::grouped(right.body.size()) + " bytes"});
    bool headersDiffer = false;
    for (qsizetype i = 0; i < r.rows.size(); ++i) {
        Row &row = r.rows[i];
        row.differs = row.left != row.right;
        if (row.differs && !row.volatileField && i < bodyRows)
            headersDiffer = true;
    }
    const bool contentDiffers = left.body != right.body;
    if (contentDiffers) {
        const QByteArray leftText = text(left.body, leftSet);
        const QByteArray rightText = text(right.body, rightSet);
        r.diff = lineDiff(left, leftText, right, rightText);
        if (leftText == rightText)
            r.diff.append("(the same text in " + setName(leftSet) + " and in " + setName(rightSet) +
                          ')');
    }
    r.verdict = contentDiffers  ? Verdict::ContentDiffers
                : headersDiffer ? Verdict::HeadersDiffer
                                : Verdict::Same;
    return r;
}

QByteArray verdictText(Verdict verdict) {
    switch (verdict) {
    case Verdict::Same:
        return "same";
    case Verdict::HeadersDiffer:
        return "same content, headers differ";
    case Verdict::ContentDiffers:
        break;
    }
    return "different content";
}

QList<QByteArray> lines(const FetchSide &left, const FetchSide &right, const Result &result) {
    QList<QByteArray> out{"Compare: " + left.name + " | " + right.name};
    for (const Row &row : result.rows) {
        const QByteArray mark = !row.differs ? "  " : row.volatileField ? "~ " : "* ";
        out.append(mark + ControlEscape::escaped(row.label) + ": " +
                   ControlEscape::escaped(row.left) + " | " + ControlEscape::escaped(row.right));
    }
    // Peer bytes reach no terminal unescaped.
    for (const QByteArray &line : result.diff)
        out.append(ControlEscape::escaped(line));
    out.append("Verdict: " + verdictText(result.verdict));
    return out;
}

} // namespace FetchComparison
