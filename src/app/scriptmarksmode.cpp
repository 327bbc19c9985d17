#include "app/scriptmarksmode.h"

#include "app/listpage.h"
#include "browser/pagemarks.h"
#include "browser/servedpagereader.h"
#include "ui/errorhandler.h"
#include "ui/markicon.h"
#include "ui/textpane.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QWidgetAction>

using ErrorHandler::guarded;

namespace {

// The link check keeps column 0; a line can carry a mark of each feature side by side.
constexpr int scriptColumn = 1;
constexpr int altColumn = 2;
// The heading and three values.
constexpr int removedBoxHeight = 66;

struct MarkStyle final {
    QsciScintilla::MarkerSymbol symbol;
    QColor color;
    const char *look;
};

const MarkStyle scriptStyle{QsciScintilla::ThreeRightArrows, QColor(190, 130, 255),
                            "violet arrows"};
// Indexed by PageMarks::Alt; Fine has no mark.
const MarkStyle altStyles[] = {
    {QsciScintilla::CircledMinus, QColor(255, 60, 60), "red circled minus"},
    {QsciScintilla::BoxedMinus, QColor(170, 170, 170), "grey boxed minus"},
    {QsciScintilla::DownTriangle, QColor(255, 220, 0), "yellow triangle"},
};
const PageMarks::Alt altFindingsMarked[] = {PageMarks::Alt::Missing, PageMarks::Alt::Empty,
                                            PageMarks::Alt::Placeholder};

} // namespace

ScriptMarksMode::ScriptMarksMode(const ScriptMarksPanes &panes, QObject *parent)
    : QObject(parent), m_panes(panes), m_reader(new ServedPageReader(this)),
      m_altSummary(new QLabel(panes.images)) {
    m_reader->setHost(panes.previewArea);
    for (ListPage *page : {panes.hyperlinks, panes.images, panes.linkedFiles}) {
        TextPane *pane = page->pane();
        m_scriptKind.insert(pane,
                            pane->defineMark(scriptStyle.symbol, scriptStyle.color, scriptColumn));
        auto *removed = new QPlainTextEdit(page);
        removed->setObjectName(QStringLiteral("RemovedByScript"));
        removed->setAccessibleName(QStringLiteral("Values removed by script"));
        removed->setReadOnly(true);
        removed->setFixedHeight(removedBoxHeight);
        removed->setLineWrapMode(QPlainTextEdit::NoWrap);
        // Dimmed: these values are not part of the list.
        removed->setStyleSheet(QStringLiteral("QPlainTextEdit { background: black; color: gray; "
                                              "font-style: italic; }"));
        removed->hide();
        auto *note = new QLabel(page);
        note->setObjectName(QStringLiteral("ScriptMarksNote"));
        note->setStyleSheet(QStringLiteral("QLabel { color: gray; }"));
        note->hide();
        page->addBelow(removed);
        page->addBelow(note);
        m_removed.insert(pane, removed);
        m_notes.insert(pane, note);

        auto *legendButton = new QToolButton(page);
        legendButton->setObjectName(QStringLiteral("ScriptMarksLegendButton"));
        legendButton->setText(QStringLiteral("Marks"));
        legendButton->setToolTip(QStringLiteral("What the margin marks mean"));
        legendButton->setAutoRaise(true);
        legendButton->setPopupMode(QToolButton::InstantPopup);
        auto *menu = new QMenu(legendButton);
        auto *action = new QWidgetAction(menu);
        action->setDefaultWidget(legendWidget(menu));
        menu->addAction(action);
        legendButton->setMenu(menu);
        page->addTool(legendButton);
    }
    for (const MarkStyle &style : altStyles)
        m_altKinds.append(panes.images->pane()->defineMark(style.symbol, style.color, altColumn));
    m_altSummary->setObjectName(QStringLiteral("AltTextSummary"));
    m_altSummary->hide();
    panes.images->addAbove(m_altSummary);

    connect(m_reader, &ServedPageReader::read, this,
            guarded([this](const PageLists &lists) { served(lists); }));
    connect(m_reader, &ServedPageReader::failed, this,
            guarded([this](const QString &reason) { failed(reason); }));
}

QWidget *ScriptMarksMode::legendWidget(QWidget *parent) {
    // Each mark's line begins with the mark as the margin draws it.
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("ScriptMarksLegend"));
    box->setAccessibleName(legendText());
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    const QStringList lines = legendText().split(QLatin1Char('\n'));
    QList<const MarkStyle *> marked{&scriptStyle};
    for (const MarkStyle &style : altStyles)
        marked.append(&style);
    for (int i = 0; i < lines.size(); ++i) {
        auto *text = new QLabel(lines.at(i), box);
        text->setTextFormat(Qt::PlainText);
        // The heading, then one line per mark, then the notes.
        const int mark = i - 1;
        if (mark >= 0 && mark < marked.size()) {
            auto *icon = new QLabel(box);
            icon->setObjectName(QStringLiteral("LegendMark"));
            icon->setPixmap(MarkIcon::pixmap(marked.at(mark)->symbol, marked.at(mark)->color));
            grid->addWidget(icon, i, 0);
        }
        grid->addWidget(text, i, 1);
    }
    return box;
}

