#pragma once

#include "browser/elementrecord.h"
#include "text/summarypart.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The alt-text triage of a document's images, per element: the findings of axe-core's image
// rules mapped to the element records, and our own advice beside them. The axe rules decide what
// fails; the advice ("alt looks like a file name or placeholder") never fails an image.
namespace AltTriage {

// One result of an axe rule on one element.
struct AxeNode final {
    enum class Outcome { Violation, Incomplete, Pass };
    int record = -1; // the element's record index; -1 when it has none (an OBJECT, say)
    QByteArray rule; // "image-alt", "input-image-alt", ...
    Outcome outcome = Outcome::Pass;
    QByteArray impact; // axe's: "critical", "serious", "moderate", "minor"
    QString help;      // the rule's help text
    QString message;   // the first check message: the reason in axe's own words
    QString target;    // axe's selector for the element
};

// What an axe run gave; ran is false when axe could not run on the document (error says why).
struct AxeResult final {
    bool ran = false;
    QString error;
    QList<AxeNode> nodes;
};

struct Finding final {
    enum class State { NotTriaged, Fail, Review, Fine };
    State state = State::NotTriaged;
    // For Fail and Review, the axe result that decided it.
    QByteArray rule;
    QByteArray impact;
    QString help;
    QString message;
    // For Fine, why: decorative, hidden, named by ...
    QString reason;
    // Our own rule, as advice.
    bool advice = false;
};

// The kinds the triage covers: IMG, INPUT type=image, role="img", AREA.
bool covers(ElementRecord::Kind kind);
// One finding per record (NotTriaged for kinds not covered; covered kinds without an axe run
// stay NotTriaged too, with their advice).
QList<Finding> triage(const ElementRecords &records, const AxeResult &axe);
// "6 images: 2 fail (axe), 1 advice", with ", 1 to review" when axe left some undecided, and why
// nothing failed when axe did not run.
QString summary(const ElementRecords &records, const QList<Finding> &findings,
                const AxeResult &axe);
// The same line in pieces, its counts other than zero keyed "fail", "advice" and "review".
SummaryParts summaryParts(const ElementRecords &records, const QList<Finding> &findings,
                          const AxeResult &axe);
// A finding as one line: "image-alt (critical): Element does not have an alt attribute";
// the advice's words; empty when there is nothing to say.
QString text(const Finding &finding);
QString adviceText();

} // namespace AltTriage
