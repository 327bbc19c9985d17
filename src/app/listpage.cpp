#include "app/listpage.h"

#include "export/panetoolbar.h"
#include "ui/textpane.h"

#include <QVBoxLayout>

ListPage::ListPage(const QString &toolbarCaption, const QString &paneName, QWidget *parent)
    : QWidget(parent), m_box(new QVBoxLayout(this)),
      m_toolbar(new PaneToolbar(PaneToolbar::Style::ImagesOnly, toolbarCaption, this)),
      m_pane(new TextPane(TextPane::Kind::List, this)) {
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(0);
    m_pane->setObjectName(paneName);
    m_box->addWidget(m_toolbar);
    m_box->addWidget(m_pane, 1);
}

void ListPage::addTool(QWidget *tool) {
    m_toolbar->addTool(tool);
}

void ListPage::addAbove(QWidget *widget) {
    m_box->insertWidget(m_above++, widget);
}

void ListPage::addBelow(QWidget *widget) {
    m_box->insertWidget(m_box->indexOf(m_pane) + 1 + m_below++, widget);
}

void ListPage::setFoot(QWidget *widget) {
    m_box->addWidget(widget);
}
