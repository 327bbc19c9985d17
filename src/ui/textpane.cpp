#include "ui/textpane.h"

#include "ui/charsetview.h"
#include "ui/documentfill.h"
#include "ui/releaseaside.h"
#include "ui/scintillaaccessible.h"

#include <QAccessible>
#include <QEvent>
#include <QFont>
#include <QHelpEvent>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace {
constexpr int flushIntervalMs = 60;
// What the timer hands the view in one turn of the event loop (some 30 ms); more follows in the
// next turns. A body of 64 MB given in one piece held the window for seconds. More than this at
// once, to an empty view, goes to a document built on a worker thread instead.
constexpr qsizetype flushPieceBytes = 1024 * 1024;
// The most room an announced length makes ahead: a false one costs at most this much; a document
// that is longer grows as usual.
constexpr qint64 expectedRoomLimit = 64 * 1024 * 1024;
constexpr int firstMarkMargin = 1;
constexpr int markMarginWidth = 14;
const QColor paneBack(Qt::black);
const QColor paneFore(Qt::yellow);
} // namespace

TextPane::TextPane(Kind kind, QWidget *parent)
    : QsciScintilla(parent), m_kind(kind), m_flushTimer(new QTimer(this)) {
    // A result pane has no lexer, so its documents keep no styles: half the memory, and half the
    // room to make for a large text.
    adoptDocument(reinterpret_cast<void *>(
        SendScintilla(SCI_CREATEDOCUMENT, 0UL, long(SC_DOCUMENTOPTION_STYLES_NONE))));
    setUtf8(true);
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    // No change notifications: for each one the accessibility layer converts the inserted text
    // and counts the characters before it, which makes a growing pane's appends quadratic.
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
    setEolMode(EolUnix);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    setFont(font);
    SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, font.family().toUtf8().constData());
    SendScintilla(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, 975L); // 13 px at 96 dpi
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, paneFore);
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, paneBack);
    SendScintilla(SCI_STYLECLEARALL);
    setCaretForegroundColor(Qt::white);
    setMarginWidth(0, 0);
    setMarginWidth(1, 0);
    setMarginWidth(2, 0);
    setMarginWidth(3, 0);
    // A mark column shows only the kinds defined for it.
    for (int column = 0; column < markColumns; ++column)
        setMarginMarkerMask(firstMarkMargin + column, 0);
    setMarginLineNumbers(0, false);
    if (m_kind == Kind::List) {
        setSelectionBackgroundColor(QColor(128, 128, 0));
        setSelectionForegroundColor(Qt::yellow);
    } else {
        setSelectionBackgroundColor(QColor(0, 0, 128));
        setSelectionForegroundColor(Qt::white);
    }
    setWrapping(false);
    connect(this, &QsciScintilla::cursorPositionChanged, this, &TextPane::followCaretMarks);
    setReadOnly(true);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(flushIntervalMs);
    connect(m_flushTimer, &QTimer::timeout, this, [this] {
        // A fill's end starts the timer again itself.
        if (!flushUpTo(flushPieceBytes) && !m_fill)
            m_flushTimer->start(0);
    });
    ScintillaAccessible::serve(this);
}

TextPane::~TextPane() {
    if (m_firstDocument)
        SendScintilla(SCI_RELEASEDOCUMENT, 0UL, m_firstDocument);
}

void TextPane::setBytes(const QByteArray &bytes) {
    dropMarks();
    m_bytes = bytes;
    m_shownBytes = 0;
    resetCharset();
    replaceView(QByteArray());
    scheduleFlush();
}

void TextPane::appendBytes(QByteArrayView piece) {
    if (piece.isEmpty())
        return;
    m_bytes.append(piece);
    scheduleFlush();
}

void TextPane::expectBytes(qint64 total) {
    if (m_kind != Kind::Memo || total <= 0)
        return;
    const auto room = qsizetype(std::min(total, expectedRoomLimit));
    if (room <= m_bytes.size())
        return;
    m_bytes.reserve(room);
    reserveView(room);
}

