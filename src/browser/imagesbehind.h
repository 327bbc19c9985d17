#pragma once

#include "browser/elementrecord.h"
#include "text/valueids.h"

#include <QByteArrayView>
#include <QList>
#include <vector>

// The IMG elements behind each line of the image list: a line stands for every IMG element with
// its address. Per address its first element, and per element the next one with the same address,
// so building it costs one hash per element and no allocation per element. It refers to the
// records' addresses: the records must outlive it.
class ImagesBehind final {
public:
    explicit ImagesBehind(const ElementRecords &records);

    // The indices of the IMG records whose address is `address`, in document order.
    QList<qsizetype> of(QByteArrayView address) const;

private:
    ValueIds m_addresses;
    std::vector<qsizetype> m_first;
    std::vector<qsizetype> m_last;
    // -1 ends a chain.
    std::vector<qsizetype> m_next;
};
