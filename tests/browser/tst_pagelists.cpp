/*
 * Checks a duplicate filter, the page lists built from a snapshot, and the parsing of a snapshot
 * from JSON. A plain scanning function states the filter's rule. It is first compared with
 * hand-written results, then serves as the expected answer for random values, so the filter is
 * judged against something already tested. The list and JSON tests use small fixed inputs whose
 * order, repeats and empty entries all matter to the expected output.
 */
#include "text/duplicatefilter.h"
#include "browser/pagelists.h"
#include "browser/pagesnapshot.h"

#include <QtTest>

using Lines = QList<QByteArray>;
using Pairs = QList<QPair<QByteArray, QByteArray>>;

namespace {

// The rule as stated, one full scan per value: the reference the filter must agree with.
Lines referenceLines(const Lines &values) {
    // Only kept lines are searched. A dropped value needs no entry of its own, because its text
    // already lies inside a kept line, and so does each part of it.
    Lines lines;
    for (const QByteArray &value : values) {
        bool duplicate = false;
        // Every byte array contains the empty one, so without this test an empty value would be
        // dropped as soon as one line had been kept.
        if (!value.isEmpty()) {
            const QByteArray lowered = value.toLower();
            for (const QByteArray &line : lines)
                duplicate = duplicate || line.toLower().contains(lowered);
        }
        if (!duplicate)
            lines.append(value);
    }
    return lines;
}

// Results depend on the order of the calls, since each answer from take() rests on the values
// given before. A new filter per call keeps data rows independent.
Lines filtered(const Lines &values) {
    DuplicateFilter filter;
    Lines lines;
    for (const QByteArray &value : values) {
        if (filter.take(value))
            lines.append(value);
    }
    return lines;
}

} // namespace

