#include "browser/pagepreview.h"

#include "browser/browserpage.h"
#include "browser/pagescripts.h"
#include "engine/devtoolssession.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QInputMethodEvent>
#include <QJsonValue>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// A window dragged to a new size sends a resize per step; the page lays out once it rests.
constexpr int resizeDebounceMs = 120;
// An input command waits for the renderer's answer; one that hangs must not hold the pointer's
// moves for the protocol's whole time limit.
constexpr int inputTimeoutMs = 5000;
constexpr int screencastQuality = 80;
// Chromium's own Linux windows scroll 53 pixels per wheel notch at the usual three lines.
constexpr qreal pixelsPerNotchAtThreeLines = 53.0;

int modifierBits(Qt::KeyboardModifiers modifiers) {
    int bits = 0;
    if (modifiers & Qt::AltModifier)
        bits |= 1;
    if (modifiers & Qt::ControlModifier)
        bits |= 2;
    if (modifiers & Qt::MetaModifier)
        bits |= 4;
    if (modifiers & Qt::ShiftModifier)
        bits |= 8;
    return bits;
}

QString buttonName(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton:
        return QStringLiteral("left");
    case Qt::RightButton:
        return QStringLiteral("right");
    case Qt::MiddleButton:
        return QStringLiteral("middle");
    case Qt::BackButton:
        return QStringLiteral("back");
    case Qt::ForwardButton:
        return QStringLiteral("forward");
    default:
        return QStringLiteral("none");
    }
}

int buttonBits(Qt::MouseButtons buttons) {
    int bits = 0;
    if (buttons & Qt::LeftButton)
        bits |= 1;
    if (buttons & Qt::RightButton)
        bits |= 2;
    if (buttons & Qt::MiddleButton)
        bits |= 4;
    if (buttons & Qt::BackButton)
        bits |= 8;
    if (buttons & Qt::ForwardButton)
        bits |= 16;
    return bits;
}

// A key as the DOM names it: its value (key), its place on a US keyboard (code) and the Windows
// key code pages still read as keyCode.
struct DomKey {
    QString key;
    QString code;
    int keyCode = 0;
    bool keypad = false;
};

struct NamedKey {
    int qtKey;
    const char *key;
    const char *code;
    int keyCode;
};

constexpr NamedKey namedKeys[] = {
    {Qt::Key_Backspace, "Backspace", "Backspace", 8},
    {Qt::Key_Tab, "Tab", "Tab", 9},
    {Qt::Key_Backtab, "Tab", "Tab", 9},
    {Qt::Key_Return, "Enter", "Enter", 13},
    {Qt::Key_Enter, "Enter", "NumpadEnter", 13},
    {Qt::Key_Shift, "Shift", "ShiftLeft", 16},
    {Qt::Key_Control, "Control", "ControlLeft", 17},
    {Qt::Key_Alt, "Alt", "AltLeft", 18},
    {Qt::Key_AltGr, "AltGraph", "AltRight", 18},
    {Qt::Key_Pause, "Pause", "Pause", 19},
    {Qt::Key_CapsLock, "CapsLock", "CapsLock", 20},
    {Qt::Key_Escape, "Escape", "Escape", 27},
    {Qt::Key_Space, " ", "Space", 32},
    {Qt::Key_PageUp, "PageUp", "PageUp", 33},
    {Qt::Key_PageDown, "PageDown", "PageDown", 34},
    {Qt::Key_End, "End", "End", 35},
    {Qt::Key_Home, "Home", "Home", 36},
    {Qt::Key_Left, "ArrowLeft", "ArrowLeft", 37},
    {Qt::Key_Up, "ArrowUp", "ArrowUp", 38},
    {Qt::Key_Right, "ArrowRight", "ArrowRight", 39},
    {Qt::Key_Down, "ArrowDown", "ArrowDown", 40},
    {Qt::Key_Print, "PrintScreen", "PrintScreen", 44},
    {Qt::Key_Insert, "Insert", "Insert", 45},
    {Qt::Key_Delete, "Delete", "Delete", 46},
    {Qt::Key_Meta, "Meta", "MetaLeft", 91},
    {Qt::Key_Menu, "ContextMenu", "ContextMenu", 93},
    {Qt::Key_NumLock, "NumLock", "NumLock", 144},
    {Qt::Key_ScrollLock, "ScrollLock", "ScrollLock", 145},
};

