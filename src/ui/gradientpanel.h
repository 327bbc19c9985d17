#pragma once

#include <QWidget>

// A panel painted with a linear gradient from the button face colour to silver.
class GradientPanel final : public QWidget {
    Q_OBJECT
public:
    GradientPanel(Qt::Orientation direction, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Orientation m_direction;
};
