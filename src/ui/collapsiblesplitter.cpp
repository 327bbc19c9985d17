#include "ui/collapsiblesplitter.h"

#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitterHandle>

namespace {

constexpr int barWidth = 10;
constexpr int buttonLength = 100;

class CollapseHandle final : public QSplitterHandle {
public:
    CollapseHandle(Qt::Orientation o, CollapsibleSplitter *parent)
        : QSplitterHandle(o, parent), m_owner(parent) {}

    QRect buttonRect() const {
        if (orientation() == Qt::Horizontal)
            return QRect(0, (height() - buttonLength) / 2, width(), buttonLength);
        return QRect((width() - buttonLength) / 2, 0, buttonLength, height());
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        const QRect b = buttonRect().adjusted(1, 1, -1, -1);
        p.fillRect(b, palette().mid());
        p.setPen(palette().dark().color());
        p.drawRect(b.adjusted(0, 0, -1, -1));
    }
    // A click on the button collapses or restores; a press on it that moves drags the bar like
    // the rest of it, so the pane is never collapsed by the start of a drag. A double-click on the
    // bar outside the button collapses or restores too.
    void mousePressEvent(QMouseEvent *e) override {
        m_onButton =
            e->button() == Qt::LeftButton && buttonRect().contains(e->position().toPoint());
        m_pressedAt = e->position().toPoint();
        m_dragging = false;
        QSplitterHandle::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        setCursor(buttonRect().contains(e->position().toPoint())
                      ? Qt::PointingHandCursor
                      : (orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor));
        if (m_onButton && !m_dragging) {
            if ((e->position().toPoint() - m_pressedAt).manhattanLength() <
                QApplication::startDragDistance())
                return;
            m_dragging = true;
        }
        QSplitterHandle::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        const bool click = m_onButton && !m_dragging && e->button() == Qt::LeftButton;
        m_onButton = false;
        QSplitterHandle::mouseReleaseEvent(e);
        if (click)
            m_owner->toggleCollapsed();
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override {
        // The button answers each click of a double-click already.
        if (e->button() == Qt::LeftButton && !buttonRect().contains(e->position().toPoint()))
            m_owner->toggleCollapsed();
    }

private:
    CollapsibleSplitter *m_owner;
    bool m_onButton = false;
    bool m_dragging = false;
    QPoint m_pressedAt;
};

} // namespace

CollapsibleSplitter::CollapsibleSplitter(Qt::Orientation orientation, int collapsingIndex,
                                         int minimumSize, QWidget *parent)
    : QSplitter(orientation, parent), m_index(collapsingIndex), m_minimum(minimumSize) {
    setHandleWidth(barWidth);
    setChildrenCollapsible(false);
    setOpaqueResize(true);
    connect(this, &QSplitter::splitterMoved, this, [this] {
        m_collapsed = false;
        if (m_keepsHintWhileOpen)
            applyMinimum();
        Q_EMIT layoutChanged();
    });
}

QSplitterHandle *CollapsibleSplitter::createHandle() {
    auto *h = new CollapseHandle(orientation(), this);
    h->setMouseTracking(true);
    return h;
}

void CollapsibleSplitter::childEvent(QChildEvent *event) {
    QSplitter::childEvent(event);
    // A widget given to addWidget() joins the pane list only after its ChildAdded event, so the
    // minimum is applied again once it is polished, and on every later change of the panes.
    if (event->child()->isWidgetType() &&
        (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished))
        applyMinimum();
}

void CollapsibleSplitter::applyMinimum() {
    QWidget *w = widget(m_index);
    if (!w)
        return;
    // An explicit minimum also overrides the pane's own minimum size hint (its layout's); 0 gives
    // the hint back.
    const int minimum = m_keepsHintWhileOpen && !m_collapsed ? 0 : m_minimum;
    if (orientation() == Qt::Horizontal)
        w->setMinimumWidth(minimum);
    else
        w->setMinimumHeight(minimum);
}

void CollapsibleSplitter::setKeepsHintWhileOpen(bool keeps) {
    m_keepsHintWhileOpen = keeps;
    applyMinimum();
}

void CollapsibleSplitter::toggleCollapsed() {
    if (count() < 2)
        return;
    applyMinimum();
    QList<int> s = sizes();
    const int total = s.at(0) + s.at(1);
    const int other = 1 - m_index;
    if (!m_collapsed) {
        m_restoreSize = s.at(m_index);
        s[m_index] = m_minimum;
        s[other] = total - m_minimum;
        m_collapsed = true;
    } else {
        s[m_index] = m_restoreSize;
        s[other] = total - m_restoreSize;
        m_collapsed = false;
    }
    applyMinimum();
    setSizes(s);
    Q_EMIT layoutChanged();
}
