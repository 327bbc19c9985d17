#pragma once

#include <QWidget>

class QHBoxLayout;
class QToolButton;

// The toolbar of a result pane: Default Editor, Internal Editor, Save, Copy to Clipboard.
// Always enabled, whatever the pane holds.
class PaneToolbar final : public QWidget {
    Q_OBJECT
public:
    enum class Style { CaptionsUnderImages, ImagesOnly };

    // `caption` is the label naming the pane before the buttons (empty for none).
    PaneToolbar(Style style, const QString &caption, QWidget *parent = nullptr);

    QToolButton *copyButton() const { return m_copy; }

    // A control of another part at the end of the row, after the pane's buttons.
    void addTool(QWidget *tool);

Q_SIGNALS:
    void defaultEditorClicked();
    void internalEditorClicked();
    void saveClicked();
    void copyClicked();

private:
    QHBoxLayout *m_row;
    QToolButton *m_defaultEditor;
    QToolButton *m_internalEditor;
    QToolButton *m_save;
    QToolButton *m_copy;
};
