#pragma once

#include <QLabel>

// A one-line caption that never asks for the width of its text: it takes the room its layout
// gives and elides the text in the middle to fit. text() stays whole; the tooltip shows it whole
// when it does not fit.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as drawn at the current width.
    QString shownText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
