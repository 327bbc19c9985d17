#pragma once

#include "text/charset.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <Qsci/qsciscintilla.h>

class DocumentFill;
class QTimer;

// A result pane. It keeps its exact bytes itself and shows them in a read-only Scintilla view,
// which displays any byte visibly (NUL and invalid UTF-8 as marked blobs) without changing the
// model. A memo is shown in its character set (Charset::decide): Windows-1252 text is shown by
// Scintilla's 8-bit code page over the same bytes, so view positions stay model offsets and
// switching sets costs no copy. A memo pane holds one text; a list pane holds lines, and its whole
// text is every line followed by CR LF.
//
// Appends are buffered: many small appends to a visible Scintilla view cost quadratic time, so the
// view receives the pending bytes in few large pieces (on a short timer and on flush()). A text
// longer than one piece arriving at an empty view goes to a document built on a worker thread
// (DocumentFill), which the view takes whole.
class TextPane final : public QsciScintilla {
    Q_OBJECT
public:
    enum class Kind { Memo, List };

    explicit TextPane(Kind kind, QWidget *parent = nullptr);
    ~TextPane() override;

    Kind kind() const { return m_kind; }

    // Memo panes.
    const QByteArray &bytes() const { return m_bytes; }
    void setBytes(const QByteArray &bytes);
    void appendBytes(QByteArrayView piece);
    // The length the sender announced for the bytes about to be appended: room for them is made
    // at once instead of growing on the way. Only a hint, and a capped one; 0 or less: none.
    void expectBytes(qint64 total);
    // The Content-Type its bytes came with; clearPane() forgets it.
    void setContentType(const QByteArray &contentType);
    const QByteArray &contentType() const { return m_contentType; }

    // List panes.
    const QList<QByteArray> &listLines() const { return m_lines; }
    void setListLines(const QList<QByteArray> &lines);
    void appendLine(const QByteArray &line);

    void clearPane();
    // A memo holds text when its text is not empty; a list when it has a line, even an empty one.
    bool holdsText() const;
    // Memo: the text exactly as held. List: every line followed by CR LF.
    QByteArray paneText() const;
    // What Copy puts on the clipboard: a memo's text as held; a list's lines joined by CR LF.
    QByteArray copyText() const;

    // The selection's length in bytes, read from the view now (QsciScintilla's own flag can be
    // stale after the text is replaced).
    qsizetype selectionLength() const;

    // Brings the view up to date with the model at once (waiting for a document being built).
    void flush();
    // True while the view's next document is being built off the window's thread; the view shows
    // nothing of the text until then.
    bool isFilling() const { return !m_fill.isNull(); }

    bool isWrapping() const;
    // Wrapped lines with only a vertical scroll bar, or unwrapped lines with both.
    void setWrapping(bool wrap);

    // Puts the caret on the last line and brings that line into view.
    void scrollToLastLine();
    // Puts the caret on `line` and selects it, scrolled into view.
    void selectLine(int line);

    // Line marks: symbols in a margin left of the lines, each with a tooltip, for any feature
    // that wants to say something about a line. They never touch the text: bytes, lines, Copy
    // and Save stay exact. A feature defines its kinds once and sets them on lines (0-based,
    // view lines: a list pane's lines one to one); a line may carry marks of several kinds,
    // whose tooltips are then joined. New text (set or cleared) drops every mark; appends keep
    // them. A kind goes into one of markColumns margin columns, so that features whose marks
    // meet on a line each keep their place; a column shows only while one of its marks is set.
    static constexpr int markColumns = 3;
    int defineMark(MarkerSymbol symbol, const QColor &color, int column = 0);
    void setLineMark(int line, int kind, const QString &toolTip);
    void clearLineMark(int line, int kind);
    // Removes every mark of the kinds from every line.
    void clearMarks(const QList<int> &kinds);
    // The kinds set on a line, in ascending order.
    QList<int> lineMarks(int line) const;
    // The tooltips of a line's marks, one per line of text; empty when it has none.
    QString lineMarkToolTip(int line) const;
    // The tooltips of the caret line's marks, as lineMarkToolTip. Also the pane's accessible
    // description, so a screen reader hears what the margin shows only to the eye.
    const QString &caretLineMarks() const { return m_caretMarks; }
    // Whether any line carries a mark.
    bool hasMarks() const { return !m_marks.isEmpty(); }

