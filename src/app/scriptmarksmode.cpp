/*
 * Puts margin marks on the lists from two separate asynchronous jobs. listsShown starts both: the
 * axe run, whose result triaged turns into marks and findings, and the scripts-off read, which
 * goes on through served, compared and showScriptMarks. The heavy steps run through QtConcurrent
 * on captured copies, and their results return to this object's thread in a continuation that
 * touches the widgets. The counters m_triage and m_marking are raised whenever a step starts or is
 * dropped, so a continuation holding an older number returns without effect. Code that drops a
 * step must also reset its busy flag, because the dropped continuation no longer does.
 */
#include "app/scriptmarksmode.h"

#include "app/listpage.h"
#include "browser/altfindings.h"
#include "browser/axerun.h"
#include "browser/imagesbehind.h"
#include "browser/nodecreators.h"
#include "browser/pagemarks.h"
#include "browser/servedpagereader.h"
#include "ui/errorhandler.h"
#include "ui/findingsbox.h"
#include "ui/markicon.h"
#include "ui/releaseaside.h"
#include "ui/summaryline.h"
#include "ui/textpane.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidgetAction>
#include <QtConcurrent/QtConcurrentRun>

using ErrorHandler::guarded;

namespace {

// The link check keeps column 0; a line can carry a mark of each feature side by side.
constexpr int scriptColumn = 1;
constexpr int altColumn = 2;
// The heading and three values.
constexpr int removedBoxHeight = 66;

// How one mark looks. The constructor defines the pane's marker from it and the legend draws and
// words the same mark from it, so the margin and the legend agree.
struct MarkStyle final {
    QsciScintilla::MarkerSymbol symbol;
    QColor color;
    const char *look;
};

const MarkStyle scriptStyle{QsciScintilla::ThreeRightArrows, QColor(190, 130, 255),
                            "violet arrows"};
// A failure of axe's rules, a result axe left for review, our own advice.
const MarkStyle altStyles[] = {
    {QsciScintilla::CircledMinus, QColor(255, 60, 60), "red circled minus"},
    {QsciScintilla::BoxedMinus, QColor(170, 170, 170), "grey boxed minus"},
    {QsciScintilla::DownTriangle, QColor(255, 220, 0), "yellow triangle"},
};
// Goes by the same index as altStyles: legendText reads both with one counter that stops at three,
// so a new kind needs an entry in both and a higher bound there.
const char *const altMeanings[] = {"fails an axe image rule", "left for review by axe",
                                   "advice: alt looks like a file name or placeholder"};

// What an axe result puts on the image list: its summary, and per line and alt kind (fail,
// review, advice) the tooltip of the mark.
struct AltMarks final {
    SummaryParts summary;
    QList<FindingRow> findings;
    qsizetype findingCount = 0;
    // The kind is a place in altStyles (0 fail, 1 review, 2 advice), not the number defineMark
    // returned; triaged translates it through m_altKinds.
    struct Mark final {
        int line;
        int kind;
        QString tip;
    };
    QList<Mark> marks;
};

// Runs on a worker, so it takes plain values and touches no widget. `lines` is the image list,
// whose lines get the marks; `lists` also holds the hyperlinks, so that the findings rows can be
// tied to lines of either.
AltMarks altMarks(const ElementRecords &records, const AltTriage::AxeResult &axe,
                  const QList<QByteArray> &lines, const QList<AltFindings::List> &lists) {
    const QList<AltTriage::Finding> findings = AltTriage::triage(records, axe);
    AltMarks out;
    out.summary = AltTriage::summaryParts(records, findings, axe);
    out.findings = AltFindings::rows(records, findings, lists, &out.findingCount);
    // Each IMG element behind a line speaks in the line's tooltip.
    const ImagesBehind behind(records);
    // Fills up to three tooltips per line, one per kind, so a line showing several images gathers
    // their messages.
    for (int line = 0; line < lines.size(); ++line) {
        const QList<qsizetype> elements = behind.of(lines.at(line));
        QStringList tips[3];
        for (qsizetype n = 0; n < elements.size(); ++n) {
            // The numbers ImagesBehind gives are used directly as places in `findings`, which
            // holds only while both are built from the same records.
            const AltTriage::Finding &f = findings.at(elements.at(n));
            // Numbered only where several images share the line: the second of three begins "image
            // 2 of 3: ", a lone image has no prefix.
            const QString which =
                elements.size() > 1
                    ? QStringLiteral("image %1 of %2: ").arg(n + 1).arg(elements.size())
                    : QString();
            if (f.state == AltTriage::Finding::State::Fail)
                tips[0].append(which + AltTriage::text(f) + QStringLiteral(" (") + f.help +
                               QLatin1Char(')'));
            else if (f.state == AltTriage::Finding::State::Review)
                tips[1].append(which + AltTriage::text(f) + QStringLiteral(" (") + f.help +
                               QLatin1Char(')'));
            // Tested apart from the state, so one image can fail a rule and get advice too; the
            // line then carries two marks.
            if (f.advice)
                tips[2].append(which + AltTriage::adviceText());
        }
        // At most one mark per kind and line, its messages one below the other. A line without
        // messages gets no mark.
        for (int k = 0; k < 3; ++k) {
            if (!tips[k].isEmpty())
                out.marks.append({line, k, tips[k].join(QLatin1Char('\n'))});
        }
    }
    return out;
}

// A list carries at most this many script marks: a page of half a million elements made by script
// would otherwise keep a tooltip per line.
constexpr int maxLineMarks = 20000;

// What the script marks put on the lists: per marked list, the tooltips of its first
// maxLineMarks marked lines, how many lines are marked, and its box of removed values.
struct ScriptMarks final {
    // Handed back because confirm may change the worker's copy; showScriptMarks stores it in place
    // of its own.
    PageMarks::RecordComparison comparison;
    struct List final {
        QList<QPair<int, QString>> marks;
        // Goes on counting past maxLineMarks, so it can exceed marks.size(); that difference is
        // what brings up the note about the first marked lines.
        qsizetype marked = 0;
        QString removed;
    };
    QList<List> lists;
};

using MarkedLines = QList<std::pair<const PageMarks::MarkedList *, QList<QByteArray>>>;

// Runs on a worker. The comparison comes by value since it is confirmed here and then moved into
// the result, leaving the caller's own untouched until the result is accepted.
ScriptMarks scriptMarks(PageMarks::RecordComparison comparison, const ScriptProvenance &provenance,
                        const PageSnapshot &served, const ElementRecords &records,
                        const MarkedLines &lists) {
    // Comes first, so the removers, the tooltips and the removed values below are all worked out
    // from the comparison as confirm leaves it.
    PageMarks::confirm(comparison, provenance, served);
    const QList<ScriptSource> removers = provenance.removers(served.records, comparison.removed);
    ScriptMarks out;
    // One result is appended per list, even an empty one: showScriptMarks matches results to
    // m_pages by place.
    for (const auto &[list, lines] : lists) {
        ScriptMarks::List marks;
        const QStringList tips = PageMarks::lineTips(*list, lines, records, comparison, provenance);
        for (int i = 0; i < tips.size(); ++i) {
            // The count rises only for lines with a tooltip, and is compared before it rises. With
            // 20005 such lines the first 20000 are kept and `marked` ends at 20005.
            if (!tips.at(i).isEmpty() && marks.marked++ < maxLineMarks)
                marks.marks.append({i, tips.at(i)});
        }
        QStringList text;
        // `removed` and `removers` both go by the served record's place. A place beyond the end of
        // `removed` counts as not removed, and a record whose kind this list doesn't show is
        // passed over.
        for (qsizetype i = 0; i < served.records.size(); ++i) {
            if (!comparison.removed.value(i, false) ||
                !list->removedKinds.contains(served.records.at(i).kind))
                continue;
            QString line = QString::fromUtf8(served.records.at(i).value);
            if (removers.at(i).isKnown())
                line += QStringLiteral("  (by %1)").arg(removers.at(i).shortText());
            text.append(line);
        }
        // The heading's number is taken before the heading itself is added, so three values read
        // "(3)" above three lines. Without values the text stays empty, which tells
        // showScriptMarks to leave the box hidden.
        if (!text.isEmpty()) {
            text.prepend(QStringLiteral("Removed by script (%1):").arg(text.size()));
            marks.removed = text.join(QLatin1Char('\n'));
        }
        out.lists.append(std::move(marks));
    }
    // Moved only after the loop, which reads the comparison for every list.
    out.comparison = std::move(comparison);
    return out;
}

} // namespace

