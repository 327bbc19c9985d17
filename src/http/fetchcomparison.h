#pragma once

#include <QByteArray>
#include <QList>

// What one fetch of an address gave, for a comparison: its outcome, the last response's header
// lines and its decoded body.
struct FetchSide final {
    QByteArray name; // "browser", "crawler", ...
    // The statuses of the responses that relocated, in order ("301 Moved Permanently").
    QList<QByteArray> relocations;
    int statusCode = 0;
    QByteArray reasonPhrase;
    QByteArray contentType;  // the last response's, for the body's character set
    QByteArray finalAddress; // after relocations, the password masked
    QList<QByteArray> headerLines;
    QByteArray body;
    int error = 0; // the Request Error number, 0 when the request ended normally
};

// The comparison of two fetches: side by side rows, a line diff of the bodies and a verdict.
namespace FetchComparison {

enum class Verdict { Same, HeadersDiffer, ContentDiffers };

struct Row final {
    QByteArray label;
    QByteArray left;
    QByteArray right;
    bool differs = false;
    // Differs as it does between any two responses (Date, Set-Cookie, ...): not counted.
    bool volatileField = false;
};

struct Result final {
    Verdict verdict = Verdict::Same;
    QList<Row> rows;
    // The bodies' line diff in unified form ("--- a", "+++ b", "@@ ... @@", lines), empty when
    // the bodies are the same.
    QList<QByteArray> diff;
};

// Lines of either body past this (after their common beginning and end) are not diffed line by
// line: the diff says so instead.
inline constexpr qsizetype maxDiffLines = 50000;
// The diff's own lines shown at most.
inline constexpr qsizetype maxShownDiffLines = 5000;

// Rows: status (after the relocations' statuses, "301 Moved Permanently -> 200 OK"), final
// address, then every header field of either side by lower-case name in the order first seen
// (values of repeated fields joined by ", " on one row), then each body's character set and size.
// Fields whose values change between any two responses (date, age, expires, set-cookie, request
// or trace ids) do not count towards the verdict while both sides have them; a field that only one
// side has always counts. Each body is read in its character set as the raw document pane reads it
// (Charset::decide), and the diff's lines are that text in UTF-8.
Result compare(const FetchSide &left, const FetchSide &right);

// "same", "same content, headers differ", "different content".
QByteArray verdictText(Verdict verdict);

// The comparison as text lines, for the command line: a title, the rows ("* " before a row that
// differs, "~ " before a volatile one that differs), the diff and "Verdict: ...".
QList<QByteArray> lines(const FetchSide &left, const FetchSide &right, const Result &result);

} // namespace FetchComparison
