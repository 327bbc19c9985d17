#pragma once

#include "browser/elementrecord.h"
#include "http/linkreport.h"
#include "http/linkresult.h"
#include "ui/dialogservice.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>

class AddressBox;
class FindingsBox;
class LinkChecker;
class ListPage;
class QAction;
class QLabel;
class QSpinBox;
class QToolButton;
class StatusOverlay;
class SummaryLine;
class TextPane;

// What the link check works on: the main window hands these over and keeps them alive.
struct LinkCheckPanes final {
    AddressBox *address = nullptr;
    StatusOverlay *overlay = nullptr;
    // The hyperlink page's toolbar receives the Check Links button and the marks' legend.
    ListPage *hyperlinks = nullptr;
    ListPage *images = nullptr;
    ListPage *linkedFiles = nullptr;
    // Command > Check Links.
    QAction *checkAction = nullptr;
    // Command > Next Broken Link and Previous Broken Link: enabled while a list has a broken line.
    QAction *nextBrokenAction = nullptr;
    QAction *previousBrokenAction = nullptr;

    // The three list panes, hyperlinks first.
    QList<TextPane *> panes() const;
};

// The link check of browser mode: checks every address the page's elements point at (the element
// records, not the lists, whose duplicate rule drops addresses), marks each line of the
// hyperlink, image and linked-file lists with its address's verdict as it arrives and shows the
// progress in the status overlay. Check Links is enabled when a list has lines and neither a check
// nor a load runs.
class LinkCheckMode final : public QObject {
    Q_OBJECT
public:
    LinkCheckMode(const LinkCheckPanes &panes, QObject *parent);

    LinkChecker *checker() const { return m_checker; }
    QToolButton *checkButton() const { return m_checkButton; }
    QToolButton *legendButton() const { return m_legendButton; }
    // Each request's time limit, in seconds, set on the checker as it changes; a check keeps the
    // value it started with.
    QSpinBox *timeLimit() const { return m_timeLimit; }
    // Asks only before overwriting, as the program's other files of its own do; each save
    // proposes HOST-link-check.tsv after the checked page's host.
    FileDialogSettings &reportDialog();

    void start();
    // Stops a running check at once, keeping its marks (a Go! in HTTP mode).
    void stopCheck();
    // Stops a running check at once, keeping its marks; also ends a load (the browser's Cancel).
    void cancel();
    // A Go!: stops a running check; the lists are about to change. The report ends with it.
    void loadStarted();
    // The lists have been refilled from the document at `page`, whose elements are `records`.
    void loadEnded(const QByteArray &page, const ElementRecords &records);

    bool isRunning() const;
    // A check has run on the lists as they are now.
    bool hasReport() const { return m_hasReport; }
    QByteArray report() const;

    // One line per mark, as the legend button's tooltip shows it.
    static QString legendText();

    // The line above each list after a check: what it found, or how far it came before Cancel.
    // Its counts, and the filter at its end, open the list's verdicts under the list.
    SummaryLine *summary(int list) const { return m_summaries.value(list); }
    // The verdicts of a list's addresses, one row each with the line that shows it.
    FindingsBox *verdicts(int list) const { return m_verdicts.value(list); }
    // Moves the caret of `pane` (one of the three lists) to its next broken line after the caret
    // (before it, backwards), round the end; false when the list has none.
    bool nextBroken(TextPane *pane, bool backwards);
    // A line of the three lists has a broken verdict.
    bool hasBrokenLine() const { return m_brokenLine; }

private:
    QList<AddressUse> uses() const;
    void showResult(const LinkResult &result);
    void showProgress(int done, int total);
    void stop();
    void finished();
    void updateEnabled();
    void setSummary(const QString &text);
    void showVerdicts();
    LinkVerdict verdictOf(TextPane *pane, int line, bool *checked) const;

    LinkCheckPanes m_panes;
    LinkChecker *m_checker;
    QToolButton *m_checkButton;
    QToolButton *m_legendButton;
    QSpinBox *m_timeLimit;
    FileDialogSettings m_reportDialog;
    bool m_loading = false;
    bool m_hasReport = false;
    bool m_brokenLine = false;
    // Per pane, the mark kind of each verdict (indexed by LinkVerdict).
    QHash<TextPane *, QList<int>> m_kinds;
    // Where each address stands: pane and line.
    QHash<QByteArray, QList<QPair<TextPane *, int>>> m_lines;
    QList<SummaryLine *> m_summaries;
    QList<FindingsBox *> m_verdicts;
    QByteArray m_page;
    ElementRecords m_records;
    QDateTime m_started;
    int m_timeLimitMs = 0; // the report's check's
};
