/*
 * Builds a fixed-size dialog by hand, with every child placed at pixel coordinates and no layout.
 * The site address and support email come from ReferenceLinks::settings(), and the address is read
 * again when its button is clicked. Both buttons reach their handlers through
 * ErrorHandler::guarded, and each handler ends the dialog with its own result. The background is
 * painted beneath labels that paint none of their own, and showEvent puts the default button and
 * focus back on every opening.
 */
#include "app/aboutbox.h"

#include "app/referencelinks.h"
#include "ui/errorhandler.h"
#include "ui/shellservice.h"
#include "ui/styleicons.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {

// The window is fixed at this size, and several child positions are counted from it, so a change
// here moves or widens those but leaves the plain numbers where they are.
constexpr int ClientWidth = 429;
constexpr int ClientHeight = 222;

// Plain text format keeps markup characters in a caption, such as one taken from the settings,
// from being read as rich text. The size is in pixels because the geometry around it is too. The
// parent owns the label.
QLabel *text(const QString &caption, const QColor &colour, int pixelSize, QWidget *parent) {
    auto *label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

} // namespace

TForm2::TForm2(ShellService &shell, QWidget *parent)
    : QDialog(parent,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      m_shell(shell) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About Vantorel Pro"));
    setFixedSize(ClientWidth, ClientHeight);
    // An explicit position also stops QDialog from centring the box over its parent when it is
    // first shown.
    move(250, 175);
    QFont windowFont = font();
    // Set before the children exist; they inherit this font, and text() then changes its size and
    // weight.
    windowFont.setPixelSize(11);
    setFont(windowFont);

    const ReferenceLinks::Settings &maker = ReferenceLinks::settings();
    const QColor lime(0, 255, 0);

    QLabel *name = text(QStringLiteral("Vantorel Pro"), Qt::yellow, 19, this);
    name->setObjectName(QStringLiteral("Label1"));
    name->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    name->setGeometry(0, 12, ClientWidth, 26);

    QLabel *version = text(QStringLiteral("version 1.1"), Qt::yellow, 13, this);
    version->setObjectName(QStringLiteral("Label2"));
    version->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    version->setGeometry(0, 40, ClientWidth, 18);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("Bevel1"));
    divider->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    divider->setGeometry(138, 74, 4, 84);

    QLabel *more = text(QStringLiteral("Get more web tools from our site:"), lime, 13, this);
    more->setObjectName(QStringLiteral("Label3"));
    more->setGeometry(150, 80, ClientWidth - 154, 18);

    const QIcon web = QIcon::fromTheme(QStringLiteral("internet-web-browser"),
                                       StyleIcons::standard(style(), QStyle::SP_DriveNetIcon));
    m_dxButton1 = new QPushButton(web, maker.makerSite, this);
    m_dxButton1->setObjectName(QStringLiteral("dxButton1"));
    m_dxButton1->setGeometry(208, 108, 157, 26);
    m_dxButton1->setDefault(true);
    m_dxButton1->setToolTip(maker.makerSite);

    QLabel *support = text(QStringLiteral("Support Email: ") + maker.supportEmail, lime, 13, this);
    support->setObjectName(QStringLiteral("Label4"));
    support->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Spans x 124 to 421 (429 - 132 = 297 wide), which starts just right of the OK button's edge
    // at 119.
    support->setGeometry(124, ClientHeight - 30, ClientWidth - 132, 18);

    m_dxButton2 = new QPushButton(StyleIcons::standard(style(), QStyle::SP_DialogOkButton),
                                  QStringLiteral("OK"), this);
    m_dxButton2->setObjectName(QStringLiteral("dxButton2"));
    m_dxButton2->setGeometry(12, ClientHeight - 41 - 12, 107, 41);
    QFont bold = m_dxButton2->font();
    bold.setBold(true);
    m_dxButton2->setFont(bold);

    setTabOrder(m_dxButton1, m_dxButton2);

    connect(m_dxButton1, &QPushButton::clicked, this,
            ErrorHandler::guarded([this] { Button1Click(); }));
    connect(m_dxButton2, &QPushButton::clicked, this,
            ErrorHandler::guarded([this] { BitBtn1Click(); }));
}

// The address is opened first: an exception from open() would skip accept() and leave the box
// open.
void TForm2::Button1Click() {
    m_shell.open(ReferenceLinks::settings().makerSite, QString());
    accept();
}

void TForm2::BitBtn1Click() {
    reject();
}

void TForm2::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // Both end points have y = 0, so the colour changes only from left to right.
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::black);
    painter.fillRect(rect(), gradient);
}

void TForm2::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Every opening starts on the site button, so Enter opens the maker's site.
    m_dxButton2->setDefault(false);
    m_dxButton1->setDefault(true);
    m_dxButton1->setFocus(Qt::OtherFocusReason);
}
