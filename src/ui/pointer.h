#pragma once

class QCursor;

// The program's own normal pointer. Windows would swap the system's arrow; here the pointer of
// every top-level window of the program is set to one of our two 32 x 32 images (hot spot at the
// top left), which leaves widgets with cursors of their own (text, links) untouched.
namespace Pointer {

enum class Shape { Arrow, Waiting };

void set(Shape shape);
Shape current();
QCursor cursor(Shape shape);

} // namespace Pointer
