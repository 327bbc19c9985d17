#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QString>

// The URL history: addresses as 8-bit text, kept in ascending order without regard to letter case.
// It is the address box's list model.
class UrlHistory final : public QAbstractListModel {
    Q_OBJECT
public:
    // Longer entries are shown shortened in the list (kept whole); a drop-down of megabyte-long
    // lines would take seconds to lay out.
    static constexpr qsizetype displayBound = 4096;

    explicit UrlHistory(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Adds the address, without its password, at its sorted place unless an equal entry exists.
    // The exact variant compares bytes; the other maps ASCII a-z onto A-Z first. Returns whether
    // it added.
    // An address holding CR, LF or NUL is never added: the file has one entry per line.
    bool add(const QByteArray &address, bool ignoreCase);

    // Empties the list, then inserts each entry at its sorted place; entries add() would refuse
    // are left out.
    void setEntries(const QList<QByteArray> &entries);
    void clear();

    const QList<QByteArray> &entries() const { return m_entries; }
    // The entries as the history file keeps them: passwords in addresses are left out.
    QList<QByteArray> entriesForFile() const;

private:
    static bool storable(const QByteArray &entry);
    // Entries sort by their case-folded text; the key holds it as UTF-8, so plain byte order is
    // the order without regard to letter case.
    static QByteArray sortKey(const QByteArray &entry);
    qsizetype sortedPosition(const QByteArray &key) const;

    QList<QByteArray> m_entries;
    QList<QByteArray> m_keys;
};
