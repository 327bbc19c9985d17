#pragma once

#include "browser/pagesnapshot.h"

#include <QByteArray>
#include <QList>

// The five element lists and the image table, built from a document's snapshot.
struct PageLists final {
    QList<QByteArray> hyperlinks; // hrefs that pass the duplicate test
    QList<QByteArray> emailLinks; // every href holding "mailto:" in any case, repeats kept
    QList<QByteArray> images;     // srcs that pass the duplicate test
    // One row per image line, same order: the source and its alternative text.
    QList<QPair<QByteArray, QByteArray>> imageTable;
    // Whether each image line's element has an alt attribute, same order; true where the
    // snapshot did not say.
    QList<bool> imageHasAlt;
    QList<QByteArray> metas; // <META name="..." content="..."> per element, values as they are
    QList<QByteArray> links; // LINK hrefs that pass the duplicate test

    static PageLists build(const PageSnapshot &snapshot);

    // The line of the META list for one element.
    static QByteArray metaLine(const QByteArray &name, const QByteArray &content);
    // Whether the href holds "mailto:" anywhere, letters in any case.
    static bool isMailLink(const QByteArray &href);
    // The alternative texts of the image table, in line order.
    QList<QByteArray> imageAlts() const;
};