// The printable keys other than letters (digits and signs), shifted or not, on a US keyboard.
struct PunctuationKey {
    char plain;
    char shifted;
    const char *code;
    int keyCode;
};

constexpr PunctuationKey punctuationKeys[] = {
    {'-', '_', "Minus", 189},        {'=', '+', "Equal", 187},      {'[', '{', "BracketLeft", 219},
    {']', '}', "BracketRight", 221}, {'\\', '|', "Backslash", 220}, {';', ':', "Semicolon", 186},
    {'\'', '"', "Quote", 222},       {',', '<', "Comma", 188},      {'.', '>', "Period", 190},
    {'/', '?', "Slash", 191},        {'`', '~', "Backquote", 192},  {'1', '!', "Digit1", 49},
    {'2', '@', "Digit2", 50},        {'3', '#', "Digit3", 51},      {'4', '$', "Digit4", 52},
    {'5', '%', "Digit5", 53},        {'6', '^', "Digit6", 54},      {'7', '&', "Digit7", 55},
    {'8', '*', "Digit8", 56},        {'9', '(', "Digit9", 57},      {'0', ')', "Digit0", 48},
};

// Text a key types into the page: printable characters and the carriage return of Enter (which
// submits forms); Backspace, Tab, Escape and Delete act through their key alone.
bool typesText(const QString &text) {
    if (text == QLatin1String("\r"))
        return true;
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

DomKey domKey(const QKeyEvent *event) {
    DomKey dom;
    const int qtKey = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    dom.keypad = event->modifiers() & Qt::KeypadModifier;
    const QString text = event->text();
    for (const NamedKey &named : namedKeys) {
        if (named.qtKey == qtKey) {
            dom.key = QLatin1String(named.key);
            dom.code = QLatin1String(named.code);
            dom.keyCode = named.keyCode;
            return dom;
        }
    }
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        dom.key = dom.code = QStringLiteral("F%1").arg(qtKey - Qt::Key_F1 + 1);
        dom.keyCode = 112 + qtKey - Qt::Key_F1;
        return dom;
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        const QChar letter(qtKey);
        dom.code = QStringLiteral("Key") + letter;
        dom.keyCode = qtKey;
        dom.key = typesText(text) ? text : (shift ? letter : letter.toLower());
        return dom;
    }
    if (dom.keypad && qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) {
        dom.key = QString(QChar(qtKey));
        dom.code = QStringLiteral("Numpad") + dom.key;
        dom.keyCode = 96 + qtKey - Qt::Key_0;
        return dom;
    }
    if (dom.keypad) {
        static constexpr struct {
            int qtKey;
            const char *code;
            int keyCode;
        } keypad[] = {
            {Qt::Key_Asterisk, "NumpadMultiply", 106}, {Qt::Key_Plus, "NumpadAdd", 107},
            {Qt::Key_Minus, "NumpadSubtract", 109},    {Qt::Key_Period, "NumpadDecimal", 110},
            {Qt::Key_Comma, "NumpadDecimal", 110},     {Qt::Key_Slash, "NumpadDivide", 111}};
        for (const auto &k : keypad) {
            if (k.qtKey == qtKey) {
                dom.key = typesText(text) ? text : QString(QChar(qtKey));
                dom.code = QLatin1String(k.code);
                dom.keyCode = k.keyCode;
                return dom;
            }
        }
    }
    for (const PunctuationKey &p : punctuationKeys) {
        if (qtKey == p.plain || qtKey == p.shifted) {
            dom.key = typesText(text) ? text : QString(QChar(qtKey));
            dom.code = QLatin1String(p.code);
            dom.keyCode = p.keyCode;
            return dom;
        }
    }
    // Letters of other alphabets and other layouts' keys: their value is what they type.
    dom.key = typesText(text) ? text : QStringLiteral("Unidentified");
    return dom;
}

