#include "app/cancelstrip.h"

#include "ui/elidedlabel.h"
#include "ui/gradientpanel.h"
#include "ui/styleicons.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

namespace CancelStrip {

QToolButton *flatButton(const QIcon &icon, const QString &text, const QString &tip,
                        QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(icon);
    if (!text.isEmpty()) {
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    b->setToolTip(tip);
    return b;
}

QWidget *build(int height, QToolButton **cancel, QLabel **caption, const QString &captionText,
               QWidget *parent) {
    auto *panel = new GradientPanel(Qt::Vertical, parent);
    panel->setFixedHeight(height);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    *cancel = flatButton(StyleIcons::standard(panel->style(), QStyle::SP_BrowserStop), QString(),
                         QStringLiteral("Cancel"), panel);
    row->addWidget(*cancel);
    *caption = new ElidedLabel(captionText, panel);
    (*caption)->setAlignment(Qt::AlignCenter);
    row->addWidget(*caption, 1);
    return panel;
}

} // namespace CancelStrip
