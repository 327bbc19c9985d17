#include "http/contentdecoder.h"

#include "text/controlescape.h"
#include "text/digitgroups.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <functional>

namespace {

// Each stage's output goes on in pieces of this size, so a bound is checked before a stage makes
// more than this much beyond it.
constexpr qsizetype outPiece = 64 * 1024;

using Sink = std::function<bool(const char *, qsizetype)>;

} // namespace

// One coding undone. feed() hands its output to the sink piece by piece and stops when the sink
// says so; it returns false with fault() set for a corrupt stream.
class ContentDecoder::Stage {
public:
    virtual ~Stage() = default;
    virtual bool feed(const char *data, qsizetype size, const Sink &sink) = 0;
    virtual bool ended() const = 0;
    const QByteArray &fault() const { return m_fault; }

protected:
    QByteArray m_fault;
};

namespace {

class InflateStage final : public ContentDecoder::Stage {
public:
    // gzip: a gzip (or zlib) stream, members one after the other; deflate: a zlib stream, or a
    // raw deflate one as some servers send under that name.
    explicit InflateStage(bool gzip) : m_gzip(gzip) {}
    ~InflateStage() override {
        if (m_started)
            inflateEnd(&m_z);
    }

    bool feed(const char *data, qsizetype size, const Sink &sink) override {
        if (!m_started) {
            m_head.append(data, size);
            if (!m_gzip && m_head.size() < 2)
                return true;
            int bits = 15 + 32;
            if (!m_gzip) {
                const auto b0 = static_cast<unsigned char>(m_head.at(0));
                const auto b1 = static_cast<unsigned char>(m_head.at(1));
                const bool zlibHeader = (b0 & 0x0f) == 8 && (b0 * 256 + b1) % 31 == 0;
                bits = zlibHeader ? 15 : -15;
            }
            if (inflateInit2(&m_z, bits) != Z_OK) {
                m_fault = "zlib could not start";
                return false;
            }
            m_started = true;
            const QByteArray head = std::move(m_head);
            return run(head.constData(), head.size(), sink);
        }
        return run(data, size, sink);
    }
    bool ended() const override { return m_ended; }

private:
    bool run(const char *data, qsizetype size, const Sink &sink) {
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        m_z.avail_in = static_cast<uInt>(size);
        char out[outPiece];
        for (;;) {
            if (m_ended) {
                // Another gzip member may follow; anything after a zlib stream is ignored.
                if (!m_gzip || m_z.avail_in == 0)
                    return true;
                inflateReset(&m_z);
                m_ended = false;
            }
            m_z.next_out = reinterpret_cast<Bytef *>(out);
            m_z.avail_out = sizeof out;
            const int r = inflate(&m_z, Z_NO_FLUSH);
            const qsizetype made = static_cast<qsizetype>(sizeof out - m_z.avail_out);
            if (made > 0 && !sink(out, made))
                return true;
            if (r == Z_STREAM_END) {
                m_ended = true;
                continue;
            }
            if (r != Z_OK && r != Z_BUF_ERROR) {
                m_fault = m_z.msg ? QByteArray(m_z.msg) : QByteArray::number(r);
                return false;
            }
            // A full output piece may leave more output inside zlib.
            if (m_z.avail_out != 0 && (m_z.avail_in == 0 || r == Z_BUF_ERROR))
                return true;
        }
    }

    bool m_gzip;
    bool m_started = false;
    bool m_ended = false;
    QByteArray m_head;
    z_stream m_z{};
};

class BrotliStage final : public ContentDecoder::Stage {
public:
    BrotliStage() : m_state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {}
    ~BrotliStage() override { BrotliDecoderDestroyInstance(m_state); }

