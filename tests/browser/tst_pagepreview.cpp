#include "browser/browserpage.h"
#include "browser/pagepreview.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QJsonValue>
#include <QLineEdit>
#include <QtTest>

namespace {

QUrl fixture(const char *name) {
    return QUrl::fromLocalFile(QStringLiteral(VANTOREL_TEST_DATA "/browser/") +
                               QLatin1String(name));
}

// The value of an expression in the page, waited for (undefined when it could not run).
QJsonValue evaluate(BrowserPage *page, const QString &expression) {
    QJsonValue result(QJsonValue::Undefined);
    bool done = false;
    QObject context;
    page->runJavaScript(expression, &context, [&](const QJsonValue &value) {
        result = value;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, 30000))
        qWarning("no answer to %s", qPrintable(expression));
    return result;
}

// A JPEG frame's colour is close to the page's, not equal to it.
bool near(const QImage &frame, QPoint at, QColor expected) {
    if (!frame.rect().contains(at))
        return false;
    const QColor got = frame.pixelColor(at);
    return qAbs(got.red() - expected.red()) < 40 && qAbs(got.green() - expected.green()) < 40 &&
           qAbs(got.blue() - expected.blue()) < 40;
}

// Events carry their own times, so the presses of one gesture count as a double or triple click
// and those of separate gestures never do.
ulong eventTime = 1000;

void click(QWidget *widget, QPoint at, int count) {
    eventTime += 10000;
    for (int i = 0; i < count; ++i) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const bool press = type == QEvent::MouseButtonPress;
            QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                              press ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            event.setTimestamp(eventTime += 20);
            QApplication::sendEvent(widget, &event);
        }
    }
}

// The pointer's way from one point to another as a burst of moves, faster than the engine
// answers them.
void move(QWidget *widget, QPointF from, QPointF to, int steps = 30) {
    for (int i = 1; i <= steps; ++i) {
        const QPointF at = from + (to - from) * i / steps;
        QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(eventTime += 5);
        QApplication::sendEvent(widget, &event);
    }
}

// Types into the focused widget: characters as their keys, stand-ins for keys that type nothing
// (⇥ Tab, ⇤ Shift+Tab, ⇲ Ctrl+Tab, ⌫ Backspace, ← Left, Ⓐ Ctrl+A), and «...» as one input-method
// commit.
void type(const QString &keys) {
    const QHash<QChar, QPair<Qt::Key, Qt::KeyboardModifiers>> named{
        {u'⇥', {Qt::Key_Tab, Qt::NoModifier}},      {u'⇤', {Qt::Key_Backtab, Qt::ShiftModifier}},
        {u'⇲', {Qt::Key_Tab, Qt::ControlModifier}}, {u'⌫', {Qt::Key_Backspace, Qt::NoModifier}},
        {u'←', {Qt::Key_Left, Qt::NoModifier}},     {u'Ⓐ', {Qt::Key_A, Qt::ControlModifier}},
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        QWidget *widget = QApplication::focusWidget();
        const QChar c = keys.at(i);
        if (c == u'«') {
            const qsizetype end = keys.indexOf(u'»', i);
            QInputMethodEvent event;
            event.setCommitString(keys.mid(i + 1, end - i - 1));
            QApplication::sendEvent(widget, &event);
            i = end;
        } else if (named.contains(c)) {
            QTest::keyClick(widget, named.value(c).first, named.value(c).second);
        } else {
            const char16_t upper = c.toUpper().unicode();
            const Qt::Key key = upper < 0x100 ? Qt::Key(upper) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, widget, key, QString(c),
                                c.isUpper() ? Qt::ShiftModifier : Qt::NoModifier);
        }
    }
}

} // namespace

