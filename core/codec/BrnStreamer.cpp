#include "core/codec/BrnStreamer.h"

#include "platform/codepage/CodePage.h"

#include <QFile>
#include <QIODevice>
#include <QSysInfo>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Pieces of this many bytes are read and decoded at a time, so that loading a
// large file never holds its bytes and its text in full at once.
constexpr qsizetype kChunkBytes = qsizetype(1) << 20;
// Bytes decoded at a time into the text buffer: small enough that the decoded
// text is still in the processor's first cache when the target copies it into
// the document, where a whole piece would have gone to memory and back.
constexpr qsizetype kDecodeSpan = qsizetype(1) << 14;
// Units of text gathered before they are encoded and written.
constexpr qsizetype kChunkUnits = qsizetype(1) << 19;
// The UTF-8 test looks no further than this.
constexpr qsizetype kUtf8Window = 16384;

constexpr bool kLittleEndianHost = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

const uint8_t* Bytes(QByteArrayView v) { return reinterpret_cast<const uint8_t*>(v.data()); }

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

void CheckEncoding(int encoding)
{
    if (encoding < ekUTF8 || encoding > ekAnsi)
        throw std::invalid_argument("TBrnStreamer: encoding " + std::to_string(encoding) + " cannot be read or written");
}

[[noreturn]] void ThrowStreamError(const char* what, const QIODevice& stream)
{
    QString message = QString::fromLatin1(what);
    if (!stream.errorString().isEmpty())
        message += QStringLiteral(": ") + stream.errorString();
    throw EBrnStreamError(message.toStdString());
}

// Up to size bytes, read until they are there or the stream ends: a file of
// /proc hands out a page a read. -1 on a read error.
qint64 ReadUpTo(QIODevice& stream, char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 got = stream.read(data + done, size - done);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// ---------------------------------------------------------------------------
// Decoding. Each step decodes as much of a span as it can and says how many
// bytes it took; a sequence cut off by the end of a span that is not the last
// stays for the next span.

struct TDecodeStep
{
    qsizetype Consumed = 0;
    qsizetype Produced = 0;
    bool Invalid = false;
    bool DroppedOddByte = false; // UTF-16: the text's odd last byte was taken and left out
};

// Strict UTF-8: overlong forms, surrogates, code points beyond U+10FFFF, stray
// continuation bytes and a sequence cut off at the end of the text are errors.
// Characters beyond U+FFFF become surrogate pairs. out has room for size units.
TDecodeStep DecodeUtf8(const uint8_t* in, qsizetype size, bool last, char16_t* out)
{
    qsizetype i = 0;
    qsizetype o = 0;
    while (i < size) {
        // Runs of ASCII, sixteen or eight bytes at a time.
#ifdef __SSE2__
        while (i + 16 <= size) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            if (_mm_movemask_epi8(bytes))
                break;
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8), _mm_unpackhi_epi8(bytes, zero));
            i += 16;
            o += 16;
        }
#endif
        while (i + 8 <= size) {
            uint64_t word;
            std::memcpy(&word, in + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            for (int k = 0; k < 8; ++k)
                out[o + k] = in[i + k];
            i += 8;
            o += 8;
        }
        if (i >= size)
            break;
        const uint8_t lead = in[i];
        if (lead < 0x80) {
            out[o++] = lead;
            ++i;
            continue;
        }
        int need;
        uint32_t cp;
        uint8_t lo = 0x80;
        uint8_t hi = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0)
                lo = 0xA0;
            else if (lead == 0xED)
                hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            cp = lead & 0x07;
            if (lead == 0xF0)
                lo = 0x90;
            else if (lead == 0xF4)
                hi = 0x8F;
        } else {
            return {i, o, true};
        }
        for (int k = 1; k <= need; ++k) {
            if (i + k >= size)
                return {i, o, last}; // cut off: an error only at the very end
            const uint8_t c = in[i + k];
            if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF))
                return {i, o, true};
            cp = (cp << 6) | (c & 0x3F);
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out[o++] = char16_t(0xD800 + (cp >> 10));
            out[o++] = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out[o++] = char16_t(cp);
        }
        i += need + 1;
    }
    return {i, o, false};
}

