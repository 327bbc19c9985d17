#pragma once

class TextPane;

// Marking a line of a read-only list pane.
namespace ListSelection {

// Shows a selection across the whole width of the line, as a whole-line mark.
void prepare(TextPane *list);
// Whether the list has a selection (its ends differ).
bool hasSelection(TextPane *list);
// The 1-based line that holds the caret.
int caretLine(TextPane *list);
// Marks the caret line in full unless the list already has a selection; returns whether it
// marked.
bool markCaretLine(TextPane *list);

} // namespace ListSelection
