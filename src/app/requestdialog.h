#pragma once

#include "http/requestoptions.h"

#include <QDialog>

class AlertLabel;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Edit Request...: the custom request's method, User-Agent and added header lines. OK is taken
// only when RequestProfiles' checks pass; meanwhile the fault, naming the line it is in, is shown
// under the fields and announced to screen readers, until the next edit.
class RequestDialog final : public QDialog {
    Q_OBJECT
public:
    RequestDialog(const RequestOptions &options, QWidget *parent);

    // The options with the fields' values and the custom profile.
    RequestOptions options() const;

    void accept() override;

private:
    // The header box's lines, blank ones included, as Latin-1.
    QList<QByteArray> typedLines() const;
    // Shows `text` under the fields, or nothing for empty.
    void showFault(const QString &text);

    RequestOptions m_options;
    QComboBox *m_method;
    QLineEdit *m_userAgent;
    QPlainTextEdit *m_lines;
    AlertLabel *m_fault;
};