// The UTF-8 test of a window at the start of a file: true unless the window
// holds a byte sequence that is no UTF-8. Plain ASCII passes: here UTF-8 is
// the native text, and a file that is ASCII so far is taken for UTF-8 until
// its bytes say otherwise. When the file goes on after the window, a sequence
// cut off by its end is left to the decode, which sees the whole file and is
// as strict; a file whose first invalid byte comes after the window fails
// there and is opened again as ANSI, so no byte is lost either way.
bool IsUtf8Window(const uint8_t* p, qsizetype size, bool wholeFile)
{
    std::vector<char16_t> scratch(size_t(std::max<qsizetype>(size, 1)));
    return !DecodeUtf8(p, size, wholeFile, scratch.data()).Invalid;
}

TDecodeStep DecodeUtf16(const uint8_t* in, qsizetype size, bool last, bool bigEndian, char16_t* out)
{
    const qsizetype units = size / 2;
    if (bigEndian != !kLittleEndianHost) {
        for (qsizetype k = 0; k < units; ++k)
            out[k] = char16_t(bigEndian ? (in[2 * k] << 8 | in[2 * k + 1]) : (in[2 * k + 1] << 8 | in[2 * k]));
    } else {
        std::memcpy(out, in, size_t(units) * 2);
    }
    // An odd last byte of the text is dropped; the caller says so.
    const bool odd = size % 2 != 0;
    return {last ? size : units * 2, units, false, last && odd};
}

TDecodeStep DecodeSpan(int encoding, const uint8_t* in, qsizetype size, bool last, char16_t* out)
{
    switch (encoding) {
    case ekUTF8:
        return DecodeUtf8(in, size, last, out);
    case ekUTF16LE:
    case ekUTF16BE:
        return DecodeUtf16(in, size, last, encoding == ekUTF16BE, out);
    default:
        TCodePage::System().Decode(QByteArrayView(in, size), out);
        return {size, size, false};
    }
}

qsizetype UnitsHint(int encoding, qint64 bytes)
{
    if (bytes <= 0)
        return 0;
    return encoding == ekUTF16LE || encoding == ekUTF16BE ? qsizetype(bytes / 2) : qsizetype(bytes);
}

// Ends a target's text as failed unless the load got through.
class TTextGuard
{
public:
    explicit TTextGuard(IBrnTextTarget& target) : m_target(target) {}
    ~TTextGuard()
    {
        if (!m_done)
            m_target.EndText(false);
    }
    void End(bool complete)
    {
        m_done = true;
        m_target.EndText(complete);
    }

private:
    IBrnTextTarget& m_target;
    bool m_done = false;
};

// ---------------------------------------------------------------------------
// Encoding.

qsizetype EncodeUtf8(const char16_t* in, qsizetype size, uint8_t* out, qsizetype& replaced)
{
    qsizetype o = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            out[o++] = uint8_t(c);
        } else if (c < 0x800) {
            out[o++] = uint8_t(0xC0 | (c >> 6));
            out[o++] = uint8_t(0x80 | (c & 0x3F));
        } else if (IsHighSurrogate(c) && i + 1 < size && IsLowSurrogate(in[i + 1])) {
            const uint32_t cp = 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
            out[o++] = uint8_t(0xF0 | (cp >> 18));
            out[o++] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
            out[o++] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            out[o++] = uint8_t(0x80 | (cp & 0x3F));
        } else {
            char16_t unit = c;
            if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
                // A lone surrogate has no UTF-8 form.
                unit = 0xFFFD;
                ++replaced;
            }
            out[o++] = uint8_t(0xE0 | (unit >> 12));
            out[o++] = uint8_t(0x80 | ((unit >> 6) & 0x3F));
            out[o++] = uint8_t(0x80 | (unit & 0x3F));
        }
    }
    return o;
}

// Bytes an encoding needs at most for size units.
qsizetype EncodedBound(int encoding, qsizetype size)
{
    switch (encoding) {
    case ekUTF8: return size * 3;
    case ekUTF16LE:
    case ekUTF16BE: return size * 2;
    default: return size;
    }
}