class PagePreviewTest final : public QObject {
    Q_OBJECT
private:
    // Shows the fixture page in the preview at a size; empty once a frame of that size is in,
    // else what went wrong.
    static QString open(PagePreview &preview, BrowserPage &page, QSize size) {
        preview.setPage(&page);
        preview.resize(size);
        preview.window()->show();
        QSignalSpy finished(&page, &BrowserPage::loadFinished);
        QSignalSpy failed(&page, &BrowserPage::engineFailed);
        QSignalSpy ended(&page, &BrowserPage::rendererEnded);
        page.load(fixture("preview-page.html"));
        const auto why = [&](const char *what) {
            QString text = QLatin1String(what);
            for (const QSignalSpy *spy : {&failed, &ended})
                if (!spy->isEmpty())
                    text += QStringLiteral("; ") + spy->constFirst().constFirst().toString();
            return text;
        };
        if (!QTest::qWaitFor([&] { return !finished.isEmpty() || !failed.isEmpty(); }, 60000) ||
            !failed.isEmpty())
            return why("the page did not load");
        const bool framed = QTest::qWaitFor(
            [&] {
                const QImage frame = preview.lastFrame();
                return frame.size() == size && near(frame, {100, 30}, QColor(0xcc, 0, 0));
            },
            30000);
        return framed ? QString() : why("no frame of the page came");
    }

private Q_SLOTS:
    // Frames come at the widget's size with the page laid out in it, follow a resize and come
    // again after the widget was hidden; without a page the widget is white.
    void framesFollowTheWidget() {
        BrowserPage page;
        PagePreview preview;
        QCOMPARE(open(preview, page, QSize(400, 300)), QString());
        QCOMPARE(evaluate(&page, QStringLiteral("innerWidth + 'x' + innerHeight")).toString(),
                 QStringLiteral("400x300"));
        QVERIFY(near(preview.lastFrame(), {300, 30}, QColor(0, 0xaa, 0)));
        QVERIFY(near(preview.lastFrame(), {300, 250}, Qt::white));
        // What the widget paints is the frame, at the place the page has it.
        QTRY_VERIFY(near(preview.grab().toImage(), {300, 30}, QColor(0, 0xaa, 0)));

        preview.resize(640, 360);
        QTRY_COMPARE_WITH_TIMEOUT(preview.lastFrame().size(), QSize(640, 360), 10000);
        QCOMPARE(evaluate(&page, QStringLiteral("innerWidth + 'x' + innerHeight")).toString(),
                 QStringLiteral("640x360"));

        preview.hide();
        evaluate(&page, QStringLiteral("document.body.style.background = '#00f'"));
        preview.show();
        QTRY_VERIFY_WITH_TIMEOUT(near(preview.lastFrame(), {500, 300}, Qt::blue), 10000);

        preview.setPage(nullptr);
        QVERIFY(preview.lastFrame().isNull());
        QVERIFY(near(preview.grab().toImage(), {500, 300}, Qt::white));
    }

    // Two pages shown at once both paint: a page made after another does not hide it.
    void twoPagesAtOnce() {
        BrowserPage first;
        PagePreview firstPreview;
        QCOMPARE(open(firstPreview, first, QSize(400, 300)), QString());
        BrowserPage second;
        PagePreview secondPreview;
        QCOMPARE(open(secondPreview, second, QSize(300, 200)), QString());
        evaluate(&first, QStringLiteral("document.body.style.background = '#00f'"));
        evaluate(&second, QStringLiteral("document.body.style.background = '#0f0'"));
        QTRY_VERIFY_WITH_TIMEOUT(near(firstPreview.lastFrame(), {300, 250}, Qt::blue), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(near(secondPreview.lastFrame(), {250, 150}, Qt::green), 10000);
    }

    // Clicks reach the page with their count: a link is followed, a double click selects a word
    // and a triple click its paragraph.
    void clicks_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("selected");
        const QString page = QStringLiteral("preview-page.html");
        QTest::newRow("link") << QPoint(100, 30) << 1 << QStringLiteral("preview-target.html")
                              << QString();
        QTest::newRow("double click") << QPoint(15, 180) << 2 << page << QStringLiteral("Plain");
        QTest::newRow("triple click")
            << QPoint(15, 180) << 3 << page << QStringLiteral("Plain words to point at.");
    }
    void clicks() {
        QFETCH(QPoint, at);
        QFETCH(int, count);
        QFETCH(QString, file);
        QFETCH(QString, selected);
        BrowserPage page;
        PagePreview preview;
        QCOMPARE(open(preview, page, QSize(400, 300)), QString());
        click(&preview, at, count);
        QTRY_COMPARE_WITH_TIMEOUT(page.url().fileName(), file, 10000);
        QTRY_COMPARE(evaluate(&page, QStringLiteral("getSelection().toString().trim()")).toString(),
                     selected);
    }