void TextPane::setContentType(const QByteArray &contentType) {
    m_contentType = contentType;
    resetCharset();
    scheduleFlush();
}

void TextPane::resetCharset() {
    m_setSettled = false;
    m_validUpTo = 0;
    showIn(Charset::Set::Utf8);
}

void TextPane::settleCharset() {
    if (m_kind != Kind::Memo || m_setSettled)
        return;
    auto declared = Charset::fromLabel(Charset::labelOfContentType(m_contentType));
    if (!declared)
        declared = Charset::fromLabel(Charset::labelOfMeta(m_bytes));
    if (declared) {
        showIn(*declared);
        m_setSettled = true;
        return;
    }
    // Only the bytes added since the last look are checked, so a growing document is read once.
    bool invalid = false;
    m_validUpTo += Charset::validUtf8Prefix(QByteArrayView(m_bytes).sliced(m_validUpTo), &invalid);
    showIn(invalid ? Charset::Set::Windows1252 : Charset::Set::Utf8);
    // A META declaration can still come while the leading bytes arrive.
    m_setSettled = invalid && m_bytes.size() >= Charset::metaWindow;
}

void TextPane::showIn(Charset::Set set) {
    if (set == m_shownSet)
        return;
    m_shownSet = set;
    CharsetView::show(this, set);
}

void TextPane::setListLines(const QList<QByteArray> &lines) {
    dropMarks();
    releaseAside(std::move(m_lines));
    m_lines = lines;
    m_shownLines = 0;
    replaceView(QByteArray());
    scheduleFlush();
}

void TextPane::appendLine(const QByteArray &line) {
    m_lines.append(line);
    scheduleFlush();
}

qsizetype TextPane::selectionLength() const {
    auto *self = const_cast<TextPane *>(this);
    const long start = self->SendScintilla(SCI_GETSELECTIONSTART);
    const long end = self->SendScintilla(SCI_GETSELECTIONEND);
    return end - start;
}

void TextPane::clearPane() {
    dropMarks();
    m_bytes.clear();
    releaseAside(std::move(m_lines));
    m_shownBytes = 0;
    m_shownLines = 0;
    m_contentType.clear();
    resetCharset();
    m_flushTimer->stop();
    replaceView(QByteArray());
}

bool TextPane::holdsText() const {
    return m_kind == Kind::Memo ? !m_bytes.isEmpty() : !m_lines.isEmpty();
}

QByteArray TextPane::paneText() const {
    if (m_kind == Kind::Memo)
        return m_bytes;
    qsizetype total = 0;
    for (const QByteArray &l : m_lines)
        total += l.size() + 2;
    QByteArray out;
    out.reserve(total);
    for (const QByteArray &l : m_lines) {
        out.append(l);
        out.append("\r\n", 2);
    }
    return out;
}

QByteArray TextPane::copyText() const {
    if (m_kind == Kind::Memo)
        return m_bytes;
    return m_lines.join(QByteArrayLiteral("\r\n"));
}

QByteArray TextPane::displayLine(const QByteArray &line) {
    // A list line may hold a break of its own; the view shows it as a mark so that view lines and
    // list lines stay one to one.
    if (!line.contains('\r') && !line.contains('\n'))
        return line;
    QByteArray shown;
    shown.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\r')
            shown.append("\xE2\x90\x8D"); // U+240D
        else if (c == '\n')
            shown.append("\xE2\x90\x8A"); // U+240A
        else
            shown.append(c);
    }
    return shown;
}

void TextPane::scheduleFlush() {
    if (!m_flushTimer->isActive())
        m_flushTimer->start(flushIntervalMs);
}

void TextPane::flush() {
    m_flushTimer->stop();
    flushUpTo(std::numeric_limits<qsizetype>::max());
}

