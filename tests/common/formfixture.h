#pragma once

#include "app/mainwindow.h"
#include "common/testservices.h"
#include "text/programfolder.h"
#include "ui/addressbox.h"
#include "ui/errorhandler.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A shown main window whose program folder is a scratch folder and whose dialogs and desktop
// requests are answered by recorders.
class FormFixture final {
public:
    QTemporaryDir dir;
    RecordingDialogService dialogs;
    RecordingShellService shell;
    std::unique_ptr<TForm1> form;

    // `history` becomes "url_list.cfg" before the window first shows (none when null).
    explicit FormFixture(const QByteArray &history = QByteArray()) {
        ProgramFolder::setOverride(dir.path());
        if (!history.isNull()) {
            QFile file(path("url_list.cfg"));
            if (file.open(QIODevice::WriteOnly))
                file.write(history);
        }
        form = std::make_unique<TForm1>(dialogs, shell);
        form->show();
        m_exposed = QTest::qWaitForWindowExposed(form.get());
    }
    ~FormFixture() {
        form.reset();
        ProgramFolder::setOverride(QString());
    }

    bool exposed() const { return m_exposed; }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // Go! as the button runs it: a failed fetch or navigation ends at the error handler.
    void go(const QByteArray &address) {
        form->ui().address->setAddress(address);
        ErrorHandler::run([this] { form->goClicked(); });
    }

private:
    bool m_exposed = false;
};