    // Line backgrounds: a colour behind a whole line's text, for a feature whose lines are of
    // kinds rather than remarked on (no margin, no tooltip). Like marks, a line's background
    // reaches the view once the line is shown; new text, set or cleared, drops them.
    int defineLineBackground(const QColor &color);
    void setLineBackground(int line, int kind);

Q_SIGNALS:
    // The caret moved to a line with other marks, the caret line's marks changed, or the pane
    // got its first mark or lost its last.
    void caretLineMarksChanged(const QString &toolTips);

protected:
    bool viewportEvent(QEvent *event) override;

private:
    void scheduleFlush();
    // Hands the view at most about `limit` bytes of what it lacks; true when nothing is left.
    bool flushUpTo(qsizetype limit);
    void replaceView(const QByteArray &text);
    void appendView(QByteArrayView text);
    // Tells assistive technology of the text added from this byte position on.
    void announceInsert(long from);
    void reserveView(qsizetype bytes);
    // Whether more than `bytes` of the model are not in the view yet (counting only that far).
    bool pendingOver(qsizetype bytes) const;
    // Hands the model's bytes or lines so far to a document built on a worker thread.
    void startFill();
    // The view takes the built document (waiting for it when it is not built yet).
    void adoptFill();
    // Shows `document` (one reference, handed over) in place of the view's document, with the
    // settings Scintilla keeps per document.
    void adoptDocument(void *document);
    static QByteArray displayLine(const QByteArray &line);
    // The view's text of whole lines: each shown as displayLine, one LF between two.
    static QByteArray listText(const QList<QByteArray> &lines);
    void settleCharset();
    void showIn(Charset::Set set);
    void resetCharset();
    void dropMarks();
    // Removes the last view line's markers and returns its number.
    int unmarkLastLine();
    // Gives the view the marks of the lines from `fromLine` on.
    void showMarks(int fromLine);
    // After any change of marks: the margin's columns and the caret line's marks.
    void marksChanged();
    void updateMarkMargin();
    void followCaretMarks();
    int markColumn(int kind) const;

    Kind m_kind;
    QByteArray m_bytes;
    QList<QByteArray> m_lines;
    // Model bytes or lines not yet in the view.
    qsizetype m_shownBytes = 0;
    // What the view's buffer has been sized for (0: left to Scintilla).
    qsizetype m_viewCapacity = 0;
    qsizetype m_shownLines = 0;
    QByteArray m_contentType;
    // A list is always shown as UTF-8.
    Charset::Set m_shownSet = Charset::Set::Utf8;
    // The set cannot change any more; until then the bytes below m_validUpTo are valid UTF-8.
    bool m_setSettled = false;
    qsizetype m_validUpTo = 0;
    QTimer *m_flushTimer;
    QPointer<DocumentFill> m_fill;
    // The model bytes or lines the fill under way holds.
    qsizetype m_fillSize = 0;
    // Scintilla could not hold the text in one document: it goes in pieces instead.
    bool m_fillRefused = false;
    // The document the view began with, kept alive for QsciScintilla's own handle to it.
    void *m_firstDocument = nullptr;
    // Line -> kind -> tooltip; the view gets a line's marks once the line is shown.
    QHash<int, QMap<int, QString>> m_marks;
    unsigned m_markKinds = 0;
    unsigned m_backgroundKinds = 0;
    // Line -> its background kinds, as bits.
    QMap<int, unsigned> m_backgrounds;
    QString m_caretMarks;
    bool m_reportedMarks = false;
    // Per column: its kinds, and how many marks of them are set.
    unsigned m_columnKinds[markColumns] = {};
    int m_columnMarks[markColumns] = {};
};