bool TextPane::flushUpTo(qsizetype limit) {
    const bool wait = limit == std::numeric_limits<qsizetype>::max();
    if (m_kind == Kind::Memo)
        settleCharset();
    if (m_fill) {
        if (!wait && !m_fill->isDone())
            return false;
        adoptFill();
    }
    // Nothing shown yet and more than a piece to show: the document is built aside.
    const bool empty = m_kind == Kind::Memo ? m_shownBytes == 0 : m_shownLines == 0;
    if (empty && !m_fillRefused && pendingOver(flushPieceBytes)) {
        startFill();
        if (!wait)
            return false;
        adoptFill();
    }
    if (m_kind == Kind::Memo) {
        if (m_shownBytes < m_bytes.size()) {
            reserveView(m_bytes.size());
            const int last = unmarkLastLine();
            const qsizetype size = std::min(limit, m_bytes.size() - m_shownBytes);
            appendView(QByteArrayView(m_bytes).sliced(m_shownBytes, size));
            m_shownBytes += size;
            showMarks(last);
        }
        return m_shownBytes >= m_bytes.size();
    }
    if (m_shownLines >= m_lines.size())
        return true;
    QByteArray chunk;
    qsizetype i = m_shownLines;
    for (; i < m_lines.size() && chunk.size() < limit; ++i) {
        if (i > 0)
            chunk.append('\n');
        chunk.append(displayLine(m_lines.at(i)));
    }
    m_shownLines = i;
    const int last = unmarkLastLine();
    appendView(chunk);
    showMarks(last);
    return m_shownLines >= m_lines.size();
}

void TextPane::reserveView(qsizetype bytes) {
    // Scintilla grows its buffers (text and styles) by a sixth of their size at a time, so a
    // document arriving in pieces was copied over and over; doubling keeps the copies linear.
    if (bytes <= m_viewCapacity)
        return;
    m_viewCapacity = std::max(bytes, 2 * m_viewCapacity);
    // Scintilla grows again when an insertion fills its gap exactly: one byte more spares the
    // last piece a copy of the whole buffer.
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(m_viewCapacity + 1));
}

bool TextPane::pendingOver(qsizetype bytes) const {
    if (m_kind == Kind::Memo)
        return m_bytes.size() - m_shownBytes > bytes;
    qsizetype total = 0;
    for (qsizetype i = m_shownLines; i < m_lines.size() && total <= bytes; ++i)
        total += m_lines.at(i).size() + 1;
    return total > bytes;
}

QByteArray TextPane::listText(const QList<QByteArray> &lines) {
    qsizetype total = 0;
    for (const QByteArray &line : lines)
        total += line.size() + 1;
    QByteArray text;
    text.reserve(total);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.append('\n');
        text.append(displayLine(lines.at(i)));
    }
    return text;
}

void TextPane::startFill() {
    if (m_kind == Kind::Memo) {
        m_fillSize = m_bytes.size();
        m_fill = new DocumentFill(this, [bytes = m_bytes] { return bytes; });
    } else {
        m_fillSize = m_lines.size();
        m_fill = new DocumentFill(this, [lines = m_lines] { return listText(lines); });
    }
    connect(m_fill, &DocumentFill::done, this, [this] { m_flushTimer->start(0); });
}

void TextPane::adoptFill() {
    DocumentFill *fill = m_fill;
    m_fill.clear();
    void *document = fill->take();
    delete fill;
    if (!document) {
        m_fillRefused = true;
        return;
    }
    adoptDocument(document);
    if (m_kind == Kind::Memo) {
        m_shownBytes = m_fillSize;
        m_viewCapacity = m_fillSize;
    } else {
        m_shownLines = m_fillSize;
    }
    showMarks(0);
    announceInsert(0);
}

void TextPane::adoptDocument(void *document) {
    if (!m_firstDocument) {
        m_firstDocument = SendScintillaPtrResult(SCI_GETDOCPOINTER);
        SendScintilla(SCI_ADDREFDOCUMENT, 0UL, m_firstDocument);
    }
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document);
    // What Scintilla keeps per document rather than per view; its representations of bytes go
    // back to the defaults as well.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0L);
    setEolMode(EolUnix);
    CharsetView::show(this, m_shownSet);
    setReadOnly(true);
}

