#pragma once

#include <QIcon>
#include <QStringList>

// The icons of the editor's toolbar and menus, all from one set: the desktop's icon theme when it
// supplies every one of them, else the editor's own, drawn in one style. A theme that lacks some
// (or whose icons cannot be loaded, such as SVG themes without Qt's SVG support) is not mixed with
// the fallback, so the toolbar and the menus never show two styles side by side.
class EditorIcons final {
public:
    // Freedesktop icon names; the fallback draws each of these.
    static const QStringList &names();
    // Chooses the set once: the theme when every name loads from it (and `useTheme`).
    explicit EditorIcons(bool useTheme = true);
    QIcon icon(const QString &name) const;
    bool fromTheme() const { return m_fromTheme; }

    // The editor's own icon for a name; a null icon for an unknown name.
    static QIcon drawn(const QString &name);

private:
    bool m_fromTheme = false;
};
