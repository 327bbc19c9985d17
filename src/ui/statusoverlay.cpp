#include "ui/statusoverlay.h"

#include "ui/elidedlabel.h"
#include "ui/gradientprogressbar.h"
#include "ui/waitinggradient.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class GradientLine final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, palette().button().color());
        g.setColorAt(1, QColor(192, 192, 192));
        p.fillRect(rect(), g);
    }
};

} // namespace

StatusOverlay::StatusOverlay(QWidget *parent)
    : QFrame(parent), m_status(new QLabel(QStringLiteral("Analyse Page..."))),
      m_address(new ElidedLabel(QStringLiteral("[...]"))), m_busy(new WaitingGradient),
      m_progress(new GradientProgressBar) {
    setObjectName(QStringLiteral("VrBlotter1"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setFixedHeight(32);

    auto *line = new GradientLine(this);
    line->setFixedHeight(18);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    m_status->setObjectName(QStringLiteral("Label3"));
    m_address->setObjectName(QStringLiteral("Label2"));
    m_address->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_address->setTextFormat(Qt::PlainText);
    m_status->setTextFormat(Qt::PlainText);
    // The status text keeps its width; the address gets the rest and is elided to fit it.
    row->addWidget(m_status);
    row->addWidget(m_address, 1);

    m_busy->setObjectName(QStringLiteral("JvWaitingGradient1"));
    m_progress->setObjectName(QStringLiteral("progress1"));
    m_progress->hide();

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(1, 0, 1, 0);
    box->setSpacing(0);
    box->addWidget(line);
    box->addWidget(m_busy);
    box->addWidget(m_progress);
    box->addStretch();
    hide();
}

void StatusOverlay::showWork(const QString &status, const QString &address) {
    m_status->setText(status);
    m_address->setText(address);
    show();
}
