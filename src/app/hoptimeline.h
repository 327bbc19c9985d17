#pragma once

#include "http/hoptiming.h"

#include <QTableWidget>

class QTimer;

// HTTP mode's timeline: one row per request of the fetch (relocations included) with its address,
// peer, protocol, status, sizes and phase times, and a waterfall bar to one scale for all rows
// under a time axis, as browsers' network views draw it. Rows change at phase changes only, never
// per byte. A click on a column's header sorts the rows by it (again: the other way); Ctrl+C and
// the context menu copy the selected rows, the address or the request as a curl command.
class HopTimeline final : public QTableWidget {
    Q_OBJECT
public:
    // The waterfall next to the address, where it shows without scrolling; the figures follow.
    enum Column {
        Address,
        Status,
        Waterfall,
        Protocol,
        Remote,
        HeaderBytes,
        DocumentBytes,
        Lookup,
        Connected,
        TlsDone,
        RequestSent,
        FirstByte,
        LastByte,
        ColumnCount
    };
    // The waterfall cell's data: offset of the hop's start from the first hop's, then the phase
    // ends (lookup, connect, TLS, wait, download), all in microseconds.
    static constexpr int WaterfallRole = Qt::UserRole + 1;
    // How the hop ended, a HopTiming::End as int (an error page counts as Done): the bar of a
    // failed hop ends in red.
    static constexpr int OutcomeRole = Qt::UserRole + 2;
    // On the Address cell: which hop of the fetch the row shows (rows may be sorted).
    static constexpr int HopIndexRole = Qt::UserRole + 3;
    // What a column sorts by: numbers as numbers, a missing figure first.
    static constexpr int SortRole = Qt::UserRole + 4;

    // The rows that stay in view however small the window: a fetch with a relocation or two shows
    // whole.
    static constexpr int shownRows = 3;

    explicit HopTimeline(QWidget *parent = nullptr);

    // Room for the header, shownRows rows and the horizontal scroll bar.
    QSize minimumSizeHint() const override;

    void clearHops();
    // Shows hop `index` (rows are added as hops begin). While a hop runs, its bar grows with the
    // time that passes, to the same scale as the rest.
    void showHop(int index, const HopTiming &hop);
    // The time the waterfall's full width stands for, in microseconds: the fetch's total so far.
    qint64 scale() const { return m_scale; }
    // The row showing hop `index`, or -1.
    int rowOf(int index) const;
    // The selected rows as tab-separated lines, the first selected row's address and its request
    // as a curl command line.
    QString selectedRowsText() const;
    QString selectedAddress() const;
    QString selectedCurlCommand() const;
    // The hop of the current row (the first row when none is current); null without rows.
    const HopTiming *selectedHopTiming() const;

Q_SIGNALS:
    // A row or the scale changed.
    void changed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // Fills row `index`; a running hop is drawn as if cut `now` microseconds after its start.
    void fillRow(int index, const HopTiming &hop, qint64 now);
    void tick();
    void sortBy(int column);
    int selectedHop() const;

    qint64 m_scale = 1;
    qint64 m_firstStartMs = 0;
    QTimer *m_clock;
    int m_runningIndex = -1;
    HopTiming m_running;
    QList<HopTiming> m_hops;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