// Builds the boxes, notes, legends and marker kinds once; later loads only fill, clear, show or
// hide them. The order of m_pages set here is also the order of the worker's results.
ScriptMarksMode::ScriptMarksMode(const ScriptMarksPanes &panes, QObject *parent)
    : QObject(parent), m_panes(panes), m_reader(new ServedPageReader(this)),
      m_axe(new AxeRun(this)), m_altSummary(new SummaryLine(panes.images)),
      m_altFindings(
          new FindingsBox(QStringLiteral("Alt findings"), AltFindings::headers(), panes.images)) {
    m_reader->setHost(panes.previewArea);
    m_pages = {{panes.hyperlinks, &PageMarks::markedList("hyperlinks")},
               {panes.images, &PageMarks::markedList("images")},
               {panes.linkedFiles, &PageMarks::markedList("linked-files")},
               {panes.metas, &PageMarks::markedList("meta")}};
    for (const auto &entry : std::as_const(m_pages)) {
        ListPage *page = entry.first;
        TextPane *pane = page->pane();
        // Kept per pane, since each pane defines its own markers and may number them differently.
        m_scriptKind.insert(pane,
                            pane->defineMark(scriptStyle.symbol, scriptStyle.color, scriptColumn));
        auto *removed = new QPlainTextEdit(page);
        removed->setObjectName(QStringLiteral("RemovedByScript"));
        removed->setAccessibleName(QStringLiteral("Values removed by script"));
        removed->setReadOnly(true);
        removed->setFixedHeight(removedBoxHeight);
        removed->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Dimmed: these values are not part of the list.
        removed->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: gray; "
                                              "font-style: italic; }"));
        removed->hide();
        auto *note = new QLabel(page);
        note->setObjectName(QStringLiteral("ScriptMarksNote"));
        note->setStyleSheet(QStringLiteral("QLabel { color: gray; }"));
        note->hide();
        page->addBelow(removed);
        page->addBelow(note);
        // Keyed by pane, because removedBox, note and the marking code all start from a pane.
        m_removed.insert(pane, removed);
        m_notes.insert(pane, note);

        auto *legendButton = new QToolButton(page);
        legendButton->setObjectName(QStringLiteral("ScriptMarksLegendButton"));
        legendButton->setText(QStringLiteral("Marks"));
        legendButton->setToolTip(QStringLiteral("What the margin marks mean"));
        legendButton->setAutoRaise(true);
        legendButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(legendButton);
        auto *action = new QWidgetAction(menu);
        // The action takes ownership of the widget, so each page's menu gets a legend of its own.
        action->setDefaultWidget(legendWidget(menu));
        menu->addAction(action);
        legendButton->setMenu(menu);
        page->addTool(legendButton);
    }
    // Appended in the order of altStyles, which makes m_altKinds.at(0) the fail mark, as altMarks
    // numbers them.
    for (const MarkStyle &style : altStyles)
        m_altKinds.append(panes.images->pane()->defineMark(style.symbol, style.color, altColumn));
    m_altSummary->setObjectName(QStringLiteral("AltTextSummary"));
    m_altSummary->hide();
    panes.images->addAbove(m_altSummary);
    m_altFindings->setObjectName(QStringLiteral("AltFindings"));
    m_altFindings->addFilter(QStringLiteral("All findings"), {});
    // One key joins three things: the count in the summary line, the filter in the findings box,
    // and the argument countActivated passes to showCategory. A key changed in one place breaks
    // the jump from count to findings.
    const struct {
        const char *key;
        const char *filter;
        const char *leadsTo;
    } altCounts[] = {
        {"fail", "Fail (axe)", "Show the images that fail an axe image rule"},
        {"review", "To review (axe)", "Show the images axe left for review"},
        {"advice", "Advice", "Show the images whose alt looks like a file name or placeholder"}};
    for (const auto &count : altCounts) {
        m_altFindings->addFilter(QLatin1String(count.filter), count.key);
        m_altSummary->setCountAction(count.key, QLatin1String(count.leadsTo));
    }
    panes.images->addBelow(m_altFindings);
    connect(m_altSummary, &SummaryLine::countActivated, m_altFindings,
            guarded([this](const QByteArray &key) { m_altFindings->showCategory(key); }));
    // Going through the findings follows them in the image list; another list's line is gone to
    // when asked.
    connect(m_altFindings, &FindingsBox::lineCurrent, this, guarded([this](int list, int line) {
                // List 0 is the images and 1 the hyperlinks, the order in which triaged builds its
                // lists. Merely moving through the findings therefore leaves the hyperlinks pane
                // alone.
                if (list == 0)
                    m_panes.images->pane()->selectLine(line);
            }));
    connect(m_altFindings, &FindingsBox::lineActivated, this, guarded([this](int list, int line) {
                (list == 0 ? m_panes.images : m_panes.hyperlinks)->goToLine(line);
            }));

    connect(m_reader, &ServedPageReader::read, this,
            guarded([this](const PageSnapshot &snapshot, bool same) { served(snapshot, same); }));
    connect(m_axe, &AxeRun::finished, this,
            guarded([this](const AltTriage::AxeResult &axe) { triaged(axe); }));
    connect(m_reader, &ServedPageReader::failed, this,
            guarded([this](const QString &reason) { failed(reason); }));
}

