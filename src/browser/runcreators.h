#pragma once

#include "browser/scriptprovenance.h"
#include "text/runelements.h"

#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <functional>

class BrowserPage;
class NodeCreators;

// Asks the engine which script made the element each run of added lines begins with, on the page
// whose body after scripts was compared (its watch of scripts keeps the creation stacks). The
// page may have changed since its body was read: an element whose start tag no longer reads as in
// that body is not asked about, so a script is never named for another element.
class RunCreators final : public QObject {
    Q_OBJECT
public:
    // Per element asked (its place in `elements`), the script that made it, ascending; elements
    // the parser made, gone, or changed are left out.
    using Done = std::function<void(const QList<QPair<int, ScriptSource>> &named)>;

    // At most this many elements are asked about (each costs two round trips).
    static constexpr int maxAsked = 500;

    // Starts a read of the first maxAsked elements; done runs later on this thread, unless the
    // reader was stopped or the context is gone. The reader is a child of the context and deletes
    // itself once done has run.
    static RunCreators *read(BrowserPage *page, const QList<RunElements::Element> &elements,
                             QObject *context, Done done);
    void stop();

    // Whether the engine's [name, [[attribute, value], ...]] of an element is the start tag.
    static bool sameTag(const RunElements::Tag &tag, const QJsonValue &element);

private:
    RunCreators(BrowserPage *page, const QList<RunElements::Element> &elements, QObject *context,
                Done done);
    void start();
    void described(const QJsonValue &elements);
    void finish(const QList<QPair<int, ScriptSource>> &named);

    QPointer<BrowserPage> m_page;
    QList<RunElements::Element> m_elements;
    Done m_done;
    QPointer<NodeCreators> m_creators;
    bool m_stopped = false;
};
