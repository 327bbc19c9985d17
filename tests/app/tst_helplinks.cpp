/*
 * Checks what the main window's help entries, web references and About box ask the desktop to
 * open, and which path the help file lookup returns. Most cases drive a real window by mouse, key
 * or menu action; the requests land in a recording shell service instead of the desktop, and the
 * test then reads them back. A new fixture is built before each data row and dropped after it, so
 * a count of one request means one for that row. The lookup case works on a temporary folder tree
 * of its own.
 */
#include "app/aboutbox.h"
#include "app/helpfile.h"
#include "app/mainwindow.h"
#include "app/vantorelapplication.h"
#include "common/formfixture.h"
#include "text/programfolder.h"
#include "ui/addressbox.h"
#include "ui/linklabel.h"
#include "ui/textpane.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Creates an empty file with its missing parent folders. A failed QVERIFY here returns only from
// this helper: the failure is recorded, but the calling test runs on.
void touch(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

} // namespace

class HelpLinksTest final : public QObject {
    Q_OBJECT
private:
    // Owns the window and both recording services. The three plain pointers below point into it,
    // so they are valid only from init() to cleanup().
    std::unique_ptr<FormFixture> m_fixture;
    TForm1 *m_form = nullptr;
    RecordingDialogService *m_dialogs = nullptr;
    RecordingShellService *m_shell = nullptr;

