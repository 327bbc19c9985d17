#include "ui/styleicons.h"

#include <QCoreApplication>
#include <QHash>

namespace StyleIcons {

QIcon standard(QStyle *style, QStyle::StandardPixmap which) {
    static QHash<const QStyle *, QHash<int, QIcon>> made;
    auto styleIcons = made.find(style);
    if (styleIcons == made.end()) {
        // A style that goes takes its icons along: another may come at its address.
        QObject::connect(style, &QObject::destroyed, QCoreApplication::instance(),
                         [style] { made.remove(style); });
        styleIcons = made.insert(style, {});
    }
    auto icon = styleIcons->find(which);
    if (icon == styleIcons->end())
        icon = styleIcons->insert(which, style->standardIcon(which));
    return *icon;
}

} // namespace StyleIcons
