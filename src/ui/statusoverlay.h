#pragma once

#include <QFrame>

class QLabel;
class WaitingGradient;
class GradientProgressBar;

// The strip at the foot of the work area that shows that work runs: a status text, the address,
// a busy bar and a progress bar. Hidden at start.
class StatusOverlay final : public QFrame {
    Q_OBJECT
public:
    explicit StatusOverlay(QWidget *parent = nullptr);

    QLabel *statusLabel() const { return m_status; }
    QLabel *addressLabel() const { return m_address; }
    WaitingGradient *busyBar() const { return m_busy; }
    GradientProgressBar *progressBar() const { return m_progress; }

    // Sets both texts and shows the overlay.
    void showWork(const QString &status, const QString &address);

private:
    QLabel *m_status;
    QLabel *m_address;
    WaitingGradient *m_busy;
    GradientProgressBar *m_progress;
};
