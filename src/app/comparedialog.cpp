#include "app/comparedialog.h"

#include "text/controlescape.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Peer bytes as the log's own lines show them: control characters escaped, one byte a character.
QString shown(const QByteArray &bytes) {
    return QString::fromLatin1(ControlEscape::escaped(bytes));
}

} // namespace

CompareDialog::CompareDialog(const FetchSide &left, const FetchSide &right,
                             const FetchComparison::Result &result, QWidget *parent)
    : QDialog(parent), m_table(new QTableWidget(this)), m_diff(new QPlainTextEdit(this)),
      m_verdict(new QLabel(this)) {
    setObjectName(QStringLiteral("CompareDialog"));
    setWindowTitle(QStringLiteral("Compare: ") + shown(left.name) + QStringLiteral(" and ") +
                   shown(right.name));
    m_verdict->setObjectName(QStringLiteral("verdict"));
    m_verdict->setText(QStringLiteral("Verdict: ") +
                       QString::fromLatin1(FetchComparison::verdictText(result.verdict)));
    QFont bold = m_verdict->font();
    bold.setBold(true);
    m_verdict->setFont(bold);

    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("What"), shown(left.name), shown(right.name)});
    m_table->setRowCount(static_cast<int>(result.rows.size()));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < result.rows.size(); ++row) {
        const FetchComparison::Row &r = result.rows.at(row);
        const QString cells[] = {shown(r.label), shown(r.left), shown(r.right)};
        for (int column = 0; column < 3; ++column) {
            auto *cell = new QTableWidgetItem(cells[column]);
            cell->setToolTip(cells[column]);
            // A field that differs as any two responses do is not shown as a difference.
            if (r.differs && !r.volatileField)
                cell->setFont(bold);
            m_table->setItem(row, column, cell);
        }
    }
    m_table->resizeColumnsToContents();

    m_diff->setObjectName(QStringLiteral("bodyDiff"));
    m_diff->setReadOnly(true);
    m_diff->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_diff->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QByteArray diff;
    for (const QByteArray &line : result.diff)
        diff += ControlEscape::escaped(line) + '\n';
    // The diff's lines are the bodies' text in UTF-8, each read in its own character set.
    m_diff->setPlainText(result.diff.isEmpty() ? QStringLiteral("The decoded bodies are the same.")
                                               : QString::fromUtf8(diff));

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_table);
    split->addWidget(m_diff);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_verdict);
    box->addWidget(split, 1);
    box->addWidget(buttons);
    resize(900, 600);
}
