#include "browser/addressuses.h"

#include "browser/elementkinds.h"

#include "text/valueids.h"

#include <algorithm>
#include <vector>

namespace AddressUses {

namespace {

const char *const lists[] = {"hyperlinks", "images", "linked-files"};

// The lists of addresses, in the order the table first names them.
int groupOf(ElementRecord::Kind kind) {
    const ElementKind &k = ElementKinds::of(kind);
    if (!k.hasAddress || !k.list)
        return -1;
    for (int group = 0; group < int(std::size(lists)); ++group)
        if (qstrcmp(lists[group], k.list) == 0)
            return group;
    return -1;
}

struct Use final {
    QByteArray address;
    QByteArray text;
    // Counts per kind, and the kinds in the order first met.
    int counts[ElementRecord::kindCount] = {};
    quint8 order[ElementRecord::kindCount] = {};
    quint8 kinds = 0;
};

} // namespace

QByteArray listOf(ElementRecord::Kind kind) {
    const int group = groupOf(kind);
    return group < 0 ? QByteArray() : QByteArray(lists[group]);
}

QList<AddressUse> of(const ElementRecords &records) {
    std::vector<Use> groups[3];
    ValueIds places[3];
    for (const ElementRecord &r : records) {
        const int group = groupOf(r.kind);
        if (group < 0)
            continue;
        const int place = places[group].id(r.value);
        if (place == int(groups[group].size()))
            groups[group].push_back(Use{r.value, {}, {}, {}, 0});
        Use &use = groups[group][std::size_t(place)];
        // LINK elements say what the file is for; the others what the address stands for.
        const QByteArray &text = r.kind == ElementRecord::Kind::Link ? r.rel : r.text;
        if (use.text.isEmpty())
            use.text = text;
        if (use.counts[int(r.kind)]++ == 0)
            use.order[use.kinds++] = quint8(r.kind);
    }
    QList<AddressUse> out;
    out.reserve(qsizetype(groups[0].size() + groups[1].size() + groups[2].size()));
    for (int group = 0; group < 3; ++group) {
        // One shared copy of the group's name for all its uses.
        const QByteArray list(lists[group]);
        for (Use &use : groups[group]) {
            QByteArray elements;
            elements.reserve(24 * use.kinds);
            for (int k = 0; k < use.kinds; ++k) {
                if (k > 0)
                    elements += ", ";
                elements += ElementRecord::kindName(ElementRecord::Kind(use.order[k]));
                elements += ' ';
                elements += QByteArray::number(use.counts[use.order[k]]);
            }
            out.append(
                AddressUse{list, std::move(use.address), std::move(elements), std::move(use.text)});
        }
    }
    return out;
}

void addLines(QList<AddressUse> &uses, const QByteArray &list, const QList<QByteArray> &lines) {
    // The numbering refers to the addresses, which stay where they are until the insert below.
    ValueIds known;
    qsizetype end = 0;
    for (qsizetype i = 0; i < uses.size(); ++i) {
        if (uses.at(i).list == list) {
            known.id(uses.at(i).address);
            end = i + 1;
        }
    }
    if (end == 0) {
        // A group none of whose elements has a record goes where its kind's group goes.
        const QByteArray order[] = {"hyperlinks", "images", "linked-files"};
        int rank = 0;
        while (rank < 3 && order[rank] != list)
            ++rank;
        while (end < uses.size()) {
            int other = 0;
            while (other < 3 && order[other] != uses.at(end).list)
                ++other;
            if (other > rank)
                break;
            ++end;
        }
    }
    QList<AddressUse> added;
    for (const QByteArray &line : lines) {
        const int before = known.count();
        if (known.id(line) == before)
            added.append(AddressUse{list, line, {}, {}});
    }
    uses.insert(end, added.size(), AddressUse{});
    std::move(added.begin(), added.end(), uses.begin() + end);
}

} // namespace AddressUses
