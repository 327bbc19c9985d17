#pragma once

#include <QList>
#include <QString>

// The web references of the left panel, and the maker's addresses shown in the About box.
namespace ReferenceLinks {

// Fixed in the program like every other text of its windows; nothing is read from a file.
struct Settings final {
    // The reference server: the W3C's own address, without a final "/".
    QString server = QStringLiteral("http://www.w3.org");
    // The maker's web site, shown on the About box's site button and opened by it.
    QString makerSite = QStringLiteral("https://vantorel.example");
    // The support e-mail address shown in the About box.
    QString supportEmail = QStringLiteral("help@vantorel.example");
};

const Settings &settings();

struct Link {
    QString caption;
    QString path; // on the reference server, used exactly as written
};

// The reference server (a setting; its value is the W3C's own address).
QString server();
// The eight references, in the order of the left panel.
const QList<Link> &links();
// The full address of link `index`: the server followed directly by the link's path.
QString address(int index);

} // namespace ReferenceLinks
