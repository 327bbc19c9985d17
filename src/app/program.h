#pragma once

#include "app/desktopshellservice.h"
#include "ui/qtdialogservice.h"

#include <memory>

class TForm1;
class TForm4;

// The program's start sequence: the main window first (it becomes the application's main
// window), then the internal editor window, then the About box. All three live until the end.
class Program final {
public:
    // What must be set before the application object exists.
    static void prepare();
    // What the application object carries: names, desktop file, icon.
    static void describeApplication();

    Program();
    ~Program();

    TForm1 &mainWindow() const { return *m_main; }
    void show();

private:
    // Which Chromium browser mode runs, and the User-Agent HTTP mode's browser request sends.
    static void chooseEngine();

    QtDialogService m_dialogs;
    DesktopShellService m_shell;
    std::unique_ptr<TForm1> m_main;
    std::unique_ptr<TForm4> m_editor;
};
