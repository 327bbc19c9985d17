#include "app/requestdialog.h"

#include "http/requestprofiles.h"
#include "ui/alertlabel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// A long line is named by its start: enough to find it, never a wrapped paragraph.
QString quotedStart(const QString &line) {
    constexpr int shown = 40;
    return QLatin1Char('"') +
           (line.size() > shown ? line.left(shown) + QStringLiteral("...") : line) +
           QLatin1Char('"');
}

} // namespace

RequestDialog::RequestDialog(const RequestOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_method(new QComboBox(this)),
      m_userAgent(new QLineEdit(this)), m_lines(new QPlainTextEdit(this)),
      m_fault(new AlertLabel(this)) {
    setObjectName(QStringLiteral("RequestDialog"));
    setWindowTitle(QStringLiteral("Edit Request"));
    m_method->setObjectName(QStringLiteral("method"));
    m_method->addItems({QStringLiteral("GET"), QStringLiteral("HEAD")});
    m_method->setCurrentText(QString::fromLatin1(options.method));
    m_userAgent->setObjectName(QStringLiteral("userAgent"));
    m_userAgent->setText(QString::fromLatin1(options.userAgent));
    m_userAgent->setPlaceholderText(QString::fromLatin1(RequestProfiles::browserAgent()));
    m_lines->setObjectName(QStringLiteral("headerLines"));
    m_lines->setPlaceholderText(QStringLiteral("Name: value, one per line"));
    m_lines->setPlainText(QString::fromLatin1(options.headerLines.join('\n')));
    // A header value may hold a TAB, but one typed here would only trap the keyboard in the box:
    // Tab moves on to OK as in every other field.
    m_lines->setTabChangesFocus(true);
    m_fault->setObjectName(QStringLiteral("fault"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Method:"), m_method);
    form->addRow(QStringLiteral("&User-Agent:"), m_userAgent);
    form->addRow(QStringLiteral("&Header lines:"), m_lines);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A fault speaks of the text as it was when OK was pressed; any edit makes it stale.
    connect(m_method, &QComboBox::currentIndexChanged, this, [this] { showFault({}); });
    connect(m_userAgent, &QLineEdit::textChanged, this, [this] { showFault({}); });
    connect(m_lines, &QPlainTextEdit::textChanged, this, [this] { showFault({}); });
    auto *box = new QVBoxLayout(this);
    box->addWidget(new QLabel(QStringLiteral("The browser request (HTTP/1.1) with these changes; "
                                             "a header line naming one of its lines replaces it."),
                              this));
    box->addLayout(form);
    box->addWidget(m_fault);
    box->addWidget(buttons);
    resize(560, 300);
}

RequestOptions RequestDialog::options() const {
    RequestOptions o = m_options;
    o.profile = RequestOptions::Profile::Custom;
    o.method = m_method->currentText().toLatin1();
    o.userAgent = m_userAgent->text().toLatin1();
    o.headerLines.clear();
    // Lines are taken as typed; a blank line between them is no line. Characters beyond Latin-1
    // become "?", which the name check then refuses in a name and allows in a value.
    for (const QByteArray &line : typedLines()) {
        if (!line.trimmed().isEmpty())
            o.headerLines.append(line);
    }
    return o;
}

QList<QByteArray> RequestDialog::typedLines() const {
    QList<QByteArray> lines;
    for (const QString &line : m_lines->toPlainText().split(QLatin1Char('\n')))
        lines.append(line.toLatin1());
    return lines;
}

void RequestDialog::accept() {
    const RequestOptions o = options();
    QByteArray fault = RequestProfiles::methodFault(o.method);
    if (fault.isEmpty())
        fault = RequestProfiles::userAgentFault(o.userAgent);
    if (!fault.isEmpty()) {
        showFault(QString::fromLatin1(fault));
        return;
    }
    const RequestProfiles::LineFault line = RequestProfiles::firstLineFault(typedLines());
    if (line.index >= 0) {
        const QString typed = m_lines->document()->findBlockByNumber(int(line.index)).text();
        showFault(QStringLiteral("Header line %1, %2: %3")
                      .arg(line.index + 1)
                      .arg(quotedStart(typed), QString::fromLatin1(line.reason)));
        // The caret goes to the line, so the fix starts where the fault is.
        QTextCursor cursor(m_lines->document()->findBlockByNumber(int(line.index)));
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        m_lines->setTextCursor(cursor);
        m_lines->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}

void RequestDialog::showFault(const QString &text) {
    m_fault->setAlert(text);
}