Qt::CursorShape cursorShape(const QString &css) {
    static const QHash<QString, Qt::CursorShape> shapes{
        {QStringLiteral("pointer"), Qt::PointingHandCursor},
        {QStringLiteral("text"), Qt::IBeamCursor},
        {QStringLiteral("vertical-text"), Qt::IBeamCursor},
        {QStringLiteral("wait"), Qt::WaitCursor},
        {QStringLiteral("progress"), Qt::BusyCursor},
        {QStringLiteral("crosshair"), Qt::CrossCursor},
        {QStringLiteral("help"), Qt::WhatsThisCursor},
        {QStringLiteral("move"), Qt::SizeAllCursor},
        {QStringLiteral("all-scroll"), Qt::SizeAllCursor},
        {QStringLiteral("not-allowed"), Qt::ForbiddenCursor},
        {QStringLiteral("no-drop"), Qt::ForbiddenCursor},
        {QStringLiteral("grab"), Qt::OpenHandCursor},
        {QStringLiteral("grabbing"), Qt::ClosedHandCursor},
        {QStringLiteral("col-resize"), Qt::SplitHCursor},
        {QStringLiteral("row-resize"), Qt::SplitVCursor},
        {QStringLiteral("ew-resize"), Qt::SizeHorCursor},
        {QStringLiteral("e-resize"), Qt::SizeHorCursor},
        {QStringLiteral("w-resize"), Qt::SizeHorCursor},
        {QStringLiteral("ns-resize"), Qt::SizeVerCursor},
        {QStringLiteral("n-resize"), Qt::SizeVerCursor},
        {QStringLiteral("s-resize"), Qt::SizeVerCursor},
        {QStringLiteral("nesw-resize"), Qt::SizeBDiagCursor},
        {QStringLiteral("ne-resize"), Qt::SizeBDiagCursor},
        {QStringLiteral("sw-resize"), Qt::SizeBDiagCursor},
        {QStringLiteral("nwse-resize"), Qt::SizeFDiagCursor},
        {QStringLiteral("nw-resize"), Qt::SizeFDiagCursor},
        {QStringLiteral("se-resize"), Qt::SizeFDiagCursor},
        {QStringLiteral("none"), Qt::BlankCursor},
    };
    return shapes.value(css, Qt::ArrowCursor);
}

} // namespace

PagePreview::PagePreview(QWidget *parent)
    : QWidget(parent), m_resizeDebounce(new QTimer(this)),
      m_decoder(new QFutureWatcher<QImage>(this)) {
    setAccessibleName(QStringLiteral("Page preview"));
    setAccessibleDescription(QStringLiteral(
        "The page as the browser engine paints it; its text, links and images are listed in the "
        "panes beside it. Tab moves within the page; Ctrl+Tab leaves it."));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // A right click is the page's (its own menu, or its script's); no menu of a parent widget
    // opens over it.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAttribute(Qt::WA_InputMethodEnabled);
    // Every pixel is painted: the frame, and white where there is none.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_resizeDebounce->setSingleShot(true);
    m_resizeDebounce->setInterval(resizeDebounceMs);
    connect(m_resizeDebounce, &QTimer::timeout, this, [this] {
        applyViewport();
        updateStreaming();
    });
    connect(m_decoder, &QFutureWatcher<QImage>::finished, this, &PagePreview::decoded);
}

PagePreview::~PagePreview() {
    stopStreaming();
}

BrowserPage *PagePreview::page() const {
    return m_page;
}

void PagePreview::setPage(BrowserPage *page) {
    if (page == m_page)
        return;
    detachSession();
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    m_rendererGone = false;
    clearFrame();
    setHoveredLink(QString());
    if (!page)
        return;
    connect(page, &BrowserPage::created, this, &PagePreview::attachSession);
    connect(page, &BrowserPage::rendererEnded, this, [this] {
        m_rendererGone = true;
        m_streaming = false;
        clearFrame();
    });
    connect(page, &BrowserPage::loadStarted, this, [this] {
        if (m_rendererGone) {
            m_rendererGone = false;
            updateStreaming(true);
        }
    });
    connect(page, &BrowserPage::engineFailed, this, [this] {
        detachSession();
        clearFrame();
    });
    // A new document under a pointer that stood still.
    connect(page, &BrowserPage::urlChanged, this, [this] {
        if (m_pointerInside)
            requestHover();
    });
    connect(page, &BrowserPage::loadFinished, this, [this] {
        if (m_pointerInside)
            requestHover();
    });
    applyViewport();
    attachSession();
}

