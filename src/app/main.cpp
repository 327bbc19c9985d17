#include "app/aboutbox.h"
#include "app/appicon.h"
#include "app/desktopshellservice.h"
#include "app/mainwindow.h"
#include "app/qtdialogservice.h"
#include "app/vantorelapplication.h"
#include "editor/editorwindow.h"

#include <unistd.h>

int main(int argc, char **argv) {
    // Qt WebEngine's sandbox cannot run as root.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantorel"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantorel Pro"));
    VantorelApplication app(argc, argv);
    app.setApplicationDisplayName(QStringLiteral("Vantorel Pro"));
    app.setDesktopFileName(QStringLiteral("vantorel-pro"));
    app.setWindowIcon(AppIcon::icon());

    QtDialogService dialogs;
    DesktopShellService shell;
    TForm1 mainWindow(dialogs, shell);
    TForm4 editor(dialogs);
    TForm2 about(shell, &mainWindow);
    mainWindow.setEditorWindow(&editor);
    mainWindow.setAboutBox(&about);
    mainWindow.show();
    return app.exec();
}
