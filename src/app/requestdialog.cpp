#include "app/requestdialog.h"

#include "http/requestprofiles.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

RequestDialog::RequestDialog(const RequestOptions &options, QWidget *parent)
    : QDialog(parent), m_options(options), m_method(new QComboBox(this)),
      m_userAgent(new QLineEdit(this)), m_lines(new QPlainTextEdit(this)),
      m_fault(new QLabel(this)) {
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
    m_fault->setObjectName(QStringLiteral("fault"));
    m_fault->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Method:"), m_method);
    form->addRow(QStringLiteral("&User-Agent:"), m_userAgent);
    form->addRow(QStringLiteral("&Header lines:"), m_lines);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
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
    for (const QString &line : m_lines->toPlainText().split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty())
            o.headerLines.append(line.toLatin1());
    }
    return o;
}

void RequestDialog::accept() {
    const QByteArray fault = RequestProfiles::optionsFault(options());
    m_fault->setText(QString::fromLatin1(fault));
    if (fault.isEmpty())
        QDialog::accept();
}
