#include "app/scriptchangesmode.h"

#include "app/listpage.h"
#include "browser/browserpage.h"
#include "browser/pagelists.h"
#include "browser/runcreators.h"
#include "browser/runvalues.h"
#include "browser/servedpagereader.h"
#include "text/scriptchanges.h"
#include "ui/errorhandler.h"
#include "ui/textpane.h"

#include <QAction>
#include <QFont>
#include <QFutureWatcher>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

using ErrorHandler::guarded;

namespace {

// Dark enough under the pane's yellow text.
const QColor addedBackground(0, 80, 0);
const QColor removedBackground(110, 0, 0);
// The script marks' colour: the same script, the same look.
const QColor scriptColor(190, 130, 255);

// The comparison with what the ties need of it, all made on the worker.
struct Compared final {
    ScriptChanges changes;
    QList<RunElements::Element> elements;
    QHash<QByteArray, RunValues::Place> added;
    QHash<QByteArray, RunValues::Place> removed;
};

// The notes under tied runs: the pane's face and size (its font is set in pixels, which a style
// does not take), in the marks' colour.
QsciStyle noteStyle(TextPane *pane) {
    QFont font = pane->font();
    font.setPointSizeF(double(pane->SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL,
                                                  QsciScintillaBase::STYLE_DEFAULT)) /
                       QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER);
    font.setItalic(true);
    return QsciStyle(-1, QStringLiteral("Script"), scriptColor, QColor(Qt::black), font);
}

QString plainCaption() {
    return QStringLiteral("Script changes");
}

} // namespace

ScriptChangesMode::ScriptChangesMode(const ScriptChangesPanes &panes, QObject *parent)
    : QObject(parent), m_panes(panes), m_note(new QLabel(panes.page)),
      m_next(new QToolButton(panes.page)), m_previous(new QToolButton(panes.page)),
      m_addedKind(panes.page->pane()->defineLineBackground(addedBackground)),
      m_removedKind(panes.page->pane()->defineLineBackground(removedBackground)),
      m_saveDialog(FileDialogSettings::textSave()),
      m_scriptKind(panes.page->pane()->defineMark(QsciScintilla::ThreeRightArrows, scriptColor)),
      m_noteStyle(noteStyle(panes.page->pane())) {
    panes.page->pane()->setAnnotationDisplay(QsciScintilla::AnnotationIndented);
    m_saveDialog.filter = QStringLiteral("Diff Files|*.diff;*.patch|All Files|*");
    m_saveDialog.defaultSuffix = QStringLiteral("diff");
    m_saveDialog.lastName = QStringLiteral("script-changes.diff");
    const struct {
        QToolButton *button;
        const char *name;
        const char *text;
        QKeySequence key;
        bool backwards;
    } moves[] = {
        {m_previous, "PreviousScriptChange", "Previous change",
         QKeySequence(Qt::SHIFT | Qt::Key_F7), true},
        {m_next, "NextScriptChange", "Next change", QKeySequence(Qt::Key_F7), false},
    };
    for (const auto &move : moves) {
        auto *action = new QAction(QLatin1String(move.text), move.button);
        action->setShortcut(move.key);
        // The keys work wherever the focus is on the page, the pane included.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setToolTip(QStringLiteral("%1 (%2)").arg(
            QLatin1String(move.text), move.key.toString(QKeySequence::NativeText)));
        panes.page->addAction(action);
        move.button->setObjectName(QLatin1String(move.name));
        move.button->setDefaultAction(action);
        move.button->setAutoRaise(true);
        const bool backwards = move.backwards;
        connect(action, &QAction::triggered, this,
                guarded([this, backwards] { nextChange(backwards); }));
        panes.page->addTool(move.button);
    }
    m_note->setObjectName(QStringLiteral("ScriptChangesNote"));
    m_note->setStyleSheet(QStringLiteral("QLabel { color: gray; }"));
    m_note->hide();
    panes.page->addBelow(m_note);

    connect(
        panes.reader, &ServedPageReader::read, this, guarded([this](const PageSnapshot &, bool) {
            const quint64 generation = m_generation;
            m_panes.reader->readBody(this, [this, generation](const std::optional<QByteArray> &b) {
                ErrorHandler::run([&] {
                    if (generation == m_generation)
                        servedBody(b);
                });
            });
        }));
    connect(panes.reader, &ServedPageReader::failed, this, guarded([this](const QString &reason) {
                clear(QStringLiteral("No script changes: the page could not be read with scripts "
                                     "off (%1).")
                          .arg(reason));
            }));
    clear(QString());
}

