#include "browser/imagesbehind.h"

ImagesBehind::ImagesBehind(const ElementRecords &records)
    : m_next(std::size_t(records.size()), -1) {
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records.at(i).kind != ElementRecord::Kind::Image)
            continue;
        const int id = m_addresses.id(records.at(i).value);
        if (id == int(m_first.size())) {
            m_first.push_back(i);
            m_last.push_back(i);
        } else {
            m_next[std::size_t(m_last[std::size_t(id)])] = i;
            m_last[std::size_t(id)] = i;
        }
    }
}

QList<qsizetype> ImagesBehind::of(QByteArrayView address) const {
    QList<qsizetype> out;
    const int id = m_addresses.find(address);
    for (qsizetype e = id < 0 ? -1 : m_first[std::size_t(id)]; e >= 0; e = m_next[std::size_t(e)])
        out.append(e);
    return out;
}