void PagePreview::attachSession() {
    DevToolsSession *session = m_page ? m_page->session() : nullptr;
    if (session == m_session && session)
        return;
    detachSession();
    if (!session || session->isEnded())
        return;
    m_session = session;
    connect(session, &DevToolsSession::event, this, &PagePreview::onEvent);
    connect(session, &DevToolsSession::ended, this, [this] {
        detachSession();
        clearFrame();
    });
    applyViewport();
    updateStreaming(true);
}

void PagePreview::detachSession() {
    stopStreaming();
    if (m_session)
        disconnect(m_session, nullptr, this, nullptr);
    m_session = nullptr;
    ++m_generation;
    m_moveInFlight = m_hasWaitingMove = m_wheelInFlight = false;
    m_wheelDelta = QPointF();
    m_hoverInFlight = m_hoverAgain = false;
    if (m_hasWaiting) {
        acknowledge(m_waitingFrame);
        m_hasWaiting = false;
    }
}

void PagePreview::clearFrame() {
    m_frame = QImage();
    m_frameCssSize = QSizeF();
    update();
}

bool PagePreview::live() const {
    return m_session && !m_session->isEnded();
}

bool PagePreview::shown() const {
    return m_shown && isVisible() && !size().isEmpty();
}

QSize PagePreview::deviceSize() const {
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void PagePreview::applyViewport() {
    // A widget not yet shown has no size of its own; the page keeps the one it has.
    if (m_page && shown())
        m_page->setViewport(size(), devicePixelRatioF());
}

void PagePreview::updateStreaming(bool restart) {
    if (!live() || !shown() || m_rendererGone) {
        stopStreaming();
        return;
    }
    const QSize device = deviceSize();
    if (m_streaming && !restart && m_streamSize == device)
        return;
    stopStreaming();
    m_streaming = true;
    m_streamSize = device;
    // Only the front page of an engine window paints.
    m_session->send(QStringLiteral("Page.bringToFront"));
    m_session->send(QStringLiteral("Page.startScreencast"),
                    {{QStringLiteral("format"), QStringLiteral("jpeg")},
                     {QStringLiteral("quality"), screencastQuality},
                     {QStringLiteral("maxWidth"), device.width()},
                     {QStringLiteral("maxHeight"), device.height()},
                     {QStringLiteral("everyNthFrame"), 1}});
}

void PagePreview::stopStreaming() {
    if (m_streaming && live())
        m_session->send(QStringLiteral("Page.stopScreencast"));
    m_streaming = false;
}

void PagePreview::onEvent(const QString &method, const QJsonObject &params) {
    if (method == QLatin1String("Page.screencastFrame"))
        onFrame(params);
}

void PagePreview::onFrame(const QJsonObject &params) {
    Frame frame;
    frame.session = m_session;
    frame.ackId = params.value(QLatin1String("sessionId")).toInt();
    frame.data = params.value(QLatin1String("data")).toString();
    const QJsonObject metadata = params.value(QLatin1String("metadata")).toObject();
    frame.cssSize = QSizeF(metadata.value(QLatin1String("deviceWidth")).toDouble(),
                           metadata.value(QLatin1String("deviceHeight")).toDouble());
    if (m_decoding) {
        // Only the newest frame waits; the one it replaces is answered at once, as the engine
        // holds back further frames while a couple are unanswered.
        if (m_hasWaiting)
            acknowledge(m_waitingFrame);
        m_waitingFrame = frame;
        m_hasWaiting = true;
        return;
    }
    decode(frame);
}

void PagePreview::decode(const Frame &frame) {
    m_decoding = true;
    m_decodingFrame = frame;
    const QString data = frame.data;
    // Decoding a full-window JPEG takes milliseconds the window's thread is better without.
    m_decoder->setFuture(QtConcurrent::run(
        [data] { return QImage::fromData(QByteArray::fromBase64(data.toLatin1()), "JPEG"); }));
}

void PagePreview::decoded() {
    m_decoding = false;
    const Frame frame = std::exchange(m_decodingFrame, Frame());
    // Answered only now: the engine keeps at most a couple of frames unanswered, so a window
    // that falls behind is sent fewer frames instead of a queue of them.
    acknowledge(frame);
    const QImage image = m_decoder->result();
    if (frame.session == m_session && m_session && !image.isNull()) {
        m_frame = image;
        m_frameCssSize = frame.cssSize;
        update();
        Q_EMIT frameShown();
    }
    if (m_hasWaiting) {
        m_hasWaiting = false;
        decode(std::exchange(m_waitingFrame, Frame()));
    }
}

void PagePreview::acknowledge(const Frame &frame) {
    if (frame.session && !frame.session->isEnded())
        frame.session->send(QStringLiteral("Page.screencastFrameAck"),
                            {{QStringLiteral("sessionId"), frame.ackId}});
}

void PagePreview::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QSizeF css;
    if (!m_frame.isNull())
        css = m_frameCssSize.isEmpty() ? QSizeF(m_frame.size()) / devicePixelRatioF()
                                       : m_frameCssSize;
    // Whole pixels only: one the frame covers in part is filled first.
    const QRect covered(0, 0, int(css.width()), int(css.height()));
    for (const QRect &r : QRegion(rect()).subtracted(covered))
        painter.fillRect(r, Qt::white);
    if (!m_frame.isNull()) {
        // A frame made for another size or ratio (a resize under way) is drawn at the page's
        // size, so what is under the pointer stays where the page has it.
        if (QSizeF(m_frame.size()) != css * devicePixelRatioF())
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), css), m_frame);
    }
    // The window moved to a screen of another pixel ratio (Qt 6.4 tells a widget no other way).
    if (m_streaming && m_streamSize != deviceSize() && !m_resizeDebounce->isActive())
        m_resizeDebounce->start();
}

