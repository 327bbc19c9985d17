#pragma once

#include "browser/scriptprovenance.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class BrowserPage;

// Asks the engine which script made each of some element records of a page that watches its
// scripts (BrowserPage::Options::watchScripts): the stack the engine kept when it created the
// record's element, as the snapshot script last read them. Each record costs two round trips, so
// only the records a comparison found made are asked, at most ScriptProvenance::maxNamed, with a
// bounded number in flight so the window never serialises thousands of commands in one turn.
// Two reads of one page must not overlap: each starts with DOM.getDocument, after which the engine
// no longer knows the node ids it handed out before.
// The engine sends, with the first element asked under a node, every child of that node: an
// element whose ancestors hold more than maxPathNodes children in all is not asked (a script's
// million links in one box came as one message of a hundred megabytes, read on the window's
// thread); it stays made by script, its script not named.
class NodeCreators final : public QObject {
    Q_OBJECT
public:
    // Per record asked, in ascending order; a record the engine kept no stack for (made by the
    // parser, or gone) is left out, one not asked for its ancestors' children is in with an
    // unknown script. Cut: more records were asked for than are named; unasked: how many were
    // not asked for their ancestors' children.
    using Done =
        std::function<void(const QList<ScriptProvenance::Made> &made, bool cut, qsizetype unasked)>;

    static constexpr int maxPathNodes = 5000;

    // Starts a read; done runs later on this thread, unless the reader was stopped or the context
    // is gone. The reader is a child of the context and deletes itself once done has run.
    // `elements` names the isolated world's array the records index: the snapshot's by default.
    static NodeCreators *read(BrowserPage *page, const QList<int> &records, QObject *context,
                              Done done, const QString &elements = snapshotElements());
    static QString snapshotElements() { return QStringLiteral("__vantorelElements"); }
    void stop();

private:
    NodeCreators(BrowserPage *page, const QList<int> &records, QObject *context, Done done,
                 const QString &elements);
    void start();
    void gotElements(const QList<QString> &objectIds, const QList<bool> &unasked);
    void next();
    void finish();
    // Our handles of the page's elements are let go together at the end: one group per array,
    // so that a read of another array under way keeps its handles.
    QString objectGroup() const;

    static constexpr int inFlight = 64;

    QPointer<BrowserPage> m_page;
    QList<int> m_records;
    QString m_elements;
    bool m_cut = false;
    Done m_done;
    QList<QString> m_objectIds;
    qsizetype m_sent = 0;
    qsizetype m_answered = 0;
    QList<ScriptProvenance::Made> m_made;
    qsizetype m_unasked = 0;
    bool m_stopped = false;
};
