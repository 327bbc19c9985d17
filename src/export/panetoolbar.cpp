#include "export/panetoolbar.h"

#include "ui/styleicons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

QToolButton *makeButton(PaneToolbar::Style style, const QIcon &icon, const QString &caption,
                        const QString &hint, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setIcon(icon);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(caption.trimmed());
    b->setAutoRaise(true);
    if (style == PaneToolbar::Style::CaptionsUnderImages) {
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        QFont small = b->font();
        small.setPixelSize(10);
        b->setFont(small);
        b->setIconSize(QSize(16, 16));
        // At least 90 pixels, and wide enough for the caption in whatever font the desktop has.
        const int captionWidth = QFontMetrics(small).horizontalAdvance(caption) + 16;
        b->setFixedSize(std::max(90, captionWidth), 36);
    } else {
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setFixedWidth(30);
    }
    return b;
}

QFrame *separator(QWidget *parent) {
    auto *f = new QFrame(parent);
    f->setFrameShape(QFrame::VLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

PaneToolbar::PaneToolbar(Style style, const QString &caption, QWidget *parent) : QWidget(parent) {
    QStyle *s = this->style();
    m_defaultEditor = makeButton(
        style, StyleIcons::standard(s, QStyle::SP_FileDialogDetailedView),
        QStringLiteral(" Default Editor"),
        QStringLiteral("Create temp file and\nopen the text in default\nHTML editor"), this);
    m_internalEditor =
        makeButton(style, StyleIcons::standard(s, QStyle::SP_FileDialogContentsView),
                   QStringLiteral("Internal Editor"),
                   QStringLiteral("Open text in internal\nHTML editor (quick)"), this);
    m_save = makeButton(style, StyleIcons::standard(s, QStyle::SP_DialogSaveButton),
                        QStringLiteral("Save"), QStringLiteral("Save text in file"), this);
    m_copy = makeButton(style, StyleIcons::standard(s, QStyle::SP_FileLinkIcon),
                        QStringLiteral("Copy to Clipboard"),
                        QStringLiteral("Copy all text into the\nWindows Clipboard"), this);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(2, 1, 2, 1);
    m_row->setSpacing(2);
    if (!caption.isEmpty()) {
        auto *label = new QLabel(caption, this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setMinimumWidth(80);
        m_row->addWidget(label);
    }
    for (QToolButton *b : {m_defaultEditor, m_internalEditor, m_save, m_copy}) {
        m_row->addWidget(b);
        m_row->addWidget(separator(this));
    }
    m_row->addStretch();

    connect(m_defaultEditor, &QToolButton::clicked, this,
            [this] { Q_EMIT defaultEditorClicked(); });
    connect(m_internalEditor, &QToolButton::clicked, this,
            [this] { Q_EMIT internalEditorClicked(); });
    connect(m_save, &QToolButton::clicked, this, [this] { Q_EMIT saveClicked(); });
    connect(m_copy, &QToolButton::clicked, this, [this] { Q_EMIT copyClicked(); });
}

void PaneToolbar::addTool(QWidget *tool) {
    tool->setParent(this);
    m_row->addWidget(tool);
}
