#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <optional>

// Which element of the page each run of added lines of a ScriptChanges comparison begins with:
// the run's first element start tag, numbered as the page's own tree numbers the body's
// descendant elements (body.getElementsByTagName('*')), so that the engine can be asked about
// that very element.
//
// The numbering counts the start tags of the body after scripts as the engine writes it out,
// skipping comments, quoted attribute values and the text of elements whose text is written as
// it is (script, style, ...), where a '<' starts no element. A <template>'s contents are written
// out but are no descendants of the body, so their start tags take no number; a start tag inside
// one is no run's element. An element a script put inside a <noscript> is no line of the
// comparison (ScriptChanges::comparable), so the numbers after it are one short: the engine's
// element then differs from the start tag, which is why the caller compares them before it names
// anything.
struct RunElements final {
    struct Element final {
        // Place in ScriptChanges::runs.
        int run = -1;
        // The line of ScriptChanges::lines its start tag begins on.
        int line = -1;
        // Place among the body's descendant elements, in tree order.
        int element = -1;
        // As written out, from '<' to '>'; lines the tag spans are joined by a line break.
        QByteArray startTag;

        bool operator==(const Element &o) const {
            return run == o.run && line == o.line && element == o.element && startTag == o.startTag;
        }
    };

    // A start tag read back: its name as written and its attributes with their values' character
    // references resolved (the few the engine writes: &amp; &quot; &lt; &gt; &nbsp; and numeric).
    struct Tag final {
        QByteArray name;
        QList<QPair<QByteArray, QByteArray>> attributes;

        bool operator==(const Tag &o) const { return name == o.name && attributes == o.attributes; }
    };

    // Per run of `runs` that has an added start tag outside templates, its first one; in run
    // order. `lines` and `runs` are a comparison's (each line led by '+', '-' or ' ').
    static QList<Element> find(const QList<QByteArray> &lines, const QList<int> &runs);
    // Nothing when `tag` is no whole start tag.
    static std::optional<Tag> parseStartTag(QByteArrayView tag);
};