// Splits legendText into rows, so the two can't differ in wording. Each entry there must stay a
// single line, or the icons below would land on the wrong rows.
QWidget *ScriptMarksMode::legendWidget(QWidget *parent) {
    // Each mark's line begins with the mark as the margin draws it.
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("ScriptMarksLegend"));
    // The icons are plain pixmaps without words, so the whole text serves as the accessible name.
    box->setAccessibleName(legendText());
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    const QStringList lines = legendText().split(QLatin1Char('\n'));
    // The same order as the mark lines of legendText: the script mark, then the alt marks. With
    // these four, rows 1 to 4 get an icon; the heading in row 0 and the three notes in rows 5 to 7
    // get none.
    QList<const MarkStyle *> marked{&scriptStyle};
    for (const MarkStyle &style : altStyles)
        marked.append(&style);
    for (int i = 0; i < lines.size(); ++i) {
        auto *text = new QLabel(lines.at(i), box);
        text->setTextFormat(Qt::PlainText);
        // The heading, then one line per mark, then the notes.
        const int mark = i - 1;
        if (mark >= 0 && mark < marked.size()) {
            auto *icon = new QLabel(box);
            icon->setObjectName(QStringLiteral("LegendMark"));
            icon->setPixmap(MarkIcon::pixmap(marked.at(mark)->symbol, marked.at(mark)->color));
            grid->addWidget(icon, i, 0);
        }
        grid->addWidget(text, i, 1);
    }
    return box;
}

