#pragma once

#include <QSplitter>

// A two-pane splitter whose 10-pixel bar carries a 100-pixel button in its middle: the button
// collapses one pane to its minimum size and, clicked again, restores its former size.
class CollapsibleSplitter final : public QSplitter {
    Q_OBJECT
public:
    CollapsibleSplitter(Qt::Orientation orientation, int collapsingIndex, int minimumSize,
                        QWidget *parent = nullptr);

    void toggleCollapsed();
    // While not collapsed, the collapsing pane keeps its own minimum size hint instead of the
    // collapsed minimum: no resize of the window and no drag of the bar makes it smaller.
    void setKeepsHintWhileOpen(bool keeps);
    int collapsingIndex() const { return m_index; }

Q_SIGNALS:
    // Moved, collapsed or restored.
    void layoutChanged();

protected:
    QSplitterHandle *createHandle() override;
    void childEvent(QChildEvent *event) override;

private:
    void applyMinimum();

    int m_index;
    int m_minimum;
    bool m_collapsed = false;
    bool m_keepsHintWhileOpen = false;
    int m_restoreSize = 0;
};
