#pragma once

#include <QWidget>

class HopTimeline;
class QLabel;

// The strip under the timeline: the waterfall's colours with their phases' names, and the fetch's
// total so far (requests and time).
class TimelineLegend final : public QWidget {
    Q_OBJECT
public:
    explicit TimelineLegend(HopTimeline *timeline, QWidget *parent);

    QLabel *total() const { return m_total; }

private:
    void update();

    HopTimeline *m_timeline;
    QLabel *m_total;
};