// The order matters to legendWidget: one heading, then the mark lines without a gap, then the
// notes.
QString ScriptMarksMode::legendText() {
    QStringList lines{QStringLiteral("Margin marks of the lists:"),
                      QLatin1String(scriptStyle.look) + QStringLiteral(": ") +
                          PageMarks::madeByScriptText() +
                          QStringLiteral(" (not in the page read with scripts off), or ") +
                          QStringLiteral("changed by script (a served element's attribute)")};
    for (int i = 0; i < 3; ++i)
        lines.append(QLatin1String(altStyles[i].look) + QStringLiteral(": ") +
                     QLatin1String(altMeanings[i]) + QStringLiteral(" (images)"));
    lines.append(QStringLiteral("Grey box under a list: values %1, in the page as served but "
                                "not in the list.")
                     .arg(PageMarks::removedByScriptText()));
    lines.append(QStringLiteral("Check Links adds its own marks in the first column."));
    lines.append(QStringLiteral("Point at a mark for its meaning."));
    return lines.join(QLatin1Char('\n'));
}

// Covers the stages in turn: the scripts-off read, the engine being asked (m_creators is set), and
// either worker step (m_working).
bool ScriptMarksMode::isReading() const {
    return m_reader->isRunning() || m_creators || m_working;
}

// Stays true after axe has finished, until its result has been applied to the image list.
bool ScriptMarksMode::isTriaging() const {
    return m_axe->isRunning() || m_applyingTriage;
}

// Stops what is left of the previous lists before replacing the records, then starts both jobs.
// The calls that stop a job, raise its counter and reset its flag belong together.
void ScriptMarksMode::listsShown(const QString &address, const ElementRecords &records,
                                 const ScriptProvenance &provenance, BrowserPage *page) {
    m_reader->stop();
    if (m_creators)
        m_creators->stop();
    ++m_marking;
    // Reset by hand: the worker step just dropped returns early and would leave isReading true.
    m_working = false;
    m_provenance = provenance;
    m_page = page;
    m_document = address;
    m_axe->stop();
    ++m_triage;
    m_applyingTriage = false;
    releaseAside(std::move(m_records));
    m_records = records;
    clearScriptMarks();
    m_panes.images->pane()->clearMarks(m_altKinds);
    m_altFindings->clear();
    // Without a page the triage still runs, on an axe result that says why there is none, so the
    // summary line and the advice are still worked out from the records.
    if (page) {
        m_altSummary->setText(QStringLiteral("Checking the images' alternative texts (axe)..."));
        m_axe->start(page, records);
    } else {
        triaged(AltTriage::AxeResult{false, QStringLiteral("no page"), {}});
    }
    m_altSummary->show();
    setNote(QStringLiteral("Reading the page as served (scripts off)..."));
    // Comes after the old marks are gone and m_records holds the new lists, as served compares
    // what it gets with m_records.
    m_reader->start(address);
}

