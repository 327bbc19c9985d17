/*
 * Turns a page snapshot into lists of addresses, image rows and META lines. build goes through the
 * anchors, images, metas and link elements in turn and keeps their order. Addresses the duplicate
 * filter refuses stay out of hyperlinks, images and links, while metas and mail links keep
 * repeats. An image's line, table row and alt flag are appended together, so one index serves all
 * three.
 */
#include "browser/pagelists.h"

#include "text/asciicase.h"
#include "text/duplicatefilter.h"

#include <cstring>

namespace {

qsizetype totalSize(const QList<QByteArray> &values) {
    qsizetype n = 0;
    for (const QByteArray &v : values)
        n += v.size();
    return n;
}

// Counts the first halves only, since build tests images for duplicates by source and not by
// alternative text.
qsizetype totalSize(const QList<QPair<QByteArray, QByteArray>> &pairs) {
    qsizetype n = 0;
    for (const auto &p : pairs)
        n += p.first.size();
    return n;
}

} // namespace

QByteArray PageLists::metaLine(const QByteArray &name, const QByteArray &content) {
    QByteArray line;
    line.reserve(name.size() + content.size() + 24);
    line.append("<META name=\"").append(name).append("\" content=\"").append(content).append("\">");
    return line;
}

bool PageLists::isMailLink(const QByteArray &href) {
    // Each ':' is tested for the six letters before it, so no lowered copy is made.
    static constexpr char word[] = "mailto";
    const char *data = href.constData();
    const auto size = static_cast<size_t>(href.size());
    for (const char *colon = static_cast<const char *>(std::memchr(data, ':', size)); colon;
         colon = static_cast<const char *>(
             std::memchr(colon + 1, ':', size - static_cast<size_t>(colon + 1 - data)))) {
        // A colon nearer the start has no room for the word, and looking back would leave the
        // buffer. In "x:mailto:a" the colon at 1 is passed over and the one at 8 matches.
        if (colon - data < 6)
            continue;
        bool match = true;
        for (int i = 0; i < 6 && match; ++i) {
            match = AsciiCase::lowerByte(colon[i - 6]) == word[i];
        }
        if (match)
            return true;
    }
    return false;
}

QList<QByteArray> PageLists::imageAlts() const {
    QList<QByteArray> alts;
    alts.reserve(imageTable.size());
    for (const auto &row : imageTable)
        alts.append(row.second);
    return alts;
}

PageLists PageLists::build(const PageSnapshot &snapshot) {
    PageLists lists;
    {
        // Each list has a filter of its own, so an address met in an anchor does not keep it out
        // of the images or links.
        DuplicateFilter filter(totalSize(snapshot.anchorHrefs));
        for (const QByteArray &href : snapshot.anchorHrefs) {
            if (filter.take(href))
                lists.hyperlinks.append(href);
            if (isMailLink(href))
                lists.emailLinks.append(href);
        }
    }
    {
        DuplicateFilter filter(totalSize(snapshot.images));
        for (qsizetype i = 0; i < snapshot.images.size(); ++i) {
            const auto &image = snapshot.images.at(i);
            // A row takes its alternative text and flag from the element that passes; those of a
            // refused repeat are dropped with it.
            if (filter.take(image.first)) {
                lists.images.append(image.first);
                lists.imageTable.append(image);
                lists.imageHasAlt.append(
                    i < snapshot.imageHasAlt.size() ? snapshot.imageHasAlt.at(i) : true);
            }
        }
    }
    lists.metas.reserve(snapshot.metas.size());
    for (const auto &meta : snapshot.metas)
        lists.metas.append(metaLine(meta.first, meta.second));
    {
        DuplicateFilter filter(totalSize(snapshot.linkHrefs));
        for (const QByteArray &href : snapshot.linkHrefs) {
            if (filter.take(href))
                lists.links.append(href);
        }
    }
    return lists;
}
