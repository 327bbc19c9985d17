#pragma once

#include <QWidget>

class QToolButton;

// The toolbar of a result pane: Default Editor, Internal Editor, Save, Copy to Clipboard.
// Always enabled, whatever the pane holds.
class PaneToolbar final : public QWidget {
    Q_OBJECT
public:
    enum class Style { CaptionsUnderImages, ImagesOnly };

    // `caption` is the label naming the pane before the buttons (empty for none).
    PaneToolbar(Style style, const QString &caption, QWidget *parent = nullptr);

    QToolButton *defaultEditorButton() const { return m_defaultEditor; }
    QToolButton *internalEditorButton() const { return m_internalEditor; }
    QToolButton *saveButton() const { return m_save; }
    QToolButton *copyButton() const { return m_copy; }

Q_SIGNALS:
    void defaultEditorClicked();
    void internalEditorClicked();
    void saveClicked();
    void copyClicked();

private:
    QToolButton *m_defaultEditor;
    QToolButton *m_internalEditor;
    QToolButton *m_save;
    QToolButton *m_copy;
};