// Takes a new number of its own, so a second result for the same lists also replaces a first one
// still on the worker.
void ScriptMarksMode::triaged(const AltTriage::AxeResult &axe) {
    const quint64 run = ++m_triage;
    m_applyingTriage = true;
    // The lines are read from the panes here, because widgets may be used only on the window's
    // thread; the worker gets the copies.
    const QList<AltFindings::List> lists{
        {"images", QStringLiteral("Images"), m_panes.images->pane()->listLines()},
        {"hyperlinks", QStringLiteral("Hyperlinks"), m_panes.hyperlinks->pane()->listLines()}};
    QtConcurrent::run([records = m_records, axe, lists] {
        return altMarks(records, axe, lists.at(0).lines, lists);
    }).then(this, [this, run](const AltMarks &result) {
        ErrorHandler::run([&] {
            // Leaves m_applyingTriage as it is: by now the flag belongs to whoever raised the
            // counter.
            if (run != m_triage)
                return;
            m_applyingTriage = false;
            m_altSummary->setParts(result.summary);
            m_altFindings->setRows(result.findings, result.findingCount);
            TextPane *pane = m_panes.images->pane();
            for (const AltMarks::Mark &mark : result.marks)
                pane->setLineMark(mark.line, m_altKinds.at(mark.kind), mark.tip);
        });
    });
}

// Does the same stopping and clearing as listsShown, but starts nothing and also hides the summary
// and the notes. The old records stay in place until listsShown replaces them.
void ScriptMarksMode::loadStarted() {
    m_reader->stop();
    if (m_creators)
        m_creators->stop();
    ++m_marking;
    m_working = false;
    m_axe->stop();
    ++m_triage;
    m_applyingTriage = false;
    clearScriptMarks();
    m_panes.images->pane()->clearMarks(m_altKinds);
    m_altFindings->clear();
    m_altSummary->hide();
    setNote(QString());
}

void ScriptMarksMode::cancel() {
    m_axe->stop();
    ++m_triage;
    m_applyingTriage = false;
    ++m_marking;
    m_working = false;
    if (m_creators) {
        m_creators->stop();
        // Emptied at once, so isReading no longer counts the stopped request even if its object
        // still exists.
        m_creators = nullptr;
    }
    // With the read already over, the notes tell its outcome and stay. Only the "Reading the page"
    // note of a read under way is taken down.
    if (!m_reader->isRunning())
        return;
    m_reader->stop();
    setNote(QString());
}

// Any verdict but Read ends the job here, with the same text in the notes and in marksMissing.
// Otherwise the comparison goes to a worker and compared takes over.
void ScriptMarksMode::served(const PageSnapshot &snapshot, bool sameOnReload) {
    const PageMarks::ScriptsOffRead read{snapshot, sameOnReload, QString()};
    setNote(PageMarks::scriptsOffNote(read));
    if (PageMarks::scriptsOff(read) != PageMarks::ScriptsOff::Read) {
        Q_EMIT marksMissing(PageMarks::scriptsOffNote(read));
        return;
    }
    // Kept whole, as showScriptMarks needs the snapshot again for confirm and for the removed
    // values.
    m_served = snapshot;
    const quint64 run = ++m_marking;
    m_working = true;
    // The pointer handed to compare is to the lambda's own copy of the provenance, so a new load
    // replacing m_provenance meanwhile doesn't disturb it.
    QtConcurrent::run([records = m_records, served = snapshot.records, provenance = m_provenance] {
        return PageMarks::compare(records, served, &provenance);
    }).then(this, [this, run](const PageMarks::RecordComparison &comparison) {
        ErrorHandler::run([&] {
            if (run != m_marking)
                return;
            m_working = false;
            compared(comparison);
        });
    });
}

