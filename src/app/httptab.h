#pragma once

class QWidget;
struct MainWindowUi;

// The HTTP mode tab: the cancel strip, the raw document with its toolbar and Wrap box, and the log
// pages (header log, Timeline) under a splitter. Fills the HTTP mode's members of `ui`; the window
// connects them.
namespace HttpTab {

QWidget *build(MainWindowUi &ui, QWidget *parent);

} // namespace HttpTab