    bool feed(const char *data, qsizetype size, const Sink &sink) override {
        if (!m_state) {
            m_fault = "libbrotli could not start";
            return false;
        }
        size_t availableIn = static_cast<size_t>(size);
        auto nextIn = reinterpret_cast<const uint8_t *>(data);
        uint8_t out[outPiece];
        for (;;) {
            size_t availableOut = sizeof out;
            uint8_t *nextOut = out;
            const BrotliDecoderResult r = BrotliDecoderDecompressStream(
                m_state, &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
            const qsizetype made = static_cast<qsizetype>(sizeof out - availableOut);
            if (made > 0 && !sink(reinterpret_cast<const char *>(out), made))
                return true;
            switch (r) {
            case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
                continue;
            case BROTLI_DECODER_RESULT_SUCCESS:
                // Bytes after the stream's end are ignored.
                m_ended = true;
                return true;
            case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
                return true;
            case BROTLI_DECODER_RESULT_ERROR:
                break;
            }
            m_fault = BrotliDecoderErrorString(BrotliDecoderGetErrorCode(m_state));
            return false;
        }
    }
    bool ended() const override { return m_ended; }

private:
    BrotliDecoderState *m_state;
    bool m_ended = false;
};

} // namespace

ContentDecoder::ContentDecoder(const QList<QByteArray> &codings) {
    QList<QByteArray> unknown;
    for (auto it = codings.crbegin(); it != codings.crend(); ++it) {
        const QByteArray &name = *it;
        if (name == "identity")
            continue;
        if (name == "gzip" || name == "x-gzip")
            m_stages.push_back(std::make_unique<InflateStage>(true));
        else if (name == "deflate")
            m_stages.push_back(std::make_unique<InflateStage>(false));
        else if (name == "br")
            m_stages.push_back(std::make_unique<BrotliStage>());
        else
            unknown.append(name);
        m_names.append(name);
    }
    if (!unknown.isEmpty()) {
        // Undoing the known ones alone would decode in the wrong order: nothing is undone.
        m_stages.clear();
        m_passThrough = true;
        m_note = "Content coding not decoded: " + ControlEscape::escaped(unknown.join(", "));
    }
}

ContentDecoder::~ContentDecoder() = default;

QByteArray ContentDecoder::takeNote() {
    return std::exchange(m_note, QByteArray());
}

void ContentDecoder::stop(const QByteArray &note) {
    if (!m_stopped)
        m_stopNote = note;
    m_stopped = true;
    if (m_note.isEmpty())
        m_note = note;
}

void ContentDecoder::feed(const char *data, qsizetype size, QByteArray *out) {
    if (m_stopped || size <= 0)
        return;
    m_encoded += size;
    if (m_passThrough) {
        out->append(data, size);
        return;
    }
    push(0, data, size, out);
}

bool ContentDecoder::push(size_t stage, const char *data, qsizetype size, QByteArray *out) {
    if (stage == m_stages.size()) {
        if (m_decoded + size > maxDecoded) {
            stop("Decoding stopped: the body decodes to more than " +
                 DigitGroups::grouped(maxDecoded) + " bytes; the raw bytes are kept");
            return false;
        }
        // One output piece of room, so the first bytes of a stream are not judged alone.
        if (m_decoded + size > maxRatio * m_encoded + outPiece) {
            stop("Decoding stopped: the body decodes to more than " + QByteArray::number(maxRatio) +
                 " times its " + DigitGroups::grouped(m_encoded) +
                 " encoded bytes so far; the raw bytes are kept");
            return false;
        }
        m_decoded += size;
        out->append(data, size);
        return true;
    }
    Stage &s = *m_stages[stage];
    const bool ok = s.feed(data, size, [this, stage, out](const char *d, qsizetype n) {
        return !m_stopped && push(stage + 1, d, n, out);
    });
    if (!ok) {
        stop("Decoding stopped: corrupt " + m_names.at(static_cast<qsizetype>(stage)) +
             " stream (" + ControlEscape::escaped(s.fault()) + "); the raw bytes are kept");
        return false;
    }
    return !m_stopped;
}

void ContentDecoder::finish() {
    if (m_stopped || m_passThrough || m_encoded == 0)
        return;
    for (size_t i = 0; i < m_stages.size(); ++i) {
        if (!m_stages[i]->ended()) {
            stop("Decoding ended early: the " + m_names.at(static_cast<qsizetype>(i)) +
                 " stream is cut short");
            return;
        }
    }
}
