#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <vector>

// Which line of an element list shows a value: the line equal to it, else the first line that
// holds it ignoring the case of ASCII letters, which is the line the lists' duplicate rule folded
// it into. Lines are searched for such a value only while the bytes searched stay within a bound
// (a multiple of the lines' size), so that a page of many unlisted values costs linear time; past
// it such a value has no line.
class ListLineFinder final {
public:
    explicit ListLineFinder(const QList<QByteArray> &lines);

    // The 0-based line, or -1.
    int lineOf(const QByteArray &value);

private:
    QHash<QByteArray, int> m_exact;
    // The lowered lines, each followed by a NUL, and where each begins.
    QByteArray m_text;
    std::vector<qsizetype> m_starts;
    qsizetype m_budget;
};
