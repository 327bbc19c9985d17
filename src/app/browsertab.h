#pragma once

class QWidget;
struct MainWindowUi;

// The browser mode tab: the cancel strip with the File button, the preview area (the engine's view
// is created there on first use) and the result tabs: the parsed body and the five list pages.
// Fills the browser mode's members of `ui`; the window connects them.
namespace BrowserTab {

QWidget *build(MainWindowUi &ui, QWidget *parent);

} // namespace BrowserTab
