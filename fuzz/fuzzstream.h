#pragma once

#include <QtGlobal>

// The compact language of the fuzz inputs: bytes stand for themselves, except after 0xFF.
//   FF FF        one 0xFF byte
//   FF 'r' n b   byte b repeated (n + 1) KiB times
//   FF 'p' n k   the last k + 1 bytes written repeated (n + 1)^2 more times
//   FF 'c'       a cut: the bytes so far and the bytes after it arrive in separate reads
//   FF 'P' k     the port of loopback peer k, in decimal (the client target)
//   FF 'e' k     the end of one connection's reply, ended the way k says (the client target)
//   FF 'T' k     a mark of kind k here, once setMarks(true) (the TLS target: a fault below TLS)
// Any other byte after FF stands for FF and itself. A few input bytes so reach the bounds of
// the reader (a 64 KiB line, a header of a megabyte or of ten thousand lines) while the fuzzer
// keeps its inputs, and so its mutations, small.
class FuzzStream final {
public:
    static constexpr int maxCuts = 16;
    static constexpr int maxMarks = 16;
    // How a connection's reply ends.
    enum class Ending { Close, Cut, Silence };

    FuzzStream(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    // Peer ports that FF 'P' writes; without them it writes nothing.
    void setPorts(const quint16 *ports, int count);
    // Whether FF 'T' k makes a mark; without, it stands for FF 'T', as in the older corpora.
    void setMarks(bool on) { m_marksOn = on; }

    // Expands up to the next FF 'e' or the input's end into `out`, which holds `capacity` bytes
    // (what does not fit is dropped). Returns the size written; cuts() and ending() describe it.
    qsizetype expand(char *out, qsizetype capacity);

    bool atEnd() const { return m_pos >= m_size; }
    // Ascending offsets into the expanded bytes.
    const qsizetype *cuts() const { return m_cuts; }
    int cutCount() const { return m_cutCount; }
    Ending ending() const { return m_ending; }
    // Ascending offsets into the expanded bytes, and each mark's kind byte.
    const qsizetype *markOffsets() const { return m_markOffsets; }
    const uint8_t *markKinds() const { return m_markKinds; }
    int markCount() const { return m_markCount; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
    const quint16 *m_ports = nullptr;
    int m_portCount = 0;
    qsizetype m_cuts[maxCuts] = {};
    int m_cutCount = 0;
    Ending m_ending = Ending::Close;
    bool m_marksOn = false;
    qsizetype m_markOffsets[maxMarks] = {};
    uint8_t m_markKinds[maxMarks] = {};
    int m_markCount = 0;
};