void TextPane::replaceView(const QByteArray &text) {
    delete m_fill;
    m_fillRefused = false;
    m_viewCapacity = 0;
    if (QAccessible::isActive() && SendScintilla(SCI_GETLENGTH) > 0) {
        QAccessibleTextRemoveEvent event(this, 0, ScintillaAccessible::decoded(this, 0, -1));
        QAccessible::updateAccessibility(&event);
    }
    setReadOnly(false);
    SendScintilla(SCI_CLEARALL);
    if (!text.isEmpty())
        SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    setReadOnly(true);
    announceInsert(0);
}

void TextPane::appendView(QByteArrayView text) {
    if (text.isEmpty())
        return;
    const long at = SendScintilla(SCI_GETLENGTH);
    setReadOnly(false);
    SendScintilla(SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    setReadOnly(true);
    announceInsert(at);
}

void TextPane::announceInsert(long from) {
    if (!QAccessible::isActive() || SendScintilla(SCI_GETLENGTH) <= from)
        return;
    QAccessibleTextInsertEvent event(this, int(from), ScintillaAccessible::decoded(this, from, -1));
    QAccessible::updateAccessibility(&event);
}

bool TextPane::isWrapping() const {
    return wrapMode() != WrapNone;
}

void TextPane::setWrapping(bool wrap) {
    setWrapMode(wrap ? WrapWord : WrapNone);
    SendScintilla(SCI_SETHSCROLLBAR, wrap ? 0L : 1L);
    SendScintilla(SCI_SETVSCROLLBAR, 1L);
}

void TextPane::scrollToLastLine() {
    flush();
    const int last = qMax(0, QsciScintilla::lines() - 1);
    setCursorPosition(last, 0);
    ensureLineVisible(last);
}

void TextPane::selectLine(int line) {
    flush();
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    SendScintilla(SCI_SETSEL, start, end);
    ensureLineVisible(line);
    // The view reports caret moves as it paints; the caller's move is known now.
    followCaretMarks();
}

int TextPane::defineMark(MarkerSymbol symbol, const QColor &color, int column) {
    const int kind = markerDefine(symbol);
    if (kind < 0)
        return kind;
    column = qBound(0, column, markColumns - 1);
    setMarkerBackgroundColor(color, kind);
    setMarkerForegroundColor(color.darker(), kind);
    m_markKinds |= 1u << kind;
    m_columnKinds[column] |= 1u << kind;
    setMarginType(firstMarkMargin + column, SymbolMargin);
    setMarginMarkerMask(firstMarkMargin + column, int(m_columnKinds[column]));
    return kind;
}

int TextPane::markColumn(int kind) const {
    for (int column = 0; column < markColumns; ++column) {
        if (m_columnKinds[column] & (1u << kind))
            return column;
    }
    return 0;
}

void TextPane::setLineMark(int line, int kind, const QString &toolTip) {
    if (line < 0 || kind < 0 || !(m_markKinds & (1u << kind)))
        return;
    QMap<int, QString> &marks = m_marks[line];
    const bool added = !marks.contains(kind);
    marks.insert(kind, toolTip);
    if (added)
        ++m_columnMarks[markColumn(kind)];
    // A line not shown yet gets its marks when the view receives it.
    if (added && line < QsciScintilla::lines() && (m_kind == Kind::Memo || line < m_shownLines))
        markerAdd(line, kind);
    marksChanged();
}

void TextPane::clearLineMark(int line, int kind) {
    const auto found = m_marks.find(line);
    if (found == m_marks.end() || !found->remove(kind))
        return;
    --m_columnMarks[markColumn(kind)];
    if (found->isEmpty())
        m_marks.erase(found);
    markerDelete(line, kind);
    marksChanged();
}

void TextPane::clearMarks(const QList<int> &kinds) {
    for (auto it = m_marks.begin(); it != m_marks.end();) {
        for (int kind : kinds) {
            if (it->remove(kind))
                --m_columnMarks[markColumn(kind)];
        }
        it = it->isEmpty() ? m_marks.erase(it) : std::next(it);
    }
    for (int kind : kinds)
        markerDeleteAll(kind);
    marksChanged();
}

QList<int> TextPane::lineMarks(int line) const {
    return m_marks.value(line).keys();
}

QString TextPane::lineMarkToolTip(int line) const {
    return m_marks.value(line).values().join(QLatin1Char('\n'));
}

int TextPane::defineLineBackground(const QColor &color) {
    // In no margin's mask: Scintilla draws such a marker behind the line's text.
    const int kind = markerDefine(Background);
    if (kind < 0)
        return kind;
    setMarkerBackgroundColor(color, kind);
    m_backgroundKinds |= 1u << kind;
    return kind;
}

void TextPane::setLineBackground(int line, int kind) {
    if (!(m_backgroundKinds & (1u << kind)))
        return;
    m_backgrounds[line] |= 1u << kind;
    if (line < QsciScintilla::lines())
        markerAdd(line, kind);
}

void TextPane::dropMarks() {
    if (!m_backgrounds.isEmpty()) {
        // Markers of replaced lines would gather on the line that stays.
        m_backgrounds.clear();
        if (m_marks.isEmpty())
            markerDeleteAll();
    }
    if (m_marks.isEmpty())
        return;
    m_marks.clear();
    std::fill(std::begin(m_columnMarks), std::end(m_columnMarks), 0);
    markerDeleteAll();
    marksChanged();
}

int TextPane::unmarkLastLine() {
    // Text inserted at the start of a line pushes that line's markers down with it, so the last
    // line, where an append begins, gets its marks again afterwards.
    const int last = qMax(0, QsciScintilla::lines() - 1);
    SendScintilla(SCI_MARKERDELETE, static_cast<unsigned long>(last), -1L);
    return last;
}

void TextPane::showMarks(int fromLine) {
    const int shown = QsciScintilla::lines();
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it) {
        if (it.key() < fromLine || it.key() >= shown)
            continue;
        for (int kind : it->keys())
            markerAdd(it.key(), kind);
    }
    const auto &backgrounds = m_backgrounds;
    for (auto it = backgrounds.lowerBound(fromLine); it != backgrounds.cend() && it.key() < shown;
         ++it) {
        for (int kind = 0; kind < 32; ++kind) {
            if (it.value() & (1u << kind))
                markerAdd(it.key(), kind);
        }
    }
}