class PageListsTest final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void duplicates_data() {
        QTest::addColumn<Lines>("values");
        QTest::addColumn<Lines>("lines");
        QTest::newRow("same value") << Lines{"a.htm", "b.htm", "a.htm"} << Lines{"a.htm", "b.htm"};
        QTest::newRow("other letter case")
            << Lines{"http://X.org/Page", "HTTP://x.ORG/page"} << Lines{"http://X.org/Page"};
        QTest::newRow("contained in an earlier line")
            << Lines{"http://x.org/page.htm", "x.org/page", "PAGE"}
            << Lines{"http://x.org/page.htm"};
        // The rule works in one direction: a longer value is kept although an earlier line lies
        // inside it, and that earlier line is not removed.
        QTest::newRow("containing an earlier line") << Lines{"x.org/page", "http://x.org/page.htm"}
                                                    << Lines{"x.org/page", "http://x.org/page.htm"};
        QTest::newRow("empty values always taken") << Lines{"", "a", "", "a"} << Lines{"", "a", ""};
        // "bc" and "b\nc" would be found if "ab" and "cd" were searched as one text, joined
        // directly or by a line break. Both must be kept.
        QTest::newRow("no match across lines")
            << Lines{"ab", "cd", "bc", "b\nc"} << Lines{"ab", "cd", "bc", "b\nc"};
        // The first two values differ only in a UTF-8 letter outside ASCII, so both stay. The
        // third differs from the first only in ASCII case and is dropped.
        QTest::newRow("only ASCII letters fold")
            << Lines{"\xC3\x84rger", "\xC3\xA4rger", "\xC3\x84RGER"}
            << Lines{"\xC3\x84rger", "\xC3\xA4rger"};
        // The explicit lengths are needed because a plain C string would end at the zero byte.
        QTest::newRow("bytes of any value")
            << Lines{QByteArray("a\0b", 3), QByteArray("\0", 1), "\xff\xfe", "\xfe"}
            << Lines{QByteArray("a\0b", 3), "\xff\xfe"};
    }
    void duplicates() {
        QFETCH(Lines, values);
        QFETCH(Lines, lines);
        QCOMPARE(referenceLines(values), lines);
        QCOMPARE(filtered(values), lines);
    }

    // Random values against the scanning rule, shaped so that each way of deciding is taken: the
    // bit table alone (distinct long values), the text search (a few cut values) and the automaton
    // (many short or cut values over few letters, with its clones).
    void agreesWithScanningRule_data() {
        QTest::addColumn<QByteArray>("alphabet");
        QTest::addColumn<int>("minLength");
        QTest::addColumn<int>("maxLength");
        // A value of 3 cuts at indexes 2, 5, 8 and so on; 40 gives seven cuts in 300 values. Zero
        // turns cutting off and must be tested before the modulo.
        QTest::addColumn<int>("cutEvery");
        QTest::addColumn<bool>("automaton");
        const QByteArray many("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123456789/.:-");
        QTest::newRow("short, few letters") << QByteArray("abAB/") << 0 << 9 << 3 << true;
        QTest::newRow("long, few letters") << QByteArray("aAb") << 15 << 40 << 3 << true;
        QTest::newRow("long, distinct") << many << 8 << 70 << 0 << false;
        QTest::newRow("long, some cut") << many << 8 << 70 << 40 << false;
    }
    void agreesWithScanningRule() {
        QFETCH(QByteArray, alphabet);
        QFETCH(int, minLength);
        QFETCH(int, maxLength);
        QFETCH(int, cutEvery);
        QFETCH(bool, automaton);
        // The fixed seed makes a failing round repeatable. The generator lives outside the loop,
        // so the rounds get different values.
        QRandomGenerator rng(20261217);
        for (int round = 0; round < 20; ++round) {
            Lines values;
            for (int i = 0; i < 300; ++i) {
                // Some values are cut from an earlier one (no shorter than the others), so that
                // substrings occur.
                if (cutEvery && i % cutEvery == cutEvery - 1 && !values.isEmpty()) {
                    const QByteArray &from = values.at(int(rng.bounded(values.size())));
                    // With a minimum of 15 and a source of 20 bytes, the length falls in 15 to 20.
                    // A length of 18 then leaves starts 0 to 2. The added ones are needed because
                    // bounded() excludes its upper limit.
                    const int shortest = qMin(minLength, int(from.size()));
                    const int len = shortest + int(rng.bounded(int(from.size()) - shortest + 1));
                    values.append(from.mid(int(rng.bounded(int(from.size()) - len + 1)), len));
                    continue;
                }
                QByteArray v;
                const int len = minLength + int(rng.bounded(maxLength - minLength + 1));
                for (int k = 0; k < len; ++k)
                    v.append(alphabet.at(int(rng.bounded(alphabet.size()))));
                values.append(v);
            }
            // Used directly instead of through filtered(), because the filter must still exist
            // when it is asked below whether it uses the automaton.
            DuplicateFilter filter;
            Lines lines;
            for (const QByteArray &value : values) {
                if (filter.take(value))
                    lines.append(value);
            }
            QCOMPARE(lines, referenceLines(values));
            if (round == 0)
                QCOMPARE(filter.usesAutomaton(), automaton);
        }
    }

    void build() {
        PageSnapshot s;
        s.anchorHrefs = {"http://a.org/",
                         "mailto:x@y.org",
                         "http://A.org/",
                         "MAILTO:x@y.org",
                         "http://b.org/?to=mailto:z@y.org",
                         "",
                         "mailto:x@y.org",
                         "http://c.org/mailto",
                         "http://d.org/mail:to"};
        s.images = {{"i.png", "first"}, {"I.PNG", "second"}, {"", "none"}, {"j.png", ""}};
        s.metas = {{"", "text/html"}, {"a\"b", "<c>"}};
        s.linkHrefs = {"s.css", "S.CSS", "print.css"};
        const PageLists lists = PageLists::build(s);
        // The extra parentheses keep the macro from splitting the braced list at its commas.
        QCOMPARE(lists.hyperlinks,
                 (Lines{"http://a.org/", "mailto:x@y.org", "http://b.org/?to=mailto:z@y.org", "",
                        "http://c.org/mailto", "http://d.org/mail:to"}));
        // Unlike the hyperlinks, this list keeps repeats. An address counts if "mailto:" occurs
        // anywhere in it, in either case; "mailto" without the colon does not.
        QCOMPARE(lists.emailLinks, (Lines{"mailto:x@y.org", "MAILTO:x@y.org",
                                          "http://b.org/?to=mailto:z@y.org", "mailto:x@y.org"}));
        QCOMPARE(lists.images, (Lines{"i.png", "", "j.png"}));
        // "I.PNG" repeats "i.png", so its whole pair goes, including the different text "second".
        // An empty source or text does not remove a pair.
        QCOMPARE(lists.imageTable, (Pairs{{"i.png", "first"}, {"", "none"}, {"j.png", ""}}));
        QCOMPARE(lists.imageAlts(), (Lines{"first", "none", ""}));
        // Names and contents appear unchanged between the quotes, so escaping them would alter
        // this result.
        QCOMPARE(lists.metas, (Lines{"<META name=\"\" content=\"text/html\">",
                                     "<META name=\"a\"b\" content=\"<c>\">"}));
        QCOMPARE(lists.links, (Lines{"s.css", "print.css"}));
    }

    void snapshotJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        // Escapes as the engine writes them: quotes, backslashes, breaks, a surrogate pair and a
        // lone surrogate.
        QTest::newRow("complete")
            << QByteArray("{\"a\":[\"x\",\"\\u00e9\\\"\\\\\\n\",\"\\ud83d\\ude00\",\"\\udc00\"],"
                          "\"img\":[\"s\",\"t\"],\"meta\":[],\"link\":[]}")
            << true;
        QTest::newRow("spaces")
            << QByteArray(" { \"a\" : [ \"x\" , \"\\u00e9\\\"\\\\\\n\" , \"\\ud83d\\ude00\" , "
                          "\"\\udc00\" ] , \"img\" : [ \"s\" , \"t\" ] , \"meta\" : [ ] , "
                          "\"link\" : [ ] } ")
            << true;
        // The "img" list is flat, with two strings for each pair, so an odd count is rejected.
        QTest::newRow("odd pairs")
            << QByteArray(R"({"a":[],"img":["s"],"meta":[],"link":[]})") << false;
        QTest::newRow("missing list") << QByteArray(R"({"a":[],"img":[],"meta":[]})") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("unterminated") << QByteArray("{\"a\":[\"x") << false;
        QTest::newRow("not a string")
            << QByteArray(R"({"a":[1],"img":[],"meta":[],"link":[]})") << false;
    }
    void snapshotJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        const auto s = PageSnapshot::fromJson(json);
        QCOMPARE(s.has_value(), valid);
        // Both valid rows hold the same data, so one set of expected values serves them. A valid
        // row with other content would need its own columns.
        if (valid) {
            // The surrogate pair becomes one four-byte UTF-8 character, and the lone surrogate
            // becomes the replacement character U+FFFD.
            QCOMPARE(s->anchorHrefs,
                     (Lines{"x", "\xC3\xA9\"\\\n", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"}));
            QCOMPARE(s->images, (Pairs{{"s", "t"}}));
        }
    }
};

// The tests run without an application object. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(PageListsTest)
#include "tst_pagelists.moc"