void ScriptMarksMode::compared(const PageMarks::RecordComparison &comparison) {
    m_comparison = comparison;
    // The engine names the scripts of the records left over, and says which a script made at all;
    // the marks wait for it.
    const QList<int> made = PageMarks::madeRecords(m_comparison);
    // The engine is passed over when no record is left to name, when the page has been destroyed
    // (the QPointer is then null), or when its scripts weren't watched. The marks are then made
    // from the provenance as it stands.
    if (made.isEmpty() || !m_page || !m_provenance.watched) {
        showScriptMarks();
        return;
    }
    // `made` is captured by the callback as well, because named needs the same list of records
    // that was asked about to place the answers. The names must be in m_provenance before
    // showScriptMarks copies it for the worker.
    m_creators =
        NodeCreators::read(m_page, made, this,
                           guarded([this, made](const QList<ScriptProvenance::Made> &creators,
                                                bool cut, qsizetype unasked) {
                               m_creators = nullptr;
                               ScriptProvenance::named(m_provenance, made, creators, cut, unasked);
                               showScriptMarks();
                           }));
}

// The last step of a read: gathers the lists' lines on the window's thread, lets scriptMarks work
// out the rest on a worker, and then applies the result.
void ScriptMarksMode::showScriptMarks() {
    MarkedLines lists;
    for (const auto &[page, marked] : std::as_const(m_pages))
        lists.append({marked, page->pane()->listLines()});
    // A fresh number, so of two calls only the later one's marks are applied.
    const quint64 run = ++m_marking;
    m_working = true;
    QtConcurrent::run([comparison = m_comparison, provenance = m_provenance, served = m_served,
                       records = m_records, lists] {
        return scriptMarks(comparison, provenance, served, records, lists);
    }).then(this, [this, run](const ScriptMarks &marks) {
        ErrorHandler::run([&] {
            if (run != m_marking)
                return;
            m_working = false;
            // From here on the confirmed comparison is the one kept, and the one marksMade passes
            // on.
            m_comparison = marks.comparison;
            for (qsizetype i = 0; i < m_pages.size() && i < marks.lists.size(); ++i) {
                const ScriptMarks::List &list = marks.lists.at(i);
                TextPane *pane = m_pages.at(i).first->pane();
                const int kind = m_scriptKind.value(pane);
                for (const auto &[line, tip] : list.marks)
                    pane->setLineMark(line, kind, tip);
                // Replaces the scripts-off note of this pane alone. With 25000 marked lines it
                // names the first 20000 of the 25000, the digits grouped as the locale does.
                if (list.marked > list.marks.size()) {
                    QLabel *note = m_notes.value(pane);
                    note->setText(QStringLiteral("Script marks on the first %L1 of the %L2 "
                                                 "marked lines.")
                                      .arg(list.marks.size())
                                      .arg(list.marked));
                    note->show();
                }
                // The box needs no hiding here, since clearScriptMarks hid it when the lists were
                // shown.
                if (list.removed.isEmpty())
                    continue;
                QPlainTextEdit *removed = m_removed.value(pane);
                removed->setPlainText(list.removed);
                removed->show();
            }
            // Sent after the panes and m_comparison are up to date, and also when no line was
            // marked, so a receiver waiting for the marks learns that they are settled.
            Q_EMIT marksMade({m_document, m_records, m_served.records, m_comparison, m_provenance});
        });
    });
}

// Words the reason through scriptsOffNote, as served does, so the notes and marksMissing say the
// same.
void ScriptMarksMode::failed(const QString &reason) {
    const QString note =
        PageMarks::scriptsOffNote(PageMarks::ScriptsOffRead{std::nullopt, true, reason});
    setNote(note);
    Q_EMIT marksMissing(note);
}

// Writes to every list's note, overwriting one about capped marks too. An empty text hides the
// line so it takes no room.
void ScriptMarksMode::setNote(const QString &text) {
    for (QLabel *note : std::as_const(m_notes)) {
        note->setText(text);
        note->setVisible(!text.isEmpty());
    }
}

// Clears only the script kind of each pane, so the alt marks and those of the link check stay. The
// notes are left to the callers, which set them right after.
void ScriptMarksMode::clearScriptMarks() {
    for (auto it = m_scriptKind.cbegin(); it != m_scriptKind.cend(); ++it)
        it.key()->clearMarks({it.value()});
    for (QPlainTextEdit *removed : std::as_const(m_removed)) {
        removed->clear();
        removed->hide();
    }
}
