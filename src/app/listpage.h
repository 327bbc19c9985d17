#pragma once

#include <QWidget>

class PaneToolbar;
class QLineEdit;
class QVBoxLayout;
class TextPane;

// One page of the browser tab's result lists: the toolbar above the list pane, and room that the
// parts fill by name. From the top: what was added above, the toolbar, the pane, the caret line's
// marks (only while the pane has marks), what was added below (in the order added), the page's
// own foot.
class ListPage final : public QWidget {
    Q_OBJECT
public:
    // `paneName` is the pane's objectName.
    ListPage(const QString &toolbarCaption, const QString &paneName, QWidget *parent);

    TextPane *pane() const { return m_pane; }
    PaneToolbar *toolbar() const { return m_toolbar; }
    // What the margin says of the caret line, in words a keyboard and a screen reader reach.
    QLineEdit *caretMarks() const { return m_caretMarks; }

    // A control at the end of the toolbar, after its buttons.
    void addTool(QWidget *tool);
    // A line above the toolbar.
    void addAbove(QWidget *widget);
    // A box under the pane, after those added before it and above the page's foot.
    void addBelow(QWidget *widget);
    // What closes the page under everything else (the image list's alt text).
    void setFoot(QWidget *widget);
    // Brings the page to the front of its tabs and selects the line, the pane focused.
    void goToLine(int line);

private:
    QVBoxLayout *m_box;
    PaneToolbar *m_toolbar;
    TextPane *m_pane;
    QLineEdit *m_caretMarks;
    int m_above = 0;
    int m_below = 1; // the caret line's marks
};
