#pragma once

#include <QImage>
#include <QJsonObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

class BrowserPage;
class DevToolsSession;
class QTimer;
template <typename T> class QFutureWatcher;

// A page as the engine paints it: the engine streams its frames here while the widget is shown,
// and the mouse, wheel, keys and input method of the widget go to the page. The page lays its
// document out in the widget's size (CSS pixels = the widget's pixels) at the screen's pixel
// ratio, so a point of the widget is the same point of the page.
class PagePreview final : public QWidget {
    Q_OBJECT
public:
    explicit PagePreview(QWidget *parent = nullptr);
    ~PagePreview() override;

    // The page shown; null shows nothing. The page is not owned.
    void setPage(BrowserPage *page);
    BrowserPage *page() const;

    // The newest frame decoded (device pixels); null before the page's first one.
    QImage lastFrame() const { return m_frame; }

Q_SIGNALS:
    // The address of the link under the pointer; empty when the pointer leaves it.
    void linkHovered(const QString &url);
    // A new frame became lastFrame() and the widget was asked to paint it.
    void frameShown();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    struct Frame {
        QPointer<DevToolsSession> session;
        int ackId = 0;
        QString data;
        QSizeF cssSize;
    };

    void attachSession();
    void detachSession();
    void clearFrame();
    void onEvent(const QString &method, const QJsonObject &params);
    void onFrame(const QJsonObject &params);
    void decode(const Frame &frame);
    void decoded();
    void acknowledge(const Frame &frame);
    bool shown() const;
    QSize deviceSize() const;
    void applyViewport();
    void updateStreaming(bool restart = false);
    void stopStreaming();
    bool live() const;

    void sendMouse(const QString &type, QMouseEvent *event, Qt::MouseButton button);
    void sendMove();
    void sendWheel();
    // False when there is no page to take the key.
    bool sendKey(QKeyEvent *event, bool press);
    void requestHover();
    void showHover(const QJsonObject &hover);
    void setHoveredLink(const QString &url);

    QPointer<BrowserPage> m_page;
    QPointer<DevToolsSession> m_session;
    // Raised whenever the session changes: answers and frames of an earlier one are dropped.
    quint64 m_generation = 0;

    // Shown and not minimized.
    bool m_shown = false;
    // The screencast as last started, in device pixels.
    bool m_streaming = false;
    QSize m_streamSize;
    // The renderer ended: its screencast went with it, and the next load starts another.
    bool m_rendererGone = false;
    QTimer *m_resizeDebounce;

    // At most one frame is decoded at a time; of those that arrive meanwhile only the newest waits.
    QFutureWatcher<QImage> *m_decoder;
    bool m_decoding = false;
    Frame m_decodingFrame;
    bool m_hasWaiting = false;
    Frame m_waitingFrame;
    QImage m_frame;
    QSizeF m_frameCssSize;

    // Pointer moves and wheel turns wait while one is with the engine; the newest move and the sum
    // of the turns go next.
    bool m_moveInFlight = false;
    bool m_hasWaitingMove = false;
    QJsonObject m_waitingMove;
    bool m_wheelInFlight = false;
    QPointF m_wheelPos;
    QPointF m_wheelDelta;
    int m_wheelModifiers = 0;
    Qt::MouseButtons m_buttons;
    Qt::MouseButton m_dragButton = Qt::NoButton;

    // Presses close in time and place count up as the page's clickCount.
    int m_clickCount = 0;
    Qt::MouseButton m_lastPressButton = Qt::NoButton;
    QPointF m_lastPressPos;
    quint64 m_lastPressTime = 0;

    // The link under the pointer: one look at a time, the newest pointer place next.
    bool m_pointerInside = false;
    QPointF m_hoverPos;
    bool m_hoverInFlight = false;
    bool m_hoverAgain = false;
    QString m_hoveredLink;
};
