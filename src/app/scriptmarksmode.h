#pragma once

#include "browser/alttriage.h"
#include "browser/browserpage.h"
#include "browser/elementrecord.h"
#include "browser/pagemarks.h"
#include "browser/scriptsummary.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

class AxeRun;
class BrowserPage;
class FindingsBox;
class ListPage;
class NodeCreators;
class QLabel;
class QPlainTextEdit;
class QToolButton;
class ServedPageReader;
class SummaryLine;
class TextPane;

// What the script and alt-text marks work on: the main window hands these over and keeps them
// alive. Each page receives the boxes under its pane and the legend on its toolbar.
struct ScriptMarksPanes final {
    ListPage *hyperlinks = nullptr;
    ListPage *images = nullptr;
    ListPage *linkedFiles = nullptr;
    ListPage *metas = nullptr;
    // The browser's area, whose rectangle the scripts-off read is laid out in.
    QWidget *previewArea = nullptr;
};

// Marks in the margins of the hyperlink, image, linked-file and META lists: lines made by the
// page's scripts (the element records against those of a second read of the same document with
// scripts off, started once the lists are shown), the values scripts removed (in a dimmed box
// under each list), and the images whose alternative text needs work (counted above the image
// list's toolbar). The lists' text never changes. A read that fails, a page without script and a
// document the server sends differently each time leave a one-line note under the lists and no
// script marks.
class ScriptMarksMode final : public QObject {
    Q_OBJECT
public:
    ScriptMarksMode(const ScriptMarksPanes &panes, QObject *parent);

    // The lists have been filled from the document at this address.
    // The lists have been filled from the document at this address, whose element records the
    // browser's page read; axe's image rules run on that page next.
    // The provenance is what the page's watch saw of its scripts.
    void listsShown(const QString &address, const ElementRecords &records,
                    const ScriptProvenance &provenance, BrowserPage *page);
    // A Go!: stops the read and drops the marks of the lists about to change.
    void loadStarted();
    // Stops the read; the marks shown stay.
    void cancel();

    // The scripts-off read, the engine's naming of the scripts that made what it left over, or
    // the marks being worked out.
    bool isReading() const;
    bool isTriaging() const;
    ServedPageReader *reader() const { return m_reader; }
    // Its counts open the alt findings, one row per finding with its element, under the list.
    SummaryLine *altSummary() const { return m_altSummary; }
    FindingsBox *altFindings() const { return m_altFindings; }
    // The box of removed values under a list (hidden when there are none), the note line.
    QPlainTextEdit *removedBox(TextPane *pane) const { return m_removed.value(pane); }
    QLabel *note(TextPane *pane) const { return m_notes.value(pane); }

    // The legend: one line per mark, its symbol's look and its meaning.
    static QString legendText();
    // The same lines, each mark's beginning with the mark drawn as the margin draws it.
    static QWidget *legendWidget(QWidget *parent);

Q_SIGNALS:
    // The script marks of the lists shown have been made from these.
    void marksMade(const ScriptSummary::Marks &marks);
    // The lists shown get no script marks, for the reason the note says.
    void marksMissing(const QString &note);

private:
    void served(const PageSnapshot &snapshot, bool sameOnReload);
    void triaged(const AltTriage::AxeResult &axe);
    void failed(const QString &reason);
    void setNote(const QString &text);
    void clearScriptMarks();
    void compared(const PageMarks::RecordComparison &comparison);
    void showScriptMarks();

    ScriptMarksPanes m_panes;
    ServedPageReader *m_reader;
    AxeRun *m_axe;
    SummaryLine *m_altSummary;
    FindingsBox *m_altFindings;
    QHash<TextPane *, QPlainTextEdit *> m_removed;
    QHash<TextPane *, QLabel *> m_notes;
    // Per pane, the kind of "made by script"; the image pane's alt kinds (fail, review, advice).
    QHash<TextPane *, int> m_scriptKind;
    QList<int> m_altKinds;
    // The records of the lists shown, their document, what the page's scripts did to them, and
    // the comparison with the scripts-off read once it came.
    ElementRecords m_records;
    QString m_document;
    ScriptProvenance m_provenance;
    PageMarks::RecordComparison m_comparison;
    PageSnapshot m_served;
    QPointer<BrowserPage> m_page;
    QPointer<NodeCreators> m_creators;
    // The triage of an axe result runs on a worker (half a million records took the window's
    // thread a quarter of a second); a newer page or result drops an older one's.
    quint64 m_triage = 0;
    bool m_applyingTriage = false;
    // The comparison and the marks are worked out on a worker (half a million records made by
    // script held the window's thread for seconds); a newer page drops an older one's.
    quint64 m_marking = 0;
    bool m_working = false;
    // Each marked list's page, with the list it shows.
    QList<std::pair<ListPage *, const PageMarks::MarkedList *>> m_pages;
};
