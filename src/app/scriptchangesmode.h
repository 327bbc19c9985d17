#pragma once

#include "browser/runvalues.h"
#include "browser/scriptsummary.h"
#include "text/runelements.h"
#include "ui/dialogservice.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <Qsci/qscistyle.h>
#include <optional>

class BrowserPage;
class ListPage;
class RunCreators;
class QLabel;
class QTabWidget;
class QToolButton;
class ServedPageReader;

// What the script changes view works on: the main window hands these over and keeps them alive.
struct ScriptChangesPanes final {
    // The view: its pane shows the lines, its tab in `tabs` the counts.
    ListPage *page = nullptr;
    QTabWidget *tabs = nullptr;
    // The scripts-off read the script marks start; its document's body is the served side.
    ServedPageReader *reader = nullptr;
};

// The "What scripts changed" view: the body as served (the scripts-off read's body) against the
// body after scripts (the parsed body), as lines marked '+' and '-' on coloured backgrounds with
// the counts in the tab's caption, and the unified diff the File menu saves. The comparison runs
// on a worker thread once both bodies are in, so a large body never holds up the window; a newer
// load drops a comparison still under way.
//
// Each run of added lines is then tied to the script that added it where that is known: the
// engine's record of the stack that created the run's first element (asked of the page the body
// after scripts came from, for at most RunCreators::maxAsked runs), or else a made element of the
// script marks whose address is in the run. A tied run carries the script as a line mark (its
// tooltip and the pane's accessible description) and a note under its line; the lines and the
// saved diff stay as they are.
class ScriptChangesMode final : public QObject {
    Q_OBJECT
public:
    ScriptChangesMode(const ScriptChangesPanes &panes, QObject *parent);

    // A Go!: the view is emptied until both bodies of the new page are in.
    void loadStarted();
    // The lists were shown and the scripts-off read starts again: its body is still to come.
    void listsShown();
    // The parsed body (the body after scripts), read from `page` (when known): the page asked
    // which script made each run's element.
    void bodyCaptured(const QByteArray &body, BrowserPage *page = nullptr);
    // The script marks of the same load: their made records tie runs the engine named no script
    // for. The engine is asked only once the marks are made or missing: its reads of the marks
    // and of the runs must not overlap (NodeCreators).
    void marksMade(const ScriptSummary::Marks &marks);
    void marksMissing();
    // The scripts-off read was stopped: nothing more comes for this page.
    void cancel();

    // A comparison is shown.
    bool hasChanges() const { return m_shown; }
    bool isComparing() const { return m_comparing; }
    // The shown comparison as a unified diff; no bytes when the bodies are alike.
    QByteArray unifiedDiff() const;
    FileDialogSettings &saveDialog() { return m_saveDialog; }
    // Puts the caret on the next (previous) run of changed lines after (before) the caret's line,
    // going round at the end; false when there is none.
    bool nextChange(bool backwards);

    QLabel *note() const { return m_note; }
    QToolButton *nextButton() const { return m_next; }
    QToolButton *previousButton() const { return m_previous; }
    // The line mark kind of a run tied to its script.
    int scriptKind() const { return m_scriptKind; }
    // Per view line of a tied run, what its mark says ("added by app.js line 12").
    const QHash<int, QString> &ties() const { return m_ties; }

Q_SIGNALS:
    // A comparison has been shown.
    void shown();
    // The runs have been tied to the scripts known for them (none, perhaps).
    void tied();

private:
    void servedBody(const std::optional<QByteArray> &body);
    void compareIfReady();
    void clear(const QString &note);
    void setNote(const QString &text);
    void askEngine();
    void tieByValue();
    // Ties the runs not tied yet; `form` takes the script and the record's address.
    void tieRuns(const QHash<int, RunValues::Tie> &ties, const ElementRecords &records,
                 const QString &form, QList<bool> &tiedRuns);
    void tie(int line, const QString &text);
    void showTies();

    ScriptChangesPanes m_panes;
    QLabel *m_note;
    QToolButton *m_next;
    QToolButton *m_previous;
    int m_addedKind;
    int m_removedKind;
    FileDialogSettings m_saveDialog;
    // Counts loads and reads; a served body of an older one is dropped.
    quint64 m_generation = 0;
    // Counts comparisons started and dropped; the result of an older one is dropped.
    quint64 m_comparison = 0;
    std::optional<QByteArray> m_served;
    std::optional<QByteArray> m_scripted;
    bool m_comparing = false;
    bool m_shown = false;
    QList<int> m_runs;
    int m_scriptKind;
    // The notes under tied runs.
    QsciStyle m_noteStyle;
    QPointer<BrowserPage> m_page;
    QPointer<RunCreators> m_creators;
    // What the comparison found for the ties: each run's first element, the attribute values on
    // the runs' added and removed lines; and the marks, whose records tie runs by those values.
    QList<RunElements::Element> m_elements;
    QHash<QByteArray, RunValues::Place> m_added;
    QHash<QByteArray, RunValues::Place> m_removed;
    std::optional<ScriptSummary::Marks> m_marks;
    // The marks of the load are made or missing; the engine was asked about the runs shown; its
    // answer is in (or was never to come), so the fallback may tie the rest.
    bool m_marksSettled = false;
    bool m_asked = false;
    bool m_engineDone = false;
    QHash<int, QString> m_ties;
    // Runs (places in m_runs) tied by what they add, and by what they remove.
    QList<bool> m_tiedRuns;
    QList<bool> m_removalTiedRuns;
};
