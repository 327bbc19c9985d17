#pragma once

#include <QIcon>
#include <QStyle>

// The style's standard icons, each made once per style and shared: a standard icon is read from
// its image files when it is made (several sizes of PNG each), and the window shows the same few
// on a dozen toolbars, which made reading them the largest part of the program's start.
// The window's thread only.
namespace StyleIcons {
QIcon standard(QStyle *style, QStyle::StandardPixmap which);
}
