#include "browser/alttriage.h"

#include "browser/elementkinds.h"
#include "browser/pagemarks.h"

namespace AltTriage {

namespace {

int severity(const QByteArray &impact) {
    static const char *const order[] = {"minor", "moderate", "serious", "critical"};
    for (int i = 0; i < 4; ++i) {
        if (impact == order[i])
            return i;
    }
    return -1;
}

QString fineReason(const ElementRecord &r) {
    const QByteArray role = r.role.trimmed().toLower().split(' ').value(0);
    if (r.hidden)
        return QStringLiteral("hidden from assistive technology (aria-hidden)");
    if (role == "presentation" || role == "none")
        return QStringLiteral("decorative (role=%1)").arg(QString::fromUtf8(role));
    if (r.hasAlt && r.text.isEmpty())
        return QStringLiteral("decorative (alt=\"\")");
    if (!r.ariaLabel.trimmed().isEmpty())
        return QStringLiteral("named by aria-label");
    if (!r.labelledBy.trimmed().isEmpty())
        return QStringLiteral("named by aria-labelledby");
    if (!r.title.trimmed().isEmpty())
        return QStringLiteral("named by title");
    if (r.hasAlt)
        return QStringLiteral("has alternative text");
    return QString();
}

} // namespace

bool covers(ElementRecord::Kind kind) {
    return ElementKinds::of(kind).altFindings;
}

QList<Finding> triage(const ElementRecords &records, const AxeResult &axe) {
    QList<Finding> out(records.size());
    QList<const AxeNode *> decided(records.size(), nullptr);
    for (const AxeNode &node : axe.nodes) {
        if (node.record < 0 || node.record >= records.size() ||
            node.outcome == AxeNode::Outcome::Pass)
            continue;
        const AxeNode *&current = decided[node.record];
        // A violation outranks a result left for review; among equals, the greater impact.
        const auto rank = [](const AxeNode *n) {
            return (n->outcome == AxeNode::Outcome::Violation ? 10 : 0) + severity(n->impact);
        };
        if (!current || rank(&node) > rank(current))
            current = &node;
    }
    for (qsizetype i = 0; i < records.size(); ++i) {
        const ElementRecord &r = records.at(i);
        if (!covers(r.kind))
            continue;
        Finding &f = out[i];
        if (const AxeNode *node = decided.at(i)) {
            f.state = node->outcome == AxeNode::Outcome::Violation ? Finding::State::Fail
                                                                   : Finding::State::Review;
            f.rule = node->rule;
            f.impact = node->impact;
            f.help = node->help;
            f.message = node->message;
        } else if (axe.ran) {
            f.state = Finding::State::Fine;
            f.reason = fineReason(r);
        }
        // Advice only for a text that is there and not already failed: a blank alt is axe's.
        if (f.state != Finding::State::Fail && r.hasAlt && !r.text.trimmed().isEmpty() &&
            r.kind != ElementRecord::Kind::RoleImage)
            f.advice = PageMarks::altFinding(r.value, r.text, true) == PageMarks::Alt::Placeholder;
    }
    return out;
}

SummaryParts summaryParts(const ElementRecords &records, const QList<Finding> &findings,
                          const AxeResult &axe) {
    int images = 0, fail = 0, review = 0, advice = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!covers(records.at(i).kind))
            continue;
        ++images;
        const Finding &f = findings.at(i);
        fail += f.state == Finding::State::Fail;
        review += f.state == Finding::State::Review;
        advice += f.advice;
    }
    // A count leads to its findings only when there are some.
    const auto counted = [](int n, const QString &words, const QByteArray &key) {
        return SummaryPart{QString::number(n) + words, n > 0 ? key : QByteArray()};
    };
    SummaryParts out{{QStringLiteral("%1 %2: ").arg(images).arg(
                          images == 1 ? QStringLiteral("image") : QStringLiteral("images")),
                      {}}};
    if (axe.ran) {
        out.append(counted(fail, QStringLiteral(" fail (axe)"), "fail"));
        out.append({QStringLiteral(", "), {}});
    } else {
        out.append({QStringLiteral("not checked (axe: %1), ").arg(axe.error), {}});
    }
    out.append(counted(advice, QStringLiteral(" advice"), "advice"));
    if (review > 0) {
        out.append({QStringLiteral(", "), {}});
        out.append(counted(review, QStringLiteral(" to review"), "review"));
    }
    return out;
}

QString summary(const ElementRecords &records, const QList<Finding> &findings,
                const AxeResult &axe) {
    return SummaryPart::joined(summaryParts(records, findings, axe));
}

QString text(const Finding &finding) {
    switch (finding.state) {
    case Finding::State::Fail:
    case Finding::State::Review:
        return QStringLiteral("%1 (%2)%3: %4")
            .arg(QString::fromUtf8(finding.rule), QString::fromUtf8(finding.impact),
                 finding.state == Finding::State::Review ? QStringLiteral(", to review")
                                                         : QString(),
                 finding.message);
    case Finding::State::Fine:
    case Finding::State::NotTriaged:
        break;
    }
    return QString();
}

QString adviceText() {
    return PageMarks::altText(PageMarks::Alt::Placeholder);
}

} // namespace AltTriage
