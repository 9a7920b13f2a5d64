/*
 * Cuts text, or bytes decoded through a code page, into paragraphs at CR, LF and CRLF and writes
 * them straight into blocks. The calls go BeginText(), then any number of AppendText() or
 * AppendBytes(), then EndText() and Take(); both Build() functions run that sequence for a text
 * that is at hand as a whole. Pieces may end anywhere, even between CR and LF, because m_pendingCR
 * and the writer's open paragraph carry over to the next one. m_breakKinds gathers the kinds of
 * break met on the way.
 */
#include "platform/memo/ParagraphBuilder.h"

#include "platform/codepage/CodePage.h"

#include <algorithm>

#ifdef __x86_64__
#include <immintrin.h>
#endif

namespace {

// The index of the first CR or LF (or NUL, with Nul set) at or after from;
// size when there is none. The loader spends a good part of its time here, so
// 16 units are tested at once where the processor can.
template <bool Nul>
qsizetype NextStopPlain(const char16_t* p, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi16(13);
    const __m128i lf = _mm_set1_epi16(10);
    // Only full groups of 8 are loaded, so nothing past size is read; the plain loop below takes
    // the rest.
    for (; i + 8 <= size; i += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i hits = _mm_or_si128(_mm_cmpeq_epi16(units, cr), _mm_cmpeq_epi16(units, lf));
        if constexpr (Nul)
            hits = _mm_or_si128(hits, _mm_cmpeq_epi16(units, _mm_setzero_si128()));
        // The mask has two bits for each unit, hence the division: a hit in unit 3 sets bits 6 and
        // 7, and 6 / 2 is 3.
        if (const int mask = _mm_movemask_epi8(hits))
            return i + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    for (; i < size; ++i)
        if (p[i] == 13 || p[i] == 10 || (Nul && p[i] == 0))
            return i;
    return size;
}

#ifdef __x86_64__
// Compiled for AVX2 whatever the rest of the build uses, so it may be called only when g_wide is
// true. The last units, fewer than 16, go to NextStopPlain().
template <bool Nul>
__attribute__((target("avx2"))) qsizetype NextStopWide(const char16_t* p, qsizetype from, qsizetype size)
{
    qsizetype i = from;
    const __m256i cr = _mm256_set1_epi16(13);
    const __m256i lf = _mm256_set1_epi16(10);
    for (; i + 16 <= size; i += 16) {
        const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        __m256i hits = _mm256_or_si256(_mm256_cmpeq_epi16(units, cr), _mm256_cmpeq_epi16(units, lf));
        if constexpr (Nul)
            hits = _mm256_or_si256(hits, _mm256_cmpeq_epi16(units, _mm256_setzero_si256()));
        if (const unsigned mask = unsigned(_mm256_movemask_epi8(hits)))
            return i + __builtin_ctz(mask) / 2;
    }
    return NextStopPlain<Nul>(p, i, size);
}

// Until this has run g_wide reads as false, so an earlier call to NextStop() takes the plain way
// and finds the same result.
const bool g_wide = [] {
    __builtin_cpu_init(); // this runs before main, maybe before the feature data
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Turns the run-time flag into a template argument, so the loops do not test it for each group.
qsizetype NextStop(const char16_t* p, qsizetype from, qsizetype size, bool nul)
{
#ifdef __x86_64__
    if (g_wide)
        return nul ? NextStopWide<true>(p, from, size) : NextStopWide<false>(p, from, size);
#endif
    return nul ? NextStopPlain<true>(p, from, size) : NextStopPlain<false>(p, from, size);
}

} // namespace

bool PlusFitsCodePage(QStringView text, const TCodePage& codePage)
{
    for (QChar c : text)
        if (codePage.FromUnicode(c.unicode()) < 0)
            return false;
    return true;
}

// The pieces are views into text and live no longer than it does. There is one more piece than
// there are breaks: "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty piece, as
// Replace() needs at least one.
std::vector<QStringView> PlusSplitParagraphs(QStringView text)
{
    std::vector<QStringView> pieces;
    const char16_t* p = text.utf16();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = NextStop(p, 0, size, false); i < size; i = NextStop(p, start, size, false)) {
        pieces.emplace_back(p + start, i - start);
        // CR and LF together are skipped as one break; otherwise the LF would add an empty
        // paragraph.
        start = i + (p[i] == 13 && i + 1 < size && p[i + 1] == 10 ? 2 : 1);
    }
    pieces.emplace_back(p + start, size - start);
    return pieces;
}

QString PlusRestrictToCodePage(QStringView text, const TCodePage& codePage)
{
    if (PlusFitsCodePage(text, codePage))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (codePage.FromUnicode(c.unicode()) >= 0) {
            out.append(c);
            continue;
        }
        // A surrogate pair is one character, so its second half is skipped and the pair becomes
        // one question mark, not two. The result can thus be shorter than the text.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        out.append(u'?');
    }
    return out;
}

