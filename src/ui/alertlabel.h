#pragma once

#include <QLabel>

// A line that tells of a fault: hidden while empty, shown with its text when one arrives. Screen
// readers see it as an alert named by its text, and read it out as it is shown, wherever the
// focus is.
class AlertLabel final : public QLabel {
    Q_OBJECT
public:
    explicit AlertLabel(QWidget *parent = nullptr);

    // Shows `text`, or hides the line for empty.
    void setAlert(const QString &text);
};
