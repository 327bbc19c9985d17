#pragma once

#include <QByteArray>

// Reads a response as it arrives, independent of how the bytes are cut into reads: fed the same
// bytes whole or one at a time it yields the same lines and the same document bytes.
//
// Header lines end at LF (a CR just before it is dropped). An empty line ends the header; a line
// beginning with "<HTML>" in any case ends it too and is itself the first document data, kept
// byte for byte with its line end. Everything after the header is document, passed on unread.
class ResponseReader final {
public:
    enum class Event {
        None,        // all input used, nothing complete yet
        Line,        // a non-empty header line: line()
        HeaderEnd,   // headerless() tells which kind
        Document,    // documentData() / documentSize(), valid until the next call
        LineTooLong, // a header line passed maxLineLength; the reader stops
        // The header passed maxHeaderBytes or maxHeaderLines; the reader stops.
        HeaderTooLong,
        // The input ended inside the header; the reader stops.
        HeaderCut
    };

    // A header line may not grow past this; a document of one long "<HTML>" line is still read.
    static constexpr qsizetype maxLineLength = 64 * 1024;
    // The whole header of one response, line ends included, and its number of lines: what a
    // server can make the client hold before the document begins.
    static constexpr qsizetype maxHeaderBytes = 1024 * 1024;
    static constexpr int maxHeaderLines = 10000;
    // The largest document piece handed on at once.
    static constexpr qsizetype maxPiece = 8192;

    // Reads from `data`; `*used` tells how many bytes the event took (all of them for None).
    Event next(const char *data, qsizetype size, qsizetype *used);
    // No more input will come (the connection closed). Further calls of next() with no data then
    // yield what the held bytes still make: a last line without its end, the header end of a
    // headerless "<HTML>" document and its data, or HeaderCut when the header had not ended.
    void endInput() { m_inputEnded = true; }

    const QByteArray &line() const { return m_line; }
    bool headerless() const { return m_headerless; }
    const char *documentData() const { return m_docData; }
    qsizetype documentSize() const { return m_docSize; }
    bool inDocument() const { return m_phase == Phase::Document; }

    // Ready for the next response.
    void reset();

private:
    enum class Phase { Header, Document, Stopped };

    Event headerEndWithoutHeader();
    Event countedLine(qsizetype bytes);
    Event endInHeader();

    Phase m_phase = Phase::Header;
    QByteArray m_pending; // the header line so far, or document bytes not yet handed on
    qsizetype m_pendingOffset = 0;
    QByteArray m_line;
    bool m_headerless = false;
    const char *m_docData = nullptr;
    qsizetype m_docSize = 0;
    qsizetype m_headerBytes = 0;
    int m_headerLines = 0;
    bool m_inputEnded = false;
};
