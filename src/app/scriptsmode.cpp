#include "app/scriptsmode.h"

#include "app/listpage.h"
#include "app/scriptmarksmode.h"
#include "ui/errorhandler.h"
#include "ui/textpane.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QtConcurrent/QtConcurrentRun>

ScriptsMode::ScriptsMode(const ScriptsPanes &panes, QObject *parent)
    : QObject(parent), m_panes(panes), m_pane(panes.page->pane()),
      m_viewport(panes.page->pane()->viewport()), m_note(new QLabel(panes.page)) {
    TextPane *pane = panes.page->pane();
    pane->setAccessibleDescription(
        QStringLiteral("Per script, the elements it made, removed and changed. Enter on an "
                       "element's line shows it in its list."));
    // The line Enter acts on stands out as the caret moves.
    pane->setCaretLineVisible(true);
    pane->setCaretLineBackgroundColor(QColor(40, 40, 90));
    pane->installEventFilter(this);
    pane->viewport()->installEventFilter(this);
    // Turning to the tab with Ctrl+PgDn leaves the focus on the page turned away from, which is
    // hidden: the view takes it, so the arrows and Enter work at once.
    connect(panes.tabs, &QTabWidget::currentChanged, pane, [this, pane](int index) {
        QWidget *focus = QApplication::focusWidget();
        if (m_panes.tabs->widget(index) == m_panes.page &&
            (!focus || !focus->isVisible() || focus == m_panes.tabs ||
             m_panes.tabs->isAncestorOf(focus)))
            pane->setFocus(Qt::TabFocusReason);
    });
    m_note->setObjectName(QStringLiteral("ScriptsNote"));
    m_note->setStyleSheet(QStringLiteral("QLabel { color: gray; }"));
    m_note->setWordWrap(true);
    m_note->hide();
    panes.page->addBelow(m_note);
}

void ScriptsMode::loadStarted() {
    ++m_run;
    m_waiting = false;
    show({});
    setNote(QString());
}

void ScriptsMode::listsShown() {
    ++m_run;
    m_waiting = true;
    show({});
    setNote(QStringLiteral("Reading the page as served (scripts off)..."));
}

void ScriptsMode::cancel() {
    if (!m_waiting)
        return;
    m_waiting = false;
    setNote(QString());
}

void ScriptsMode::marksMade(const ScriptSummary::Marks &marks) {
    ScriptSummary::ListLines lists;
    for (auto it = m_panes.lists.cbegin(); it != m_panes.lists.cend(); ++it)
        lists.insert(it.key(), it.value()->pane()->listLines());
    const quint64 run = ++m_run;
    QtConcurrent::run([marks, lists] {
        return ScriptSummary::lines(marks, lists);
    }).then(this, [this, run](const QList<ScriptSummary::Line> &lines) {
        ErrorHandler::run([&] {
            if (run != m_run)
                return;
            m_waiting = false;
            show(lines);
            setNote(QString());
            Q_EMIT shown();
        });
    });
}

void ScriptsMode::marksMissing(const QString &note) {
    ++m_run;
    m_waiting = false;
    show({});
    setNote(note);
}

void ScriptsMode::show(const QList<ScriptSummary::Line> &lines) {
    m_lines = lines;
    QList<QByteArray> text;
    text.reserve(lines.size());
    for (const ScriptSummary::Line &line : lines)
        text.append(line.text.toUtf8());
    m_panes.page->pane()->setListLines(text);
}

bool ScriptsMode::activate(int line) {
    if (line < 0 || line >= m_lines.size() || !m_lines.at(line).element)
        return false;
    const ScriptSummary::Target &target = m_lines.at(line).target;
    ListPage *page = m_panes.lists.value(target.list);
    if (!page) {
        setNote(QStringLiteral("That element is in none of the lists."));
        return false;
    }
    const QString list = m_panes.tabs->tabText(m_panes.tabs->indexOf(page));
    if (target.removedBox) {
        QPlainTextEdit *box = m_panes.marks->removedBox(page->pane());
        const QTextBlock block =
            box ? box->document()->findBlockByNumber(target.line) : QTextBlock();
        if (!block.isValid() || box->isHidden()) {
            setNote(QStringLiteral("That element is not in the box of removed values of %1.")
                        .arg(list));
            return false;
        }
        setNote(QString());
        m_panes.tabs->setCurrentWidget(page);
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        box->setTextCursor(cursor);
        box->ensureCursorVisible();
        box->setFocus();
        return true;
    }
    if (target.line < 0 || target.line >= page->pane()->listLines().size()) {
        setNote(QStringLiteral("That element has no line in %1.").arg(list));
        return false;
    }
    setNote(QString());
    m_panes.tabs->setCurrentWidget(page);
    page->pane()->setFocus();
    page->pane()->selectLine(target.line);
    return true;
}

bool ScriptsMode::eventFilter(QObject *watched, QEvent *event) {
    // Compared by address before anything is asked of them: the filter also sees the events of
    // the pane's own destruction, when it is no longer a pane.
    TextPane *pane = m_pane;
    if (watched == m_viewport && event->type() == QEvent::MouseButtonDblClick) {
        // Anywhere on a line's row, past its text too.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const long pos = pane->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                             static_cast<unsigned long>(at.x()), long(at.y()));
        const int line = int(pane->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos));
        ErrorHandler::run([&] { activate(line); });
        return true;
    }
    if (watched == pane && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            int line = 0, index = 0;
            pane->getCursorPosition(&line, &index);
            ErrorHandler::run([&] { activate(line); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ScriptsMode::setNote(const QString &text) {
    m_note->setText(text);
    m_note->setVisible(!text.isEmpty());
}