qsizetype EncodeSpan(int encoding, const char16_t* in, qsizetype size, char* out, qsizetype& replaced)
{
    switch (encoding) {
    case ekUTF8:
        return EncodeUtf8(in, size, reinterpret_cast<uint8_t*>(out), replaced);
    case ekUTF16LE:
    case ekUTF16BE: {
        const bool bigEndian = encoding == ekUTF16BE;
        if (bigEndian != !kLittleEndianHost) {
            for (qsizetype k = 0; k < size; ++k) {
                const char16_t c = in[k];
                out[2 * k] = char(bigEndian ? c >> 8 : c & 0xFF);
                out[2 * k + 1] = char(bigEndian ? c & 0xFF : c >> 8);
            }
        } else {
            std::memcpy(out, in, size_t(size) * 2);
        }
        return size * 2;
    }
    default:
        return TCodePage::System().Encode(QStringView(in, size), out, replaced);
    }
}

QByteArrayView BOMOf(int encoding)
{
    switch (encoding) {
    case ekUTF8: return QByteArrayView("\xEF\xBB\xBF", 3);
    case ekUTF16LE: return QByteArrayView("\xFF\xFE", 2);
    case ekUTF16BE: return QByteArrayView("\xFE\xFF", 2);
    default: return QByteArrayView();
    }
}

// Gathers text into fixed pieces and hands each piece, encoded, to a sink. A
// surrogate pair is never split between two pieces.
class TChunkEncoder
{
public:
    TChunkEncoder(int encoding, std::function<void(const char*, qsizetype)> sink)
        : m_encoding(encoding), m_sink(std::move(sink)), m_units(kChunkUnits + 2),
          m_bytes(EncodedBound(encoding, kChunkUnits + 2))
    {
    }

    void Add(QStringView text)
    {
        const char16_t* p = text.utf16();
        qsizetype left = text.size();
        while (left > 0) {
            const qsizetype take = std::min(left, kChunkUnits - m_count);
            std::memcpy(m_units.data() + m_count, p, size_t(take) * 2);
            m_count += take;
            p += take;
            left -= take;
            if (m_count == kChunkUnits)
                Flush(false);
        }
    }

    void Finish() { Flush(true); }

    qsizetype Replaced() const { return m_replaced; }

private:
    void Flush(bool last)
    {
        qsizetype count = m_count;
        // Keep a high surrogate back: its low half comes with the next piece.
        if (!last && count > 0 && IsHighSurrogate(m_units[count - 1]))
            --count;
        if (count > 0) {
            const qsizetype n = EncodeSpan(m_encoding, m_units.data(), count, m_bytes.data(), m_replaced);
            m_sink(m_bytes.data(), n);
        }
        if (count < m_count)
            m_units[0] = m_units[count];
        m_count -= count;
    }

    int m_encoding;
    std::function<void(const char*, qsizetype)> m_sink;
    std::vector<char16_t> m_units;
    std::vector<char> m_bytes;
    qsizetype m_count = 0;
    qsizetype m_replaced = 0;
};

// Feeds the paragraphs of a source, joined by its line break, to an encoder.
void EncodeSource(const IBrnTextSource& source, TChunkEncoder& encoder)
{
    const QStringView lineBreak = LineBreakText(source.LineBreakKind());
    qsizetype current = -1;
    source.ForEachParagraph([&](qsizetype index, QStringView text) {
        if (index != current) {
            if (current >= 0)
                encoder.Add(lineBreak);
            current = index;
        }
        encoder.Add(text);
        return true;
    });
    encoder.Finish();
}

} // namespace

// ---------------------------------------------------------------------------

bool TBrnStreamer::IsUTF8Stream(QByteArrayView bytes)
{
    return IsUtf8Window(Bytes(bytes), std::min(bytes.size(), kUtf8Window), bytes.size() <= kUtf8Window);
}

bool TBrnStreamer::IsUTF8Stream(QIODevice& stream)
{
    const qint64 position = stream.pos();
    // One byte beyond the window tells whether the stream goes on; read, not
    // taken from the size, which a file of /proc reads as 0.
    QByteArray bytes(kUtf8Window + 1, Qt::Uninitialized);
    const qint64 got = ReadUpTo(stream, bytes.data(), bytes.size());
    stream.seek(position);
    if (got < 0)
        ThrowStreamError("IsUTF8Stream: read error", stream);
    return IsUtf8Window(Bytes(bytes), std::min<qint64>(got, kUtf8Window), got <= kUtf8Window);
}

