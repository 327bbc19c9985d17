#pragma once

#include <QComboBox>

class UrlHistory;

// The address box: an editable combo box whose list is the URL history. Typing never completes or
// selects from the list; choosing an entry only copies it into the text. Changes of the history
// never change the text.
class AddressBox final : public QComboBox {
    Q_OBJECT
public:
    AddressBox(UrlHistory *history, QWidget *parent = nullptr);

    // The text as 8-bit text, exactly as typed.
    QByteArray address() const;
    void setAddress(const QByteArray &address);

Q_SIGNALS:
    // Enter in the box (the key is not consumed).
    void enterPressed();

private:
    QString m_keptText;
};
