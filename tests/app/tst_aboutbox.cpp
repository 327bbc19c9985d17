/*
 * Checks the About box's look, its texts and each way of closing it. Every test row gets a new
 * dialog built on a new recording shell service, so no row sees another's state. The look and the
 * texts are read from a box that was not opened, while the closing test opens it, sends real key
 * and mouse events, and then compares the dialog's result with the requests the shell recorded.
 */
#include "app/aboutbox.h"
#include "app/referencelinks.h"
#include "app/vantorelapplication.h"
#include "common/testservices.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

class AboutBoxTest final : public QObject {
    Q_OBJECT
private:
    // Declared before the box, which is built on a reference to it, so that the box is destroyed
    // first.
    std::unique_ptr<RecordingShellService> m_shell;
    std::unique_ptr<TForm2> m_box;

    void openBox() {
        m_box->open();
        // Keyboard focus belongs to the active window, so the focus checks and key presses that
        // follow need this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_box.get()));
    }

private Q_SLOTS:
    void init() {
        m_shell = std::make_unique<RecordingShellService>();
        m_box = std::make_unique<TForm2>(*m_shell);
    }
    // The box must go before the next init() replaces the shell it refers to.
    void cleanup() { m_box.reset(); }

    void window() {
        QCOMPARE(m_box->windowTitle(), QStringLiteral("About Vantorel Pro"));
        QVERIFY(m_box->windowFlags().testFlag(Qt::Tool));
        QVERIFY(!m_box->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!m_box->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(m_box->size(), QSize(429, 222));
        QCOMPARE(m_box->pos(), QPoint(250, 175));

        QCOMPARE(m_box->dxButton1()->size(), QSize(157, 26));
        QCOMPARE(m_box->dxButton1()->text(), ReferenceLinks::settings().makerSite);
        QVERIFY(!m_box->dxButton1()->icon().isNull());
        QCOMPARE(m_box->dxButton2()->size(), QSize(107, 41));
        QCOMPARE(m_box->dxButton2()->text(), QStringLiteral("OK"));
        QVERIFY(m_box->dxButton2()->font().bold());
        QVERIFY(!m_box->dxButton2()->icon().isNull());
        // Tab order: the site button, then "OK"; nothing else takes the focus.
        QList<QWidget *> tabChain;
        // The focus chain is a ring that also holds widgets Tab skips, so the walk ends on coming
        // back to the box and keeps only those whose policy has the Tab bit: StrongFocus has it,
        // ClickFocus does not.
        for (QWidget *w = m_box->nextInFocusChain(); w != m_box.get(); w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus)
                tabChain << w;
        }
        QCOMPARE(tabChain, (QList<QWidget *>{m_box->dxButton1(), m_box->dxButton2()}));

        // The left-to-right gradient: red at the left edge, black at the right.
        const QImage shot = m_box->grab().toImage();
        // A linear fall from 255 to 0 across 429 pixels gives about 254 at x = 1 and about 1 at x
        // = 427, so both limits leave room for rounding.
        QCOMPARE(shot.pixelColor(1, 110).red() > 240, true);
        QCOMPARE(shot.pixelColor(427, 110).red() < 10, true);
    }

    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("pixelSize");
        QTest::newRow("name") << QStringLiteral("Vantorel Pro") << QColor(Qt::yellow) << 19;
        QTest::newRow("version") << QStringLiteral("version 1.1") << QColor(Qt::yellow) << 13;
        QTest::newRow("more") << QStringLiteral("Get more web tools from our site:")
                              << QColor(Qt::green) << 13;
        QTest::newRow("support") << QStringLiteral("Support Email: help@vantorel.example")
                                 << QColor(Qt::green) << 13;
    }
    void texts() {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(int, pixelSize);
        const QList<QLabel *> labels = m_box->findChildren<QLabel *>();
        // Labels are found by their exact text, so a changed wording fails as a missing label,
        // with the text as the message.
        const auto it = std::find_if(labels.begin(), labels.end(),
                                     [&](QLabel *l) { return l->text() == text; });
        // A failed check returns from the test here, which keeps the end iterator from being
        // dereferenced below.
        QVERIFY2(it != labels.end(), qPrintable(text));
        QCOMPARE((*it)->palette().color(QPalette::WindowText), colour);
        QCOMPARE((*it)->font().pixelSize(), pixelSize);
        QVERIFY((*it)->font().bold());
        // Shown whole, and clear of the buttons.
        QVERIFY((*it)->sizeHint().width() <= (*it)->width());
        // Geometry is relative to the parent widget, so this comparison relies on labels and
        // buttons having the same parent.
        QVERIFY(!(*it)->geometry().intersects(m_box->dxButton1()->geometry()));
        QVERIFY(!(*it)->geometry().intersects(m_box->dxButton2()->geometry()));
    }

    // How the box is closed, what it asks the desktop to open and the result it ends with.
    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("opensSite");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter at once") << QStringLiteral("enter") << true << int(QDialog::Accepted);
        QTest::newRow("click site") << QStringLiteral("site") << true << int(QDialog::Accepted);
        // Accepted stands for leaving through the site button; OK ends with Rejected, just as
        // Escape does.
        QTest::newRow("click OK") << QStringLiteral("ok") << false << int(QDialog::Rejected);
        QTest::newRow("Tab, then Enter")
            << QStringLiteral("tab enter") << false << int(QDialog::Rejected);
        QTest::newRow("Escape") << QStringLiteral("escape") << false << int(QDialog::Rejected);
    }
    void closing() {
        QFETCH(QString, how);
        QFETCH(bool, opensSite);
        QFETCH(int, result);
        // The box is reused: the second opening must behave exactly as the first.
        for (int opening = 1; opening <= 2; ++opening) {
            // Requests from the first opening would otherwise add up: a row that opens the site
            // would count 2 the second time.
            m_shell->requests.clear();
            openBox();
            QCOMPARE(m_box->pos(), QPoint(250, 175));
            QVERIFY(m_box->dxButton1()->isDefault());
            // On the second opening this also proves that focus returns to the site button, since
            // the Tab row left it on OK.
            QCOMPARE(QApplication::focusWidget(), m_box->dxButton1());
            if (how == QLatin1String("enter")) {
                // The key goes to whichever widget has the focus, so the row tests what a user's
                // Enter would do rather than a chosen button.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (how == QLatin1String("site")) {
                QTest::mouseClick(m_box->dxButton1(), Qt::LeftButton);
            } else if (how == QLatin1String("ok")) {
                QTest::mouseClick(m_box->dxButton2(), Qt::LeftButton);
            } else if (how == QLatin1String("tab enter")) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), m_box->dxButton2());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            // Closing may need the event loop, so this polls until the box is hidden; only then
            // are the result and the requests read.
            QTRY_VERIFY(!m_box->isVisible());
            QCOMPARE(m_box->result(), result);
            // Checked before at(0) below, which needs an entry to exist.
            QCOMPARE(m_shell->requests.size(), opensSite ? 1 : 0);
            if (opensSite) {
                QCOMPARE(m_shell->requests.at(0).verb, QStringLiteral("open"));
                QCOMPARE(m_shell->requests.at(0).target,
                         QStringLiteral("https://vantorel.example"));
                QCOMPARE(m_shell->requests.at(0).folder, QString());
            }
        }
    }
};

// The application object has to exist before any widget is made, and here it is the program's own
// class, so main is written out. The exit code is that of qExec, which is 0 only when no test
// failed.
int main(int argc, char **argv) {
    VantorelApplication app(argc, argv);
    AboutBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aboutbox.moc"
