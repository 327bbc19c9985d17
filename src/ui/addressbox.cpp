#include "ui/addressbox.h"

#include "text/urlhistory.h"

#include <QLineEdit>
#include <QListView>

#include <limits>

AddressBox::AddressBox(UrlHistory *history, QWidget *parent) : QComboBox(parent) {
    setObjectName(QStringLiteral("Url"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(14);
    setDuplicatesEnabled(true);
    // The box's width never follows its entries or its text: a long address must not widen the
    // window.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(12);
    setModel(history);
    if (auto *list = qobject_cast<QListView *>(view()))
        list->setUniformItemSizes(true);
    setCurrentIndex(-1);
    lineEdit()->clear();
    // QLineEdit cuts its text at 32767 characters by default; an address is kept whole.
    lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] { Q_EMIT enterPressed(); });
    // A single line: line breaks that arrive by paste or typing are dropped where they stand.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
            return;
        QLineEdit *edit = lineEdit();
        const int caret = edit->cursorPosition();
        int caretAfter = caret;
        QString kept;
        kept.reserve(text.size());
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                if (i < caret)
                    --caretAfter;
                continue;
            }
            kept.append(c);
        }
        edit->setText(kept);
        edit->setCursorPosition(caretAfter);
    });
    // The list may show an entry shortened; choosing it copies the whole entry.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this, history](int row) {
        const QList<QByteArray> &entries = history->entries();
        if (row >= 0 && row < entries.size())
            setAddress(entries.at(row));
    });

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
