#include "app/scriptchangesmode.h"

#include "app/listpage.h"
#include "browser/pagelists.h"
#include "browser/servedpagereader.h"
#include "text/scriptchanges.h"
#include "ui/errorhandler.h"
#include "ui/textpane.h"

#include <QAction>
#include <QFutureWatcher>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

using ErrorHandler::guarded;

namespace {

// Dark enough under the pane's yellow text.
const QColor addedBackground(0, 80, 0);
const QColor removedBackground(110, 0, 0);

QString plainCaption() {
    return QStringLiteral("Script changes");
}

} // namespace

ScriptChangesMode::ScriptChangesMode(const ScriptChangesPanes &panes, QObject *parent)
    : QObject(parent), m_panes(panes), m_note(new QLabel(panes.page)),
      m_next(new QToolButton(panes.page)), m_previous(new QToolButton(panes.page)),
      m_addedKind(panes.page->pane()->defineLineBackground(addedBackground)),
      m_removedKind(panes.page->pane()->defineLineBackground(removedBackground)),
      m_saveDialog(FileDialogSettings::textSave()) {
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
    clear(QString());
}

void ScriptChangesMode::listsShown() {
    clear(QStringLiteral("Reading the page as served (scripts off)..."));
}

void ScriptChangesMode::bodyCaptured(const QByteArray &body) {
    m_scripted = body;
    if (m_comparing || m_shown) {
        // A newer body: the comparison is made again.
        ++m_comparison;
        m_comparing = false;
        m_shown = false;
    }
    compareIfReady();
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
    auto *watcher = new QFutureWatcher<ScriptChanges>(this);
    connect(watcher, &QFutureWatcher<ScriptChanges>::finished, this,
            guarded([this, watcher, comparison] {
                watcher->deleteLater();
                if (comparison != m_comparison)
                    return;
                m_comparing = false;
                const ScriptChanges changes = watcher->result();
                if (!changes.failure.isEmpty()) {
                    setNote(QStringLiteral("No script changes: %1.").arg(changes.failure));
                    return;
                }
                TextPane *pane = m_panes.page->pane();
                // The view takes the lines as the pane builds them; their backgrounds follow.
                pane->setListLines(changes.lines);
                for (int i = 0; i < changes.lines.size(); ++i) {
                    const char mark = changes.lines.at(i).at(0);
                    if (mark != ' ')
                        pane->setLineBackground(i, mark == '+' ? m_addedKind : m_removedKind);
                }
                m_runs = changes.runs;
                m_shown = true;
                m_panes.tabs->setTabText(m_panes.tabs->indexOf(m_panes.page), changes.caption());
                setNote(changes.runs.isEmpty()
                            ? QStringLiteral("The scripts left the body as served.")
                            : QString());
                Q_EMIT shown();
            }));
    // The bodies are copied into the task: the members may change while it runs.
    watcher->setFuture(QtConcurrent::run([served = *m_served, scripted = *m_scripted] {
        return ScriptChanges::compare(served, scripted);
    }));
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
    m_panes.page->pane()->clearPane();
    m_panes.tabs->setTabText(m_panes.tabs->indexOf(m_panes.page), plainCaption());
    setNote(note);
}

void ScriptChangesMode::setNote(const QString &text) {
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}
