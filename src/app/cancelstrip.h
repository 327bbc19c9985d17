#pragma once

#include <QString>

class QIcon;
class QLabel;
class QToolButton;
class QWidget;

// The strip at the top of each mode tab: a flat Cancel button and the centred caption naming what
// is loading.
namespace CancelStrip {

QToolButton *flatButton(const QIcon &icon, const QString &text, const QString &tip,
                        QWidget *parent);

// `height` pixels high on a gradient; `cancel` and `caption` receive the two controls.
QWidget *build(int height, QToolButton **cancel, QLabel **caption, const QString &captionText,
               QWidget *parent);

} // namespace CancelStrip