QString ScriptMarksMode::legendText() {
    QStringList lines{QStringLiteral("Margin marks of the lists:"),
                      QLatin1String(scriptStyle.look) + QStringLiteral(": ") +
                          PageMarks::madeByScriptText() +
                          QStringLiteral(" (not in the page read with scripts off)")};
    for (int i = 0; i < 3; ++i)
        lines.append(QLatin1String(altStyles[i].look) + QStringLiteral(": ") +
                     PageMarks::altText(altFindingsMarked[i]) + QStringLiteral(" (images)"));
    lines.append(QStringLiteral("Grey box under a list: values %1, in the page as served but "
                                "not in the list.")
                     .arg(PageMarks::removedByScriptText()));
    lines.append(QStringLiteral("Check Links adds its own marks in the first column."));
    lines.append(QStringLiteral("Point at a mark for its meaning."));
    return lines.join(QLatin1Char('\n'));
}

bool ScriptMarksMode::isReading() const {
    return m_reader->isRunning();
}

void ScriptMarksMode::listsShown(const QString &address,
                                 const QList<QPair<QByteArray, QByteArray>> &imageTable,
                                 const QList<bool> &imageHasAlt) {
    m_reader->stop();
    clearScriptMarks();
    m_panes.images->pane()->clearMarks(m_altKinds);
    QList<PageMarks::Alt> findings;
    for (int i = 0; i < imageTable.size(); ++i) {
        const PageMarks::Alt finding = PageMarks::altFinding(
            imageTable.at(i).first, imageTable.at(i).second, imageHasAlt.value(i, true));
        findings.append(finding);
        for (int k = 0; k < 3; ++k) {
            if (altFindingsMarked[k] == finding)
                m_panes.images->pane()->setLineMark(i, m_altKinds.at(k),
                                                    PageMarks::altText(finding));
        }
    }
    m_altSummary->setText(PageMarks::altSummary(findings));
    m_altSummary->show();
    setNote(QStringLiteral("Reading the page as served (scripts off)..."));
    m_reader->start(address);
}

void ScriptMarksMode::loadStarted() {
    m_reader->stop();
    clearScriptMarks();
    m_panes.images->pane()->clearMarks(m_altKinds);
    m_altSummary->hide();
    setNote(QString());
}

void ScriptMarksMode::cancel() {
    if (!m_reader->isRunning())
        return;
    m_reader->stop();
    setNote(QString());
}

void ScriptMarksMode::served(const PageLists &lists) {
    setNote(QString());
    const QString tip = PageMarks::madeByScriptText();
    for (const auto &[pane, servedLines] : {QPair<TextPane *, const QList<QByteArray> *>{
                                                m_panes.hyperlinks->pane(), &lists.hyperlinks},
                                            {m_panes.images->pane(), &lists.images},
                                            {m_panes.linkedFiles->pane(), &lists.links}}) {
        const PageMarks::Comparison c = PageMarks::compare(pane->listLines(), *servedLines);
        const int kind = m_scriptKind.value(pane);
        for (int i = 0; i < c.madeByScript.size(); ++i) {
            if (c.madeByScript.at(i))
                pane->setLineMark(i, kind, tip);
        }
        QPlainTextEdit *removed = m_removed.value(pane);
        if (c.removedByScript.isEmpty())
            continue;
        QStringList text{QStringLiteral("Removed by script (%1):").arg(c.removedByScript.size())};
        for (const QByteArray &value : c.removedByScript)
            text.append(QString::fromUtf8(value));
        removed->setPlainText(text.join(QLatin1Char('\n')));
        removed->show();
    }
}

void ScriptMarksMode::failed(const QString &reason) {
    setNote(QStringLiteral("No script marks: the page could not be read with scripts off (%1).")
                .arg(reason));
}

void ScriptMarksMode::setNote(const QString &text) {
    for (QLabel *note : std::as_const(m_notes)) {
        note->setText(text);
        note->setVisible(!text.isEmpty());
    }
}

void ScriptMarksMode::clearScriptMarks() {
    for (auto it = m_scriptKind.cbegin(); it != m_scriptKind.cend(); ++it)
        it.key()->clearMarks({it.value()});
    for (QPlainTextEdit *removed : std::as_const(m_removed)) {
        removed->clear();
        removed->hide();
    }
}
