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
    int m_restoreSize = 0;
};