void PagePreview::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_resizeDebounce->start();
}

void PagePreview::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    m_shown = true;
    applyViewport();
    updateStreaming();
}

void PagePreview::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    // Also when the window is minimized, which leaves isVisible() true.
    m_shown = false;
    m_resizeDebounce->stop();
    stopStreaming();
}

bool PagePreview::event(QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Tab moves between the page's own fields; Ctrl+Tab (in keyPressEvent) leaves the page.
        if (live() && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            keyPressEvent(key);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Typing and editing keys go to the page before the window's shortcuts see them.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool plain =
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const bool functionKey = key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F35;
        const bool editing = key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
                             key->matches(QKeySequence::Paste) ||
                             key->matches(QKeySequence::SelectAll) ||
                             key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo);
        if (live() && ((plain && !functionKey && key->key() != Qt::Key_Escape) || editing)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void PagePreview::mousePressEvent(QMouseEvent *event) {
    const quint64 time = event->timestamp();
    const QPointF pos = event->position();
    if (event->button() == m_lastPressButton &&
        time - m_lastPressTime <= quint64(QApplication::doubleClickInterval()) &&
        (pos - m_lastPressPos).manhattanLength() <= QApplication::startDragDistance())
        ++m_clickCount;
    else
        m_clickCount = 1;
    m_lastPressButton = event->button();
    m_lastPressTime = time;
    m_lastPressPos = pos;
    if (m_dragButton == Qt::NoButton)
        m_dragButton = event->button();
    // The press carries its own place: a move still waiting would only arrive after it.
    m_hasWaitingMove = false;
    sendMouse(QStringLiteral("mousePressed"), event, event->button());
    event->accept();
}

void PagePreview::mouseDoubleClickEvent(QMouseEvent *event) {
    // Qt sends this after the second press, which went to the page with its clickCount already.
    event->accept();
}

void PagePreview::mouseReleaseEvent(QMouseEvent *event) {
    if (event->buttons() == Qt::NoButton)
        m_dragButton = Qt::NoButton;
    m_hasWaitingMove = false;
    sendMouse(QStringLiteral("mouseReleased"), event, event->button());
    event->accept();
}

void PagePreview::mouseMoveEvent(QMouseEvent *event) {
    m_pointerInside = true;
    m_hoverPos = event->position();
    m_buttons = event->buttons();
    if (live()) {
        m_waitingMove = {
            {QStringLiteral("type"), QStringLiteral("mouseMoved")},
            {QStringLiteral("x"), event->position().x()},
            {QStringLiteral("y"), event->position().y()},
            {QStringLiteral("button"), buttonName(event->buttons() ? m_dragButton : Qt::NoButton)},
            {QStringLiteral("buttons"), buttonBits(event->buttons())},
            {QStringLiteral("modifiers"), modifierBits(event->modifiers())},
        };
        m_hasWaitingMove = true;
        if (!m_moveInFlight)
            sendMove();
    }
    requestHover();
    event->accept();
}

void PagePreview::sendMouse(const QString &type, QMouseEvent *event, Qt::MouseButton button) {
    m_pointerInside = true;
    m_buttons = event->buttons();
    if (!live())
        return;
    m_session->send(QStringLiteral("Input.dispatchMouseEvent"),
                    {{QStringLiteral("type"), type},
                     {QStringLiteral("x"), event->position().x()},
                     {QStringLiteral("y"), event->position().y()},
                     {QStringLiteral("button"), buttonName(button)},
                     {QStringLiteral("buttons"), buttonBits(event->buttons())},
                     {QStringLiteral("clickCount"), m_clickCount},
                     {QStringLiteral("modifiers"), modifierBits(event->modifiers())}},
                    this, {}, inputTimeoutMs);
}

void PagePreview::sendMove() {
    if (!m_hasWaitingMove || !live())
        return;
    m_hasWaitingMove = false;
    m_moveInFlight = true;
    const quint64 generation = m_generation;
    m_session->send(
        QStringLiteral("Input.dispatchMouseEvent"), std::exchange(m_waitingMove, {}), this,
        [this, generation](const DevToolsReply &) {
            if (generation != m_generation)
                return;
            m_moveInFlight = false;
            sendMove();
        },
        inputTimeoutMs);
}

void PagePreview::wheelEvent(QWheelEvent *event) {
    if (!live()) {
        event->ignore();
        return;
    }
    event->accept();
    QPointF delta;
    if (!event->pixelDelta().isNull()) {
        delta = QPointF(event->pixelDelta());
    } else {
        const qreal perEighthDegree =
            pixelsPerNotchAtThreeLines * QApplication::wheelScrollLines() / 3.0 / 120.0;
        delta = QPointF(event->angleDelta()) * perEighthDegree;
    }
    // Qt's delta is positive for the wheel turned away from the user, which scrolls up; the
    // engine's is positive for scrolling down (and right).
    delta = -delta;
    // A mouse with one wheel scrolls sideways with Shift held, as in the engine's own windows.
    if ((event->modifiers() & Qt::ShiftModifier) && qFuzzyIsNull(delta.x()))
        delta = QPointF(delta.y(), 0);
    m_wheelPos = event->position();
    m_wheelDelta += delta;
    m_wheelModifiers = modifierBits(event->modifiers());
    if (!m_wheelInFlight)
        sendWheel();
}

void PagePreview::sendWheel() {
    if (m_wheelDelta.isNull() || !live())
        return;
    m_wheelInFlight = true;
    const quint64 generation = m_generation;
    const QPointF delta = std::exchange(m_wheelDelta, QPointF());
    m_session->send(
        QStringLiteral("Input.dispatchMouseEvent"),
        {{QStringLiteral("type"), QStringLiteral("mouseWheel")},
         {QStringLiteral("x"), m_wheelPos.x()},
         {QStringLiteral("y"), m_wheelPos.y()},
         {QStringLiteral("deltaX"), delta.x()},
         {QStringLiteral("deltaY"), delta.y()},
         {QStringLiteral("button"), QStringLiteral("none")},
         {QStringLiteral("buttons"), buttonBits(m_buttons)},
         {QStringLiteral("modifiers"), m_wheelModifiers}},
        this,
        [this, generation](const DevToolsReply &) {
            if (generation != m_generation)
                return;
            m_wheelInFlight = false;
            sendWheel();
            // The page moved under a pointer that stood still.
            if (m_pointerInside)
                requestHover();
        },
        inputTimeoutMs);
}

void PagePreview::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    m_pointerInside = false;
    m_hoverAgain = false;
    setHoveredLink(QString());
    unsetCursor();
}

void PagePreview::keyPressEvent(QKeyEvent *event) {
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        // The way out of the page for the keyboard, as in Qt's text editors.
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                    !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    if (!sendKey(event, true))
        QWidget::keyPressEvent(event);
}

void PagePreview::keyReleaseEvent(QKeyEvent *event) {
    if (!sendKey(event, false))
        QWidget::keyReleaseEvent(event);
}

bool PagePreview::sendKey(QKeyEvent *event, bool press) {
    if (!live())
        return false;
    const DomKey dom = domKey(event);
    const QString text = event->text();
    // Ctrl, Alt and Meta make a key a command (Ctrl+A selects all), never text; AltGr's characters
    // come without them.
    const bool typed =
        press && typesText(text) &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    QJsonObject params{
        {QStringLiteral("type"),
         press ? (typed ? QStringLiteral("keyDown") : QStringLiteral("rawKeyDown"))
               : QStringLiteral("keyUp")},
        {QStringLiteral("modifiers"), modifierBits(event->modifiers())},
        {QStringLiteral("windowsVirtualKeyCode"), dom.keyCode},
        {QStringLiteral("nativeVirtualKeyCode"), dom.keyCode},
        {QStringLiteral("code"), dom.code},
        {QStringLiteral("key"), dom.key},
        {QStringLiteral("autoRepeat"), event->isAutoRepeat()},
        {QStringLiteral("isKeypad"), dom.keypad},
        {QStringLiteral("location"), dom.keypad ? 3 : 0},
    };
    // A keyDown with text is the engine's rawKeyDown and char in one: the char is not typed
    // when the page cancels the keydown, as in the engine's own windows.
    if (typed) {
        params.insert(QStringLiteral("text"), text);
        params.insert(QStringLiteral("unmodifiedText"), text);
    }
    m_session->send(QStringLiteral("Input.dispatchKeyEvent"), params, this, {}, inputTimeoutMs);
    event->accept();
    return true;
}

void PagePreview::inputMethodEvent(QInputMethodEvent *event) {
    event->accept();
    if (!live())
        return;
    if (!event->commitString().isEmpty()) {
        m_session->send(QStringLiteral("Input.insertText"),
                        {{QStringLiteral("text"), event->commitString()}}, this, {},
                        inputTimeoutMs);
    }
    // The text being composed shows in the page, underlined by it, until committed or dropped.
    int cursor = int(event->preeditString().size());
    for (const QInputMethodEvent::Attribute &attribute : event->attributes())
        if (attribute.type == QInputMethodEvent::Cursor)
            cursor = attribute.start;
    if (!event->preeditString().isEmpty() || event->commitString().isEmpty())
        m_session->send(QStringLiteral("Input.imeSetComposition"),
                        {{QStringLiteral("text"), event->preeditString()},
                         {QStringLiteral("selectionStart"), cursor},
                         {QStringLiteral("selectionEnd"), cursor}},
                        this, {}, inputTimeoutMs);
}

QVariant PagePreview::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return live();
    case Qt::ImCursorRectangle:
        // Where the page's caret is is not known here; the candidate window goes by the pointer.
        return QRect(m_hoverPos.toPoint(), QSize(1, fontMetrics().height()));
    case Qt::ImHints:
        return int(Qt::ImhNone);
    default:
        return QWidget::inputMethodQuery(query);
    }
}

