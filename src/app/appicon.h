#pragma once

#include <QIcon>
#include <QImage>

// The program's icon, drawn in code so that the window icon and the installed theme icons are
// the same picture: yellow angle brackets and a white slash on a red-to-black tile.
namespace AppIcon {

QImage image(int size);
// The icon in the sizes the desktop asks for most.
QIcon icon();

} // namespace AppIcon
