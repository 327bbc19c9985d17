#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The scripts the program runs in a page's isolated world: one place, so each is written once and
// read as the page sees it.
namespace PageScripts {

// The body element's markup as the engine writes it out, or null without a body.
QString bodyMarkup();
// Hides the whole document before its parser starts, so the engine lays nothing out; run at the
// creation of every document of a page that only reads elements.
QString noLayout();
// Scrolls the first visible element whose address (a link's target, an image's or a linked
// file's source) is `address` into view and selects it; true when one was found. The address
// goes in as JSON, never as script text.
QString revealAddress(const QString &address);

// The element records and lists of a document in one pass (read by PageSnapshot::fromJson): at
// most maxRecords records, free texts cut at maxText UTF-16 units, and, when asked, whether the
// document shows signs of scripts.
// Where a page has the watch of watchScripts, the records' changed attributes and the removed
// record elements come too, at most maxWatch of each.
QString snapshot(qsizetype maxRecords, qsizetype maxText, bool lookForScripts, qsizetype maxWatch);
// Watches, from the creation of a document, which attributes of its elements scripts change and
// which elements they take out (read by the snapshot script), at most maxEntries of each.
QString watchScripts(qsizetype maxEntries);
// axe-core's run of the given rules over the document, settling with its findings as JSON text
// (read by AxeRun::fromJson); axe itself must have been run in the same world before. A document
// of more than maxElements elements settles at once with an error that says so.
QString axeRun(const QList<QByteArray> &rules, qsizetype maxElements);
// The body's descendant elements at the given places of its tree order (`indexes` as JSON), kept
// in the world's global `keep` for NodeCreators: per place, null when the body has fewer
// elements, or [name as written out, [[attribute, value], ...]].
QString bodyElements(const QString &indexes, const QString &keep);
// The address of the link under a point of the viewport and the pointer the engine would show.
QString hoverAt(double x, double y);

} // namespace PageScripts
