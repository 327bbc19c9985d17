#pragma once

#include <QIcon>
#include <QImage>

// The program's icon, drawn in code so that the window icon and the installed theme icons are
// the same picture: yellow angle brackets and a white slash on a red-to-black tile.
namespace AppIcon {

QImage image(int size);
// The icon at any size, drawn when a size is first asked for.
QIcon icon();

} // namespace AppIcon
