#pragma once

#include <QWidget>

class QTimer;

// The busy bar: a colour band that sweeps across the bar while it is visible.
class WaitingGradient final : public QWidget {
    Q_OBJECT
public:
    explicit WaitingGradient(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QTimer *m_timer;
    int m_position = 0;
};
