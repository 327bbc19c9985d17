#pragma once

#include <QWidget>

// The progress bar of the status overlay: gradient blocks up to the position. The position is held
// within 0 and the maximum.
class GradientProgressBar final : public QWidget {
    Q_OBJECT
public:
    explicit GradientProgressBar(QWidget *parent = nullptr);
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }
    void setMaximum(int maximum);
    void setPosition(int position);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_maximum = 10;
    int m_position = 0;
};
