#pragma once

#include <QString>

// The scripts the program runs in a page's isolated world, besides the snapshot script
// (PageSnapshot::script) and axe (AxeRun): one place, so each is written once.
namespace PageScripts {

// The body element's markup as the engine writes it out, or null without a body.
QString bodyMarkup();
// Hides the whole document before its parser starts, so the engine lays nothing out; run at the
// creation of every document of a page that only reads elements.
QString noLayout();
// Scrolls the first visible element whose address (a link's target, an image's or a linked
// file's source) is `address` into view and selects it; true when one was found. The address
// goes in as JSON, never as script text.
QString revealAddress(const QString &address);

} // namespace PageScripts