int TBrnStreamer::DetectEncoding(QByteArrayView bytes)
{
    const uint8_t* p = Bytes(bytes);
    if (bytes.size() >= 2 && p[0] == 0xFF && p[1] == 0xFE)
        return ekUTF16LE;
    if (bytes.size() >= 2 && p[0] == 0xFE && p[1] == 0xFF)
        return ekUTF16BE;
    return IsUTF8Stream(bytes) ? ekUTF8 : ekAnsi;
}

int TBrnStreamer::DetectEncoding(QIODevice& stream)
{
    const qint64 position = stream.pos();
    // One byte beyond the window tells the test whether the file goes on.
    QByteArray head(kUtf8Window + 1, Qt::Uninitialized);
    const qint64 got = ReadUpTo(stream, head.data(), head.size());
    stream.seek(position);
    if (got < 0)
        ThrowStreamError("DetectEncoding: read error", stream);
    head.truncate(got);
    return DetectEncoding(QByteArrayView(head));
}

int TBrnStreamer::GetBreakType(QByteArrayView sample, int encoding, int* firstBreak)
{
    const uint8_t* p = Bytes(sample);
    const bool wide = encoding == ekUTF16LE || encoding == ekUTF16BE;
    // Whole 16-bit units in the file's byte order: a character whose high or
    // low byte happens to be 10 or 13 is not a break.
    const bool bigEndian = encoding == ekUTF16BE;
    const qsizetype units = wide ? sample.size() / 2 : sample.size();
    auto unit = [&](qsizetype k) -> unsigned {
        if (!wide)
            return p[k];
        return bigEndian ? (p[2 * k] << 8 | p[2 * k + 1]) : (p[2 * k + 1] << 8 | p[2 * k]);
    };
    int result = btNone;
    bool stopped = false;
    for (qsizetype k = 0; k < units; ++k) {
        const unsigned c = unit(k);
        if (c == 0) {
            stopped = true;
        } else if (result == btNone) {
            if (c == 13)
                result = (k + 1 < units && unit(k + 1) == 10) ? btCRLF : btCR;
            else if (c == 10)
                result = btLF;
        }
        // A NUL makes the result btStopped; the first break, before the NUL
        // or after it, is what the caller learns besides.
        if (stopped && result != btNone)
            break;
    }
    if (stopped) {
        if (firstBreak)
            *firstBreak = result;
        return btStopped;
    }
    return wide && result == btNone ? btCRLF : result;
}

int TBrnStreamer::GetBreakType(QIODevice& stream, int encoding, qint64 sampleSize, int* firstBreak)
{
    const qint64 position = stream.pos();
    if (sampleSize < 0 || !stream.seek(0))
        throw EBrnStreamError("GetBreakType: error.");
    // Not bounded by the size, which a file of /proc reads as 0.
    QByteArray sample(std::min<qint64>(sampleSize, std::max<qint64>(stream.size(), kChunkBytes)), Qt::Uninitialized);
    const qint64 got = ReadUpTo(stream, sample.data(), sample.size());
    stream.seek(position);
    if (got < 0)
        throw EBrnStreamError("GetBreakType: error.");
    sample.truncate(got);
    return GetBreakType(QByteArrayView(sample), encoding, firstBreak);
}

int TBrnStreamer::BOMLength(QByteArrayView bytes, int encoding)
{
    const QByteArrayView bom = BOMOf(encoding);
    return !bom.isEmpty() && bytes.startsWith(bom) ? int(bom.size()) : 0;
}

int TBrnStreamer::SkipBOM(QIODevice& stream, int encoding)
{
    const QByteArrayView bom = BOMOf(encoding);
    if (bom.isEmpty())
        return 0;
    const qint64 position = stream.pos();
    char head[3];
    const qint64 got = stream.read(head, bom.size());
    if (got == bom.size() && QByteArrayView(head, got) == bom)
        return int(got);
    stream.seek(position);
    return 0;
}

bool TBrnStreamer::LoadMemo(IBrnTextTarget& editor, QByteArrayView bytes, int encoding)
{
    CheckEncoding(encoding);
    const qsizetype skip = BOMLength(bytes, encoding);
    const uint8_t* p = Bytes(bytes) + skip;
    const qsizetype size = bytes.size() - skip;

    editor.BeginText(UnitsHint(encoding, size));
    TTextGuard guard(editor);
    std::vector<char16_t> out(size_t(std::min(size, kDecodeSpan)) + 1);
    qsizetype done = 0;
    while (done < size) {
        const qsizetype span = std::min(size - done, kDecodeSpan);
        const bool last = done + span == size;
        const TDecodeStep step = DecodeSpan(encoding, p + done, span, last, out.data());
        if (step.Invalid) {
            guard.End(false);
            return false;
        }
        editor.AppendText(QStringView(out.data(), step.Produced));
        if (step.DroppedOddByte)
            editor.DroppedOddByte();
        done += step.Consumed;
    }
    guard.End(true);
    return true;
}