void PagePreview::requestHover() {
    if (!m_page || !live())
        return;
    if (m_hoverInFlight) {
        m_hoverAgain = true;
        return;
    }
    m_hoverInFlight = true;
    m_hoverAgain = false;
    const quint64 generation = m_generation;
    m_page->runJavaScript(
        PageScripts::hoverAt(m_hoverPos.x(), m_hoverPos.y()), this,
        [this, generation](const QJsonValue &value) {
            if (generation != m_generation)
                return;
            m_hoverInFlight = false;
            if (m_hoverAgain) {
                requestHover();
                return;
            }
            if (m_pointerInside)
                showHover(value.toObject());
        },
        false, inputTimeoutMs);
}

void PagePreview::showHover(const QJsonObject &hover) {
    setHoveredLink(hover.value(QLatin1String("link")).toString());
    const Qt::CursorShape shape = cursorShape(hover.value(QLatin1String("cursor")).toString());
    // The arrow is the window's own pointer (the program sets its own image for it).
    if (shape == Qt::ArrowCursor)
        unsetCursor();
    else
        setCursor(shape);
}

void PagePreview::setHoveredLink(const QString &url) {
    if (url == m_hoveredLink)
        return;
    m_hoveredLink = url;
    Q_EMIT linkHovered(url);
}