    // Keys and input-method text reach the focused field of the page; Tab and Shift+Tab move
    // between the page's fields, Ctrl+Tab out of the page.
    void typing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("outside");
        const auto row = [](const char *name, const char16_t *keys, const char16_t *first,
                            const char16_t *second = u"", const char16_t *outside = u"") {
            QTest::newRow(name) << QString::fromUtf16(keys) << QString::fromUtf16(first)
                                << QString::fromUtf16(second) << QString::fromUtf16(outside);
        };
        row("letters, digits, signs", u"Hello, World 42!", u"Hello, World 42!");
        row("beyond ASCII", u"wörld €", u"wörld €");
        row("backspace and arrow", u"abx⌫d←c", u"abcd");
        row("select all, then type", u"abcⒶx", u"x");
        row("tab to the next field", u"one⇥two", u"one", u"two");
        row("shift+tab back", u"⇥two⇤one", u"one", u"two");
        row("ctrl+tab leaves the page", u"ab⇲c", u"ab", u"", u"c");
        row("input method", u"a«日本»b", u"a日本b");
    }
    void typing() {
        QFETCH(QString, keys);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, outside);
        // The preview between two fields of the window, which Tab would otherwise move to.
        QWidget window;
        auto *before = new QLineEdit(&window);
        auto *preview = new PagePreview(&window);
        auto *after = new QLineEdit(&window);
        before->setGeometry(0, 0, 400, 30);
        preview->move(0, 30);
        after->setGeometry(0, 330, 400, 30);
        BrowserPage page;
        QCOMPARE(open(*preview, page, QSize(400, 300)), QString());
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(100, 95));
        QCOMPARE(QApplication::focusWidget(), preview);
        type(keys);
        QTRY_COMPARE(
            evaluate(
                &page,
                QStringLiteral(
                    "['first', 'second'].map(id => document.getElementById(id).value).join('|')"))
                .toString(),
            first + QLatin1Char('|') + second);
        QCOMPARE(after->text(), outside);
        QCOMPARE(before->text(), QString());
    }

    // The wheel scrolls the page the way it turns, sideways with Shift; turns that come faster
    // than the engine answers are all scrolled.
    void wheel_data() {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<int>("turns");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QPoint>("end");
        QTest::newRow("notch down")
            << QPoint(0, 0) << QPoint(0, -120) << QPoint() << 1 << false << QPoint(0, 53);
        QTest::newRow("notch up") << QPoint(0, 500) << QPoint(0, 120) << QPoint() << 1 << false
                                  << QPoint(0, 447);
        QTest::newRow("five notches at once")
            << QPoint(0, 0) << QPoint(0, -120) << QPoint() << 5 << false << QPoint(0, 265);
        QTest::newRow("touchpad pixels")
            << QPoint(0, 0) << QPoint(0, -120) << QPoint(0, -40) << 1 << false << QPoint(0, 40);
        QTest::newRow("shift turns it sideways")
            << QPoint(0, 0) << QPoint(0, -120) << QPoint() << 1 << true << QPoint(53, 0);
    }
    void wheel() {
        QFETCH(QPoint, start);
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(int, turns);
        QFETCH(bool, shift);
        QFETCH(QPoint, end);
        BrowserPage page;
        PagePreview preview;
        QCOMPARE(open(preview, page, QSize(400, 300)), QString());
        const QString where = QStringLiteral("scrollX + ',' + scrollY");
        const auto at = [](QPoint p) {
            return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
        };
        evaluate(&page, QStringLiteral("scrollTo(%1)").arg(at(start)));
        QCOMPARE(evaluate(&page, where).toString(), at(start));
        const QPointF point(200, 250);
        for (int i = 0; i < turns; ++i) {
            QWheelEvent event(point, preview.mapToGlobal(point), pixels, angle, Qt::NoButton,
                              shift ? Qt::ShiftModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&preview, &event);
        }
        QTRY_COMPARE_WITH_TIMEOUT(evaluate(&page, where).toString(), at(end), 10000);
    }

    // The link under the pointer is reported, and its end when the pointer moves off it or
    // leaves the widget; the pointer takes the shape the page gives the place.
    void hover_data() {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("shape");
        QTest::newRow("another link")
            << QPoint(300, 30)
            << fixture("preview-target.html").toString() + QStringLiteral("#other")
            << int(Qt::PointingHandCursor);
        QTest::newRow("text field") << QPoint(100, 95) << QString() << int(Qt::IBeamCursor);
        QTest::newRow("words") << QPoint(15, 180) << QString() << int(Qt::IBeamCursor);
        QTest::newRow("nothing") << QPoint(350, 250) << QString() << int(Qt::ArrowCursor);
    }
    void hover() {
        QFETCH(QPoint, to);
        QFETCH(QString, link);
        QFETCH(int, shape);
        BrowserPage page;
        PagePreview preview;
        QCOMPARE(open(preview, page, QSize(400, 300)), QString());
        QSignalSpy hovered(&preview, &PagePreview::linkHovered);
        const auto last = [&hovered] {
            return hovered.isEmpty() ? QStringLiteral("(none)")
                                     : hovered.constLast().constFirst().toString();
        };
        move(&preview, {350, 250}, {100, 30});
        QTRY_COMPARE_WITH_TIMEOUT(last(), fixture("preview-target.html").toString(), 10000);
        QCOMPARE(preview.cursor().shape(), Qt::PointingHandCursor);
        move(&preview, {100, 30}, to);
        QTRY_COMPARE_WITH_TIMEOUT(last(), link, 10000);
        QTRY_COMPARE(int(preview.cursor().shape()), shape);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&preview, &leave);
        QCOMPARE(last(), QString());
    }
};

QTEST_MAIN(PagePreviewTest)
#include "tst_pagepreview.moc"