bool TBrnStreamer::LoadMemo(IBrnTextTarget& editor, QIODevice& stream, int encoding, qint64 maxBytes)
{
    return LoadMemo(editor, stream, encoding, maxBytes, true);
}

bool TBrnStreamer::LoadMemo(IBrnTextTarget& editor, QIODevice& stream, int encoding, qint64 maxBytes, bool skipBOM)
{
    CheckEncoding(encoding);
    const qint64 start = stream.pos();
    const int skipped = skipBOM ? SkipBOM(stream, encoding) : 0;
    // Without a limit the read goes on to the end of the stream, whatever its
    // size reads: files of /proc read 0, and a file may grow or shrink while
    // it is read. The size only tells how much room to make.
    const bool bounded = maxBytes >= 0;
    qint64 remaining = bounded ? maxBytes - skipped : std::numeric_limits<qint64>::max();
    if (remaining < 0) {
        // The limit ended inside the mark: nothing of the text is left.
        stream.seek(start + maxBytes);
        remaining = 0;
    }
    const qint64 expected = std::max<qint64>(stream.size() - start - skipped, 0);

    editor.BeginText(UnitsHint(encoding, std::min(expected, remaining)));
    TTextGuard guard(editor);
    // Room for a sequence cut off at the end of the previous piece.
    std::vector<uint8_t> in(size_t(kChunkBytes) + 4);
    std::vector<char16_t> out(size_t(kDecodeSpan) + 4);
    qsizetype carried = 0;
    for (;;) {
        const qint64 want = std::min<qint64>(remaining, kChunkBytes);
        const qint64 got = want > 0 ? stream.read(reinterpret_cast<char*>(in.data()) + carried, want) : 0;
        if (got < 0)
            ThrowStreamError("LoadMemo: read error", stream);
        remaining -= got;
        const bool last = got == 0 || remaining == 0;
        const qsizetype size = carried + qsizetype(got);
        // The piece in spans; a sequence cut off at the end of a span starts
        // the next one, and one cut off at the end of the piece waits for the
        // next piece.
        qsizetype done = 0;
        for (;;) {
            const qsizetype span = std::min(size - done, kDecodeSpan);
            const bool pieceEnd = done + span == size;
            const TDecodeStep step = DecodeSpan(encoding, in.data() + done, span, last && pieceEnd, out.data());
            if (step.Invalid) {
                guard.End(false);
                return false;
            }
            if (step.Produced > 0)
                editor.AppendText(QStringView(out.data(), step.Produced));
            if (step.DroppedOddByte)
                editor.DroppedOddByte();
            done += step.Consumed;
            if (pieceEnd || step.Consumed == 0)
                break;
        }
        carried = size - done;
        if (last)
            break;
        std::memmove(in.data(), in.data() + done, size_t(carried));
    }
    guard.End(true);
    return true;
}

bool TBrnStreamer::SaveMemo(const IBrnTextSource& editor, QIODevice& stream, bool withBOM, int encoding,
                            qsizetype* replaced)
{
    CheckEncoding(encoding);
    auto write = [&stream](const char* data, qsizetype size) {
        if (size > 0 && stream.write(data, size) != size)
            ThrowStreamError("SaveMemo: write error", stream);
    };
    if (withBOM) {
        const QByteArrayView bom = BOMOf(encoding);
        write(bom.data(), bom.size());
    }
    TChunkEncoder encoder(encoding, write);
    EncodeSource(editor, encoder);
    if (replaced)
        *replaced = encoder.Replaced();
    return true;
}

QString TBrnStreamer::JoinLines(const IBrnTextSource& editor)
{
    const QStringView lineBreak = LineBreakText(editor.LineBreakKind());
    const qsizetype count = editor.ParagraphCount();
    QString text;
    text.reserve(editor.TextLength() + lineBreak.size() * std::max<qsizetype>(count - 1, 0));
    qsizetype current = -1;
    editor.ForEachParagraph([&](qsizetype index, QStringView piece) {
        if (index != current) {
            if (current >= 0)
                text.append(lineBreak);
            current = index;
        }
        text.append(piece);
        return true;
    });
    return text;
}

