#include "app/program.h"

#include "app/aboutbox.h"
#include "app/appicon.h"
#include "app/mainwindow.h"
#include "browser/engineenvironment.h"
#include "editor/editorwindow.h"

#include <QApplication>

void Program::prepare() {
    EngineEnvironment::prepare();
    QCoreApplication::setOrganizationName(QStringLiteral("Vantorel"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantorel Pro"));
}

void Program::describeApplication() {
    // No display name: on X11 Qt would append it to every window title, which must stay exactly
    // as the windows set them.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.vantorel.VantorelPro"));
    QGuiApplication::setWindowIcon(AppIcon::icon());
}

Program::Program()
    : m_main(std::make_unique<TForm1>(m_dialogs, m_shell)),
      m_editor(std::make_unique<TForm4>(m_dialogs)) {
    m_main->setEditorWindow(m_editor.get());
    // A child of the main window, which deletes it.
    m_main->setAboutBox(new TForm2(m_shell, m_main.get()));
}

Program::~Program() {
    // The editor window goes before the main window, which takes the About box along.
    m_editor.reset();
    m_main.reset();
}

void Program::show() {
    m_main->show();
}
