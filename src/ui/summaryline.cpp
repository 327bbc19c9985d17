#include "ui/summaryline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

SummaryLine::SummaryLine(QWidget *parent) : QWidget(parent), m_box(new QHBoxLayout(this)) {
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(0);
    m_box->addStretch(1);
}

void SummaryLine::clearPieces() {
    for (QWidget *piece : std::as_const(m_pieces)) {
        m_box->removeWidget(piece);
        piece->hide();
        piece->deleteLater();
    }
    m_pieces.clear();
    m_counts.clear();
}

void SummaryLine::setText(const QString &text) {
    setParts({{text, {}}});
}

void SummaryLine::setParts(const SummaryParts &parts) {
    clearPieces();
    m_text = SummaryPart::joined(parts);
    setAccessibleName(m_text);
    int at = 0;
    for (const SummaryPart &part : parts) {
        QWidget *piece = nullptr;
        if (part.key.isEmpty()) {
            auto *words = new QLabel(part.text, this);
            words->setTextFormat(Qt::PlainText);
            piece = words;
        } else {
            auto *count = new QToolButton(this);
            count->setObjectName(QStringLiteral("SummaryCount"));
            count->setText(part.text);
            count->setAutoRaise(true);
            count->setFocusPolicy(Qt::StrongFocus);
            count->setCursor(Qt::PointingHandCursor);
            // Reads as words of the line that can be followed, like a link.
            count->setStyleSheet(QStringLiteral(
                "QToolButton { border: none; padding: 0px; text-decoration: underline; }"
                "QToolButton:focus { border: 1px dotted palette(highlight); }"));
            // As wide as its words: the line reads on without gaps around its counts.
            count->setFixedWidth(count->fontMetrics().horizontalAdvance(part.text) + 2);
            count->setAccessibleName(part.text);
            const QString what = m_actions.value(part.key);
            count->setAccessibleDescription(what);
            count->setToolTip(what);
            const QByteArray key = part.key;
            connect(count, &QToolButton::clicked, this, [this, key] { emit countActivated(key); });
            m_counts.insert(key, count);
            piece = count;
        }
        m_box->insertWidget(at++, piece);
        m_pieces.append(piece);
    }
    // New buttons would join the end of the window's Tab chain: they follow the line instead.
    QWidget *previous = this;
    for (QWidget *piece : std::as_const(m_pieces)) {
        if (piece->focusPolicy() & Qt::TabFocus) {
            QWidget::setTabOrder(previous, piece);
            previous = piece;
        }
    }
}

void SummaryLine::setCountAction(const QByteArray &key, const QString &what) {
    m_actions.insert(key, what);
    if (QToolButton *count = m_counts.value(key)) {
        count->setAccessibleDescription(what);
        count->setToolTip(what);
    }
}

QToolButton *SummaryLine::countButton(const QByteArray &key) const {
    return m_counts.value(key);
}

void SummaryLine::addTrailing(QWidget *widget) {
    // After the stretch: the control keeps its place at the line's end whatever the words.
    m_box->addWidget(widget);
}
