/*
 * Builds a result list page as one vertical box and keeps it in order as other parts add widgets
 * by index, counting what was put above and below the pane. The caret marks line is refilled by
 * the pane's signal and shown only while the pane has marks.
 */
#include "app/listpage.h"

#include "export/panetoolbar.h"
#include "ui/textpane.h"

#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

ListPage::ListPage(const QString &toolbarCaption, const QString &paneName, QWidget *parent)
    : QWidget(parent), m_box(new QVBoxLayout(this)),
      m_toolbar(new PaneToolbar(PaneToolbar::Style::ImagesOnly, toolbarCaption, this)),
      m_pane(new TextPane(TextPane::Kind::List, this)), m_caretMarks(new QLineEdit(this)) {
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(0);
    m_pane->setObjectName(paneName);
    m_box->addWidget(m_toolbar);
    m_box->addWidget(m_pane, 1);
    m_caretMarks->setReadOnly(true);
    m_caretMarks->setObjectName(paneName + QStringLiteral("CaretMarks"));
    m_caretMarks->setAccessibleName(QStringLiteral("Marks of the line at the caret"));
    m_caretMarks->setPlaceholderText(QStringLiteral("No mark on the line at the caret"));
    m_caretMarks->hide();
    m_box->addWidget(m_caretMarks);
    connect(m_pane, &TextPane::caretLineMarksChanged, m_caretMarks, [this](const QString &marks) {
        // The tooltips' lines, joined: a line edit shows one line.
        m_caretMarks->setText(QString(marks).replace(QLatin1Char('\n'), QStringLiteral("; ")));
        m_caretMarks->setCursorPosition(0);
        m_caretMarks->setToolTip(marks);
        m_caretMarks->setVisible(m_pane->hasMarks());
    });
}

void ListPage::addTool(QWidget *tool) {
    m_toolbar->addTool(tool);
}

void ListPage::addAbove(QWidget *widget) {
    // The counter is also the insert position, so widgets stand in call order and push the toolbar
    // down.
    m_box->insertWidget(m_above++, widget);
}

void ListPage::addBelow(QWidget *widget) {
    // m_below starts at 1 to step over the caret marks line. With the toolbar at 0, the pane at 1
    // and the marks at 2, the first box goes to 1 + 1 + 1 = 3 and the next to 4; a foot set
    // earlier moves down.
    m_box->insertWidget(m_box->indexOf(m_pane) + 1 + m_below++, widget);
}

void ListPage::setFoot(QWidget *widget) {
    m_box->addWidget(widget);
}

void ListPage::goToLine(int line) {
    // A tab widget's page sits in its stack: the tab widget is the stack's parent.
    if (auto *stack = qobject_cast<QStackedWidget *>(parentWidget())) {
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(this);
    }
    m_pane->selectLine(line);
    m_pane->setFocus(Qt::OtherFocusReason);
}
