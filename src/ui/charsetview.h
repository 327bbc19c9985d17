#pragma once

#include "text/charset.h"

class QsciScintilla;

namespace CharsetView {

// Makes a Scintilla view draw its bytes in `set` without touching them: UTF-8 through Scintilla's
// UTF-8 code page, Windows-1252 through its 8-bit code page, which draws bytes as Latin-1. There
// 0x80-0x9F would be invisible controls, so they are shown as marks ("x80") like the invalid
// bytes of a UTF-8 view. Switching is cheap: no byte is copied.
void show(QsciScintilla *view, Charset::Set set);

} // namespace CharsetView