bool TBrnStreamer::DecodeBytes(QByteArrayView bytes, int encoding, QString& text)
{
    CheckEncoding(encoding);
    QString decoded(bytes.size(), Qt::Uninitialized);
    const TDecodeStep step =
        DecodeSpan(encoding, Bytes(bytes), bytes.size(), true, reinterpret_cast<char16_t*>(decoded.data()));
    if (step.Invalid) {
        text.clear();
        return false;
    }
    decoded.truncate(step.Produced);
    text = std::move(decoded);
    return true;
}

QByteArray TBrnStreamer::EncodeText(QStringView text, int encoding, bool withBOM, qsizetype* replaced)
{
    CheckEncoding(encoding);
    QByteArray bytes;
    if (withBOM)
        bytes.append(BOMOf(encoding));
    qsizetype count = 0;
    const qsizetype start = bytes.size();
    bytes.resize(start + EncodedBound(encoding, text.size()));
    const qsizetype written = EncodeSpan(encoding, text.utf16(), text.size(), bytes.data() + start, count);
    bytes.truncate(start + written);
    if (replaced)
        *replaced = count;
    return bytes;
}

void TUnencodableCounter::Add(QStringView piece)
{
    if (m_encoding != ekAnsi && m_encoding != ekUTF8)
        return;
    const TCodePage& codePage = TCodePage::System();
    for (const QChar unit : piece) {
        const char16_t c = unit.unicode();
        if (m_highPending) {
            m_highPending = false;
            if (IsLowSurrogate(c)) {
                // A whole pair: UTF-8 has a form for it, no code page has.
                m_count += m_encoding == ekAnsi ? 1 : 0;
                continue;
            }
            ++m_count;
        }
        if (IsHighSurrogate(c))
            m_highPending = true;
        else if (IsLowSurrogate(c) || (m_encoding == ekAnsi && codePage.FromUnicode(c) < 0))
            ++m_count;
    }
}

void TUnencodableCounter::Break()
{
    m_count += m_highPending ? 1 : 0;
    m_highPending = false;
}

void TBrnStreamer::SwapByteOrder(char16_t* units, qsizetype count)
{
    for (qsizetype k = 0; k < count; ++k)
        units[k] = char16_t((units[k] << 8) | (units[k] >> 8));
}

void TBrnStreamer::SwapByteOrder(QString& text)
{
    SwapByteOrder(reinterpret_cast<char16_t*>(text.data()), text.size());
}

// ---------------------------------------------------------------------------
// The file of a search in files.

const uint8_t* TBrnStreamer::OpenMappedFile(const QString& fileName)
{
    if (m_mappedView)
        CloseMappedFile(m_mappedView);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_mappedError = file.errorString();
        return nullptr;
    }
    return OpenMappedFile(file);
}

const uint8_t* TBrnStreamer::OpenMappedFile(QIODevice& device)
{
    if (m_mappedView)
        CloseMappedFile(m_mappedView);
    m_mappedError.clear();
    try {
        QByteArray bytes;
        if (device.isSequential()) {
            bytes = device.readAll();
        } else {
            const qint64 expected = device.size() - device.pos();
            bytes.resize(expected);
            qint64 done = 0;
            qint64 n = 0;
            while (done < expected && (n = device.read(bytes.data() + done, expected - done)) > 0)
                done += n;
            if (done < expected) {
                m_mappedError = n < 0 ? device.errorString()
                                      : QStringLiteral("The file became shorter while it was read.");
                return nullptr;
            }
        }
        m_mapped = std::move(bytes);
    } catch (const std::bad_alloc&) {
        m_mappedError = QStringLiteral("The file is too large to be read into memory.");
        return nullptr;
    }
    // An empty file still gives a valid, empty view.
    m_mappedView = reinterpret_cast<const uint8_t*>(m_mapped.constData());
    return m_mappedView;
}

bool TBrnStreamer::CloseMappedFile(const uint8_t* view)
{
    if (!view || view != m_mappedView)
        return false;
    m_mapped = QByteArray();
    m_mappedView = nullptr;
    return true;
}