TParagraphBuilder::TParagraphBuilder(const TBuildOptions& options)
    : m_options(options), m_writer(options.Limits.TargetUnits, options.Limits.TargetPars)
{
}

// Has to come before the first piece: it drops what an earlier text left. The size hint only
// decides whether the writer uses an arena, so it need not be exact.
void TParagraphBuilder::BeginText(qsizetype sizeHint)
{
    m_writer.Clear();
    if (sizeHint >= TTextArena::kLargeTextUnits)
        m_writer.UseArena();
    m_pendingCR = false;
    m_stopped = false;
    m_breakKinds = 0;
}

void TParagraphBuilder::AppendText(QStringView piece)
{
    AppendChecked(piece, false);
}

void TParagraphBuilder::AppendBytes(QByteArrayView piece, const TCodePage& codePage)
{
    // Decoded into a buffer that stays in the cache, then written into the
    // blocks; text decoded from the builder's own code page always fits it.
    constexpr qsizetype kChunk = 8192;
    char16_t decoded[kChunk];
    // Compared by address: an equal code page held in another object just goes through the check.
    const bool fits = m_options.CodePage == &codePage;
    // Each byte gives one unit, so a part never overruns the buffer. A NUL that stops the text
    // ends the loop as well.
    for (qsizetype at = 0; at < piece.size() && !m_stopped; at += kChunk) {
        const QByteArrayView part = piece.sliced(at, std::min(kChunk, piece.size() - at));
        codePage.Decode(part, decoded);
        AppendChecked(QStringView(decoded, part.size()), fits);
    }
}

void TParagraphBuilder::AppendChecked(QStringView piece, bool fitsCodePage)
{
    // An empty piece must return here, before p[0] is read below; a pending CR then waits for the
    // next piece.
    if (m_stopped || piece.isEmpty())
        return;
    // Declared outside the branch because piece may become a view of it until the end of the
    // method.
    QString restricted;
    if (m_options.CodePage && !fitsCodePage && !PlusFitsCodePage(piece, *m_options.CodePage)) {
        restricted = PlusRestrictToCodePage(piece, *m_options.CodePage);
        piece = restricted;
    }
    const char16_t* p = piece.utf16();
    const qsizetype size = piece.size();
    qsizetype run = 0;
    // The CR has already ended its paragraph, so an LF at the start is only skipped. "a\r"
    // followed by "\nb" gives "a" and "b" with bkCRLF.
    if (m_pendingCR) {
        m_pendingCR = false;
        if (p[0] == u'\n')
            run = 1;
        m_breakKinds |= run ? bkCRLF : bkCR;
    }
    for (qsizetype i = NextStop(p, run, size, m_options.StopAtNul); i < size;
         i = NextStop(p, run, size, m_options.StopAtNul)) {
        m_writer.Append(QStringView(p + run, i - run));
        // Reached only with StopAtNul, since NextStop() otherwise passes over NUL. The text before
        // it stays in the open paragraph, and later pieces are ignored until EndText() or
        // BeginText().
        if (p[i] == 0) {
            m_stopped = true;
            return;
        }
        m_writer.EndParagraph();
        if (p[i] == 13) {
            // What follows the CR is not known yet, so its kind is recorded by the next piece or
            // by EndText().
            if (i + 1 == size) {
                m_pendingCR = true;
            } else if (p[i + 1] == 10) {
                ++i;
                m_breakKinds |= bkCRLF;
            } else {
                m_breakKinds |= bkCR;
            }
        } else {
            m_breakKinds |= bkLF;
        }
        run = i + 1;
    }
    // Text after the last break goes into the open paragraph, which the next piece continues.
    m_writer.Append(QStringView(p + run, size - run));
}

// A CR still pending had no LF after it. Ending the open paragraph gives "a\n" its empty last
// paragraph; an incomplete text is dropped instead. m_breakKinds is left as it is until the next
// BeginText().
void TParagraphBuilder::EndText(bool complete)
{
    if (m_pendingCR)
        m_breakKinds |= bkCR;
    if (complete)
        m_writer.EndParagraph();
    else
        m_writer.Clear();
    m_pendingCR = false;
    m_stopped = false;
}

TParagraphBuffer TParagraphBuilder::Take()
{
    // The buffer gets the limits the writer worked with, so its later edits split and join by the
    // same sizes.
    TParagraphBuffer buffer(m_writer.Finish(), m_options.Limits);
    m_writer.Clear();
    return buffer;
}

TParagraphBuffer TParagraphBuilder::Build(QStringView text, const TBuildOptions& options)
{
    TParagraphBuilder builder(options);
    builder.BeginText(text.size());
    builder.AppendText(text);
    builder.EndText(true);
    return builder.Take();
}

TParagraphBuffer TParagraphBuilder::Build(QByteArrayView bytes, const TCodePage& codePage,
                                          const TBuildOptions& options)
{
    TParagraphBuilder builder(options);
    builder.BeginText(bytes.size());
    builder.AppendBytes(bytes, codePage);
    builder.EndText(true);
    return builder.Take();
}
