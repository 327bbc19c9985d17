#pragma once

#include <QList>
#include <QString>

// The web references of the left panel, and the maker's addresses shown in the About box.
namespace ReferenceLinks {

struct Link {
    QString caption;
    QString path; // on the reference server, used exactly as written
};

// The reference server (a setting; its value is the W3C's own address).
QString server();
const QList<Link> &links();
// The full address of link `index`.
QString address(int index);

} // namespace ReferenceLinks
