#pragma once

#include <Qsci/qsciscintilla.h>

#include <QPixmap>

// A margin mark drawn as a small picture, for legends: the same shape and colour as the pane's
// margin shows, so a legend can be read against the margin.
namespace MarkIcon {

QPixmap pixmap(QsciScintilla::MarkerSymbol symbol, const QColor &color, int size = 14);

} // namespace MarkIcon
