#pragma once

#include <QHeaderView>

class HopTimeline;

// The timeline's column headers, with a time axis under the waterfall's caption: ticks at round
// milliseconds to the waterfall's scale, so a bar's length reads as a time.
class TimelineHeader final : public QHeaderView {
    Q_OBJECT
public:
    explicit TimelineHeader(HopTimeline *timeline);

    // The step between two ticks for `scaleMicros` over `width` pixels: 1, 2 or 5 times a power of
    // ten milliseconds, at least `minimumGap` pixels apart.
    static double tickStepMs(qint64 scaleMicros, int width, int minimumGap = 56);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    HopTimeline *m_timeline;
};