void ScriptChangesMode::loadStarted() {
    m_scripted.reset();
    m_page.clear();
    m_marks.reset();
    m_marksSettled = false;
    clear(QString());
}

void ScriptChangesMode::listsShown() {
    clear(QStringLiteral("Reading the page as served (scripts off)..."));
}

void ScriptChangesMode::bodyCaptured(const QByteArray &body, BrowserPage *page) {
    m_scripted = body;
    m_page = page;
    if (m_comparing || m_shown) {
        // A newer body: the comparison is made again.
        ++m_comparison;
        m_comparing = false;
        m_shown = false;
    }
    compareIfReady();
}

void ScriptChangesMode::marksMade(const ScriptSummary::Marks &marks) {
    m_marks = marks;
    marksMissing();
}

void ScriptChangesMode::marksMissing() {
    m_marksSettled = true;
    askEngine();
}

void ScriptChangesMode::cancel() {
    if (m_comparing || m_shown)
        return;
    // The read is stopped: a body still on its way is not the page's.
    ++m_generation;
    setNote(QString());
}

void ScriptChangesMode::servedBody(const std::optional<QByteArray> &body) {
    if (!body) {
        clear(QStringLiteral("No script changes: the page read with scripts off has no body."));
        return;
    }
    m_served = body;
    if (!m_scripted)
        setNote(QStringLiteral("Waiting for the body after scripts..."));
    compareIfReady();
}

void ScriptChangesMode::compareIfReady() {
    if (!m_served || !m_scripted || m_comparing || m_shown)
        return;
    m_comparing = true;
    setNote(QStringLiteral("Comparing the body as served with the body after scripts..."));
    const quint64 comparison = m_comparison;
    auto *watcher = new QFutureWatcher<Compared>(this);
    connect(
        watcher, &QFutureWatcher<Compared>::finished, this, guarded([this, watcher, comparison] {
            watcher->deleteLater();
            if (comparison != m_comparison)
                return;
            m_comparing = false;
            Compared compared = watcher->result();
            const ScriptChanges &changes = compared.changes;
            if (!changes.failure.isEmpty()) {
                setNote(QStringLiteral("No script changes: %1.").arg(changes.failure));
                return;
            }
            TextPane *pane = m_panes.page->pane();
            if (m_creators)
                m_creators->stop();
            m_asked = false;
            m_engineDone = false;
            m_ties.clear();
            pane->clearAnnotations();
            // The view takes the lines as the pane builds them; their backgrounds follow.
            pane->setListLines(changes.lines);
            for (int i = 0; i < changes.lines.size(); ++i) {
                const char mark = changes.lines.at(i).at(0);
                if (mark != ' ')
                    pane->setLineBackground(i, mark == '+' ? m_addedKind : m_removedKind);
            }
            m_runs = changes.runs;
            m_shown = true;
            m_elements = std::move(compared.elements);
            m_added = std::move(compared.added);
            m_removed = std::move(compared.removed);
            m_tiedRuns = QList<bool>(m_runs.size(), false);
            m_removalTiedRuns = m_tiedRuns;
            m_panes.tabs->setTabText(m_panes.tabs->indexOf(m_panes.page), changes.caption());
            setNote(changes.runs.isEmpty() ? QStringLiteral("The scripts left the body as served.")
                                           : QString());
            Q_EMIT shown();
            askEngine();
        }));
    // The bodies are copied into the task: the members may change while it runs.
    watcher->setFuture(QtConcurrent::run([served = *m_served, scripted = *m_scripted] {
        Compared compared{ScriptChanges::compare(served, scripted), {}, {}, {}};
        const ScriptChanges &changes = compared.changes;
        compared.elements = RunElements::find(changes.lines, changes.runs);
        compared.added = RunValues::collect(changes.lines, changes.runs, '+');
        compared.removed = RunValues::collect(changes.lines, changes.runs, '-');
        return compared;
    }));
}

void ScriptChangesMode::askEngine() {
    if (!m_shown || !m_marksSettled || m_asked)
        return;
    m_asked = true;
    if (!m_page || m_elements.isEmpty()) {
        m_engineDone = true;
        tieByValue();
        return;
    }
    if (m_elements.size() > RunCreators::maxAsked) {
        setNote(
            QStringLiteral("Scripts were asked for the first %1 of the %2 runs that add elements.")
                .arg(RunCreators::maxAsked)
                .arg(m_elements.size()));
    }
    const quint64 comparison = m_comparison;
    m_creators = RunCreators::read(
        m_page, m_elements, this, [this, comparison](const QList<QPair<int, ScriptSource>> &named) {
            ErrorHandler::run([&] {
                if (comparison != m_comparison)
                    return;
                for (const auto &[at, script] : named) {
                    const RunElements::Element &element = m_elements.at(at);
                    tie(element.line, QStringLiteral("added by %1").arg(script.shortText()));
                    m_tiedRuns[element.run] = true;
                }
                m_engineDone = true;
                tieByValue();
            });
        });
}