    // help() appends the file name directly, so this path has to end in a slash.
    QString folder() const { return ProgramFolder::path(); }

private Q_SLOTS:
    // Qt's test mode moves the writable user locations of QStandardPaths to test folders, away
    // from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        m_fixture = std::make_unique<FormFixture>();
        m_form = m_fixture->form.get();
        m_dialogs = &m_fixture->dialogs;
        m_shell = &m_fixture->shell;
        // F1 is a shortcut of the active window.
        QVERIFY(QTest::qWaitForWindowActive(m_form));
    }
    void cleanup() { m_fixture.reset(); }

    // Which file Help asks for: the program folder's copy first, then an installed one; with
    // none, the program folder's path, so the desktop reports the missing file.
    void lookup_data() {
        QTest::addColumn<QStringList>("present"); // relative to the temporary folder
        QTest::addColumn<QString>("expected");
        const QStringList none;
        // Both copies exist here, so the row fails if the installed folders are searched before
        // the program folder.
        QTest::newRow("program folder")
            << QStringList{QStringLiteral("prog/help.chm"), QStringLiteral("inst1/help.chm")}
            << QStringLiteral("prog/help.chm");
        QTest::newRow("installed")
            << QStringList{QStringLiteral("inst1/help.chm")} << QStringLiteral("inst1/help.chm");
        QTest::newRow("second installed")
            << QStringList{QStringLiteral("inst2/help.chm")} << QStringLiteral("inst2/help.chm");
        // Making the file x turns inst1/help.chm into a folder. A lookup that tested only for
        // existence would return it; the expected result is the fallback path in prog.
        QTest::newRow("a folder named help.chm is no file")
            << QStringList{QStringLiteral("inst1/help.chm/x")} << QStringLiteral("prog/help.chm");
        QTest::newRow("missing everywhere") << none << QStringLiteral("prog/help.chm");
    }
    void lookup() {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        QTemporaryDir root;
        for (const QString &file : present)
            touch(root.filePath(file));
        // Rows without a file in prog still need the folder itself, since touch() makes only the
        // parents of the files listed.
        QDir().mkpath(root.filePath(QStringLiteral("prog")));
        // The program folder is passed with a closing slash, the installed folders without one.
        // The result is compared as text, so a doubled slash would fail.
        const QString found = HelpFile::find(
            root.filePath(QStringLiteral("prog")) + QLatin1Char('/'),
            {root.filePath(QStringLiteral("inst1")), root.filePath(QStringLiteral("inst2"))});
        QCOMPARE(found, root.filePath(expected));
    }

    // Every way to Help asks the desktop once to open help.chm in the program folder, with the
    // program folder as working folder, and changes nothing in the window.
    void help_data() {
        // Either "label", "menu" or "F1" with a suffix that picks the widget to focus.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("label") << QStringLiteral("label") << true;
        QTest::newRow("menu") << QStringLiteral("menu") << true;
        QTest::newRow("F1 in the address box") << QStringLiteral("F1 Url") << true;
        QTest::newRow("F1 in the raw document") << QStringLiteral("F1 SynEdit6") << true;
        QTest::newRow("F1 in the HTTP log") << QStringLiteral("F1 SynEdit4") << true;
        QTest::newRow("F1 in browser mode") << QStringLiteral("F1 browser") << true;
        QTest::newRow("label, file missing") << QStringLiteral("label") << false;
    }
    void help() {
        QFETCH(QString, how);
        QFETCH(bool, fileThere);
        if (fileThere)
            touch(folder() + QStringLiteral("help.chm"));
        // A marker: the comparison near the end shows that asking for help left the typed address
        // alone.
        m_form->ui().address->setAddress("keep.example");
        if (how == QLatin1String("label")) {
            QTest::mouseClick(m_form->findChild<LinkLabel *>(QStringLiteral("JvHTLabel6")),
                              Qt::LeftButton);
        } else if (how == QLatin1String("menu")) {
            m_form->ui().actions.helpContents->trigger();
        } else {
            // The address box is the default target, so "F1 Url" needs no branch of its own.
            QWidget *target = m_form->ui().address;
            if (how.endsWith(QLatin1String("SynEdit6")))
                target = m_form->ui().rawDocument;
            else if (how.endsWith(QLatin1String("SynEdit4")))
                target = m_form->ui().httpLog;
            else if (how.endsWith(QLatin1String("browser"))) {
                // The mode changes before setFocus(), because a widget that is not visible gets
                // the focus only once it is shown.
                m_form->setMode(TForm1::BrowserModeTab);
                target = m_form->ui().hyperlinks;
            }
            target->setFocus();
            // The key goes to the widget that really holds the focus, which can be a child or
            // focus proxy of the target.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        }
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(m_shell->requests.at(0).verb, QStringLiteral("open"));
        QCOMPARE(m_shell->requests.at(0).target,
                 m_fixture->dir.path() + QStringLiteral("/help.chm"));
        QCOMPARE(m_shell->requests.at(0).folder, m_fixture->dir.path() + QLatin1Char('/'));
        QCOMPARE(m_form->ui().address->address(), QByteArray("keep.example"));
        // Sizes are not negative, so a sum of 0 means that both lists are empty.
        QCOMPARE(m_dialogs->errors.size() + m_dialogs->messages.size(), 0);
    }

    void references_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("address");
        const char *const rows[][2] = {
            {"HTML Home Page", "http://www.w3.org/MarkUp/"},
            {"HTML 4.01 Reference", "http://www.w3.org/TR/html4"},
            {"XHTML 1.0 Reference", "http://www.w3.org/TR/xhtml1"},
            {"XHTML Basic Reference", "http://www.w3.org/TR/xhtml-basic"},
            {"Modularization of XHTML", "http://www.w3.org/TR/xhtml-modularization"},
            {"XHTML 1.1 Reference", "http://www.w3.org/TR/xhtml11"},
            {"CSS Home Page", "http://www.w3.org/Style/CSS/"},
            {"W3C Home Page", "http://www.w3.org/"},
        };
        // The caption is both the row's name and the text by which references() finds the label.
        for (const auto &row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }
    void references() {
        QFETCH(QString, caption);
        QFETCH(QString, address);
        m_form->ui().address->setAddress("keep.example");
        m_form->setMode(TForm1::BrowserModeTab);
        const QList<LinkLabel *> labels = m_form->ui().leftPanel->findChildren<LinkLabel *>();
        // Takes the first label with this text, so captions in the panel have to be unique.
        const auto it = std::find_if(labels.begin(), labels.end(),
                                     [&](LinkLabel *l) { return l->text() == caption; });
        QVERIFY(it != labels.end());
        QTest::mouseClick(*it, Qt::LeftButton);
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(m_shell->requests.at(0).verb, QStringLiteral("open"));
        QCOMPARE(m_shell->requests.at(0).target, address);
        // A web address is opened without a working folder, unlike the help file.
        QCOMPARE(m_shell->requests.at(0).folder, QString());
        QCOMPARE(m_form->mode(), int(TForm1::BrowserModeTab));
        QCOMPARE(m_form->ui().address->address(), QByteArray("keep.example"));
    }

    // The About link and Help > About show the box modally; Enter right away opens the maker's
    // site through the same desktop service and closes the box.
    void about_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("label") << false;
        QTest::newRow("menu") << true;
    }
    void about() {
        QFETCH(bool, fromMenu);
        // The box lives on the stack although the form is its parent: it is destroyed at the end
        // of this function, before cleanup() deletes the form, so it is not deleted twice.
        TForm2 box(*m_shell, m_form);
        m_form->setAboutBox(&box);
        bool wasModal = false;
        // Queued before the box opens, because the click or trigger below returns only when the
        // modal box closes; the timer fires inside the box's own event loop. If the box does not
        // become active within qWaitFor's default five seconds, no key is sent, the ten-second
        // timer closes the box and the request count fails.
        QTimer::singleShot(0, &box, [&] {
            wasModal = box.isModal();
            // A tool window counts as active with its parent; wait for the box itself.
            if (QTest::qWaitFor([&] { return QApplication::activeWindow() == &box; }))
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // Never leave the test stuck in the box's event loop.
        QTimer::singleShot(10000, &box, [&] { box.done(-1); });
        if (fromMenu)
            m_form->ui().actions.about->trigger();
        else
            QTest::mouseClick(m_form->findChild<LinkLabel *>(QStringLiteral("JvHTLabel5")),
                              Qt::LeftButton);
        // Comes before the checks, since a failing QVERIFY returns at once and would leave the
        // form with a pointer to a destroyed box.
        m_form->setAboutBox(nullptr);
        QVERIFY(wasModal);
        QVERIFY(!box.isVisible());
        QCOMPARE(m_shell->requests.size(), 1);
        QCOMPARE(m_shell->requests.at(0).target, QStringLiteral("https://vantorel.example"));
    }

    void referenceOrder() {
        // The panel lists the references in this order, after the two program links.
        QStringList captions;
        // findChildren follows the object tree, normally the order of creation, so this checks
        // child order and not positions on the screen.
        const QList<LinkLabel *> labels = m_form->ui().leftPanel->findChildren<LinkLabel *>();
        for (LinkLabel *l : labels)
            captions << l->text();
        // The whole list is compared, so an extra or missing label fails too. "Help  Contents" has
        // two spaces.
        QCOMPARE(
            captions,
            (QStringList{
                QStringLiteral("Help  Contents"), QStringLiteral("About Vantorel"),
                QStringLiteral("HTML Home Page"), QStringLiteral("HTML 4.01 Reference"),
                QStringLiteral("XHTML 1.0 Reference"), QStringLiteral("XHTML Basic Reference"),
                QStringLiteral("Modularization of XHTML"), QStringLiteral("XHTML 1.1 Reference"),
                QStringLiteral("CSS Home Page"), QStringLiteral("W3C Home Page")}));
    }
};

// Written out instead of a QTEST macro because the window is tested under the program's own
// application class. The application is declared first and so outlives the test object.
int main(int argc, char **argv) {
    VantorelApplication app(argc, argv);
    HelpLinksTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helplinks.moc"
