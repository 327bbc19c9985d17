#include "ui/addressbox.h"

#include "text/urlhistory.h"

#include <QLineEdit>

AddressBox::AddressBox(UrlHistory *history, QWidget *parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("Url"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(14);
    setDuplicatesEnabled(true);
    setModel(history);
    setCurrentIndex(-1);
    lineEdit()->clear();
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { Q_EMIT enterPressed(); });

    // QComboBox resets or replaces the edit text when its model changes; keep the user's text.
    auto keep = [this] {
        m_keptText = currentText();
    };
    auto restore = [this] {
        if (currentIndex() != -1)
            setCurrentIndex(-1);
        if (lineEdit()->text() != m_keptText)
            lineEdit()->setText(m_keptText);
    };
    connect(history, &QAbstractItemModel::modelAboutToBeReset, this, keep);
    connect(history, &QAbstractItemModel::modelReset, this, restore);
    connect(history, &QAbstractItemModel::rowsAboutToBeInserted, this, keep);
    connect(history, &QAbstractItemModel::rowsInserted, this, restore);
}

QByteArray AddressBox::address() const {
    return currentText().toUtf8();
}

void AddressBox::setAddress(const QByteArray &address) {
    setCurrentIndex(-1);
    lineEdit()->setText(QString::fromUtf8(address));
}
