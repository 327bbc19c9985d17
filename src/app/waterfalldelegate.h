#pragma once

#include <QStyledItemDelegate>

class HopTimeline;

// Draws a hop's phases as one bar to the timeline's scale: lookup, connect, TLS, wait and
// download, each in its own colour; a failed hop's bar ends in a red cap.
class WaterfallDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit WaterfallDelegate(HopTimeline *timeline);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The phases' colours, in the order lookup, connect, TLS, wait, download.
    static QColor phaseColor(int phase);
    // The cap on a failed hop's bar.
    static QColor failedColor();

private:
    HopTimeline *m_timeline;
};
