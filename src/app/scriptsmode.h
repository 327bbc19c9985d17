#pragma once

#include "browser/scriptsummary.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

class ListPage;
class QLabel;
class QTabWidget;
class ScriptMarksMode;
class TextPane;

// What the Scripts view works on: the main window hands these over and keeps them alive.
struct ScriptsPanes final {
    // The view, a page of `tabs` as the lists are.
    ListPage *page = nullptr;
    QTabWidget *tabs = nullptr;
    // The marked lists' pages by list name (PageMarks::markedLists), and the marks, which keep
    // the box of removed values under each.
    QHash<QByteArray, ListPage *> lists;
    ScriptMarksMode *marks = nullptr;
};

// The "Scripts" view: per script, what it made, removed and changed of the page's elements
// (ScriptSummary, worked out beside the window), filled when the script marks are made and emptied
// by Go!. Enter or a double-click on an element's line shows the element's line in its list, or a
// removed element's line in the box of removed values under it; where there is none, the note
// under the view says so. Where there are no marks, the note says why.
class ScriptsMode final : public QObject {
    Q_OBJECT
public:
    ScriptsMode(const ScriptsPanes &panes, QObject *parent);

    // A Go!: the view is emptied.
    void loadStarted();
    // The lists were shown; the marks wait for the scripts-off read.
    void listsShown();
    void marksMade(const ScriptSummary::Marks &marks);
    void marksMissing(const QString &note);
    // The scripts-off read was stopped: no marks come for this page.
    void cancel();

    // Shows where the view's line (0-based) leads; false when it leads nowhere.
    bool activate(int line);

    QLabel *note() const { return m_note; }

Q_SIGNALS:
    // The view was filled from marks.
    void shown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QList<ScriptSummary::Line> &lines);
    void setNote(const QString &text);

    ScriptsPanes m_panes;
    // The view's pane and its viewport, which this filters.
    TextPane *m_pane;
    QObject *m_viewport;
    QLabel *m_note;
    QList<ScriptSummary::Line> m_lines;
    // Between the lists shown and their lines.
    bool m_waiting = false;
    // The lines are made on a worker (half a million records took the window's thread most of a
    // second); a newer page or marks drop an older one's.
    quint64 m_run = 0;
};
