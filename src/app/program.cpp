#include "app/program.h"

#include "app/aboutbox.h"
#include "app/appicon.h"
#include "app/mainwindow.h"
#include "app/requestsettings.h"
#include "browser/engineenvironment.h"
#include "editor/editorwindow.h"
#include "engine/chromiumbinary.h"
#include "engine/engine.h"
#include "http/requestprofiles.h"
#include "text/programfolder.h"

#include <QApplication>
#include <QSettings>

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

void Program::chooseEngine() {
    // The command line's --chromium PATH, then the environment's choice (read by the engine),
    // then the setting Engine/Chromium of the program's settings file.
    QString choice;
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--chromium"));
    if (at > 0 && at + 1 < arguments.size())
        choice = arguments.at(at + 1);
    if (choice.isEmpty() && qEnvironmentVariableIsEmpty(ChromiumBinary::environmentVariable))
        choice = QSettings(ProgramFolder::filePath(QString::fromLatin1(RequestSettings::fileName)),
                           QSettings::IniFormat)
                     .value(QStringLiteral("Engine/Chromium"))
                     .toString();
    Engine::setBinaryChoice(choice);
    // HTTP mode's browser request names the installed Chromium's version, read when first sent.
    RequestProfiles::setBrowserAgentSource([] {
        const ChromiumBinary binary = ChromiumBinary::find(Engine::binaryChoice());
        return binary.usable() ? binary.userAgent().toLatin1() : QByteArray();
    });
}

Program::Program()
    : m_main(std::make_unique<TForm1>(m_dialogs, m_shell)),
      m_editor(std::make_unique<TForm4>(m_dialogs)) {
    chooseEngine();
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