void ScriptChangesMode::tieByValue() {
    if (!m_shown || !m_engineDone)
        return;
    if (m_marks) {
        const ScriptSummary::Marks &marks = *m_marks;
        QList<ScriptProvenance::Made> changers;
        for (const AttributeChange &change : marks.provenance.changed)
            changers.append({change.record, change.script});
        QList<ScriptProvenance::Made> removers;
        const QList<ScriptSource> removedBy =
            marks.provenance.removers(marks.served, marks.comparison.removed);
        for (qsizetype i = 0; i < removedBy.size(); ++i)
            removers.append({int(i), removedBy.at(i)});
        // A run a script made an element in is said to be added by it, before any change.
        tieRuns(RunValues::match(m_added, marks.scripted, marks.provenance.made), marks.scripted,
                QStringLiteral("added by %1 (it made %2)"), m_tiedRuns);
        tieRuns(RunValues::match(m_added, marks.scripted, changers), marks.scripted,
                QStringLiteral("changed by %1 (it set %2)"), m_tiedRuns);
        tieRuns(RunValues::match(m_removed, marks.served, removers), marks.served,
                QStringLiteral("removed by %1 (it removed %2)"), m_removalTiedRuns);
    }
    showTies();
    Q_EMIT tied();
}

void ScriptChangesMode::tieRuns(const QHash<int, RunValues::Tie> &ties,
                                const ElementRecords &records, const QString &form,
                                QList<bool> &tiedRuns) {
    for (auto it = ties.cbegin(); it != ties.cend(); ++it) {
        if (it.key() >= tiedRuns.size() || tiedRuns.at(it.key()))
            continue;
        tie(it->line, form.arg(it->record.script.shortText(),
                               QString::fromUtf8(records.at(it->record.record).written)));
        tiedRuns[it.key()] = true;
    }
}

void ScriptChangesMode::tie(int line, const QString &text) {
    m_ties.insert(line, text);
    m_panes.page->pane()->setLineMark(line, m_scriptKind, text);
}

void ScriptChangesMode::showTies() {
    TextPane *pane = m_panes.page->pane();
    if (pane->isFilling()) {
        // The view's document is still being built: notes put on the old one would go with it.
        const quint64 comparison = m_comparison;
        QTimer::singleShot(100, this, guarded([this, comparison] {
                               if (comparison == m_comparison)
                                   showTies();
                           }));
        return;
    }
    pane->flush();
    for (auto it = m_ties.cbegin(); it != m_ties.cend(); ++it)
        pane->annotate(it.key(), it.value(), m_noteStyle);
}

QByteArray ScriptChangesMode::unifiedDiff() const {
    if (!m_shown || !m_served || !m_scripted)
        return {};
    return ScriptChanges::unified(*m_served, *m_scripted).value_or(QByteArray());
}

bool ScriptChangesMode::nextChange(bool backwards) {
    TextPane *pane = m_panes.page->pane();
    if (m_runs.isEmpty())
        return false;
    int line = 0, index = 0;
    pane->getCursorPosition(&line, &index);
    int target = -1;
    if (backwards) {
        const auto before = std::lower_bound(m_runs.cbegin(), m_runs.cend(), line);
        target = before == m_runs.cbegin() ? m_runs.constLast() : *std::prev(before);
    } else {
        const auto after = std::upper_bound(m_runs.cbegin(), m_runs.cend(), line);
        target = after == m_runs.cend() ? m_runs.constFirst() : *after;
    }
    pane->selectLine(target);
    pane->setFocus();
    return true;
}

void ScriptChangesMode::clear(const QString &note) {
    ++m_generation;
    ++m_comparison;
    m_served.reset();
    m_comparing = false;
    m_shown = false;
    m_runs.clear();
    if (m_creators)
        m_creators->stop();
    m_elements.clear();
    m_added.clear();
    m_removed.clear();
    m_asked = false;
    m_engineDone = false;
    m_ties.clear();
    m_tiedRuns.clear();
    m_removalTiedRuns.clear();
    m_panes.page->pane()->clearAnnotations();
    m_panes.page->pane()->clearPane();
    m_panes.tabs->setTabText(m_panes.tabs->indexOf(m_panes.page), plainCaption());
    setNote(note);
}

void ScriptChangesMode::setNote(const QString &text) {
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}
