#pragma once

#include "text/summarypart.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// A line of words whose counts act: each keyed count is a flat button that reads as part of the
// line, reached with Tab and pressed with the mouse, Space or Enter, and named for a screen
// reader by its words and what it leads to. The line's text is its pieces' words joined.
class SummaryLine final : public QWidget {
    Q_OBJECT
public:
    explicit SummaryLine(QWidget *parent);

    QString text() const { return m_text; }
    // Words only: nothing acts.
    void setText(const QString &text);
    void setParts(const SummaryParts &parts);
    // What a count of that key leads to, as its tooltip and accessible description ("Show the
    // broken lines").
    void setCountAction(const QByteArray &key, const QString &what);
    // The button of a count shown now; null when the line has none of that key.
    QToolButton *countButton(const QByteArray &key) const;
    // A control after the words (a filter that belongs to them).
    void addTrailing(QWidget *widget);

Q_SIGNALS:
    void countActivated(const QByteArray &key);

private:
    void clearPieces();

    QHBoxLayout *m_box;
    QString m_text;
    QList<QWidget *> m_pieces;
    QHash<QByteArray, QToolButton *> m_counts;
    QHash<QByteArray, QString> m_actions;
};