void TextPane::marksChanged() {
    updateMarkMargin();
    followCaretMarks();
}

void TextPane::followCaretMarks() {
    const QString marks =
        m_marks.isEmpty() ? QString()
                          : lineMarkToolTip(int(SendScintilla(SCI_LINEFROMPOSITION,
                                                              SendScintilla(SCI_GETCURRENTPOS))));
    if (marks == m_caretMarks && hasMarks() == m_reportedMarks)
        return;
    m_caretMarks = marks;
    m_reportedMarks = hasMarks();
    setAccessibleDescription(marks);
    Q_EMIT caretLineMarksChanged(marks);
}

void TextPane::updateMarkMargin() {
    for (int column = 0; column < markColumns; ++column) {
        const int width = m_columnMarks[column] > 0 ? markMarginWidth : 0;
        if (marginWidth(firstMarkMargin + column) != width)
            setMarginWidth(firstMarkMargin + column, width);
    }
}

bool TextPane::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::ToolTip && !m_marks.isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        int marginsWidth = 0;
        for (int column = 0; column < markColumns; ++column)
            marginsWidth += marginWidth(firstMarkMargin + column);
        if (help->pos().x() < marginsWidth) {
            const long height = SendScintilla(SCI_TEXTHEIGHT, 0L);
            const long visible = SendScintilla(SCI_GETFIRSTVISIBLELINE) +
                                 (height > 0 ? help->pos().y() / height : 0);
            const int line = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, visible));
            const QString tip = lineMarkToolTip(line);
            if (!tip.isEmpty()) {
                // Rich text, so that an address holding markup shows as written.
                QToolTip::showText(
                    help->globalPos(),
                    QStringLiteral("<p style='white-space:pre'>") +
                        tip.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                        QStringLiteral("</p>"),
                    viewport());
                return true;
            }
            QToolTip::hideText();
            event->ignore();
            return true;
        }
    }
    return QsciScintilla::viewportEvent(event);
}
