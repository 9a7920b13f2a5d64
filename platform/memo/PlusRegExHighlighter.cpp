/*
 * Finds keywords and block delimiters in a paragraph by running PCRE2 directly on its UTF-16 text.
 * MatchKeywords, FindBlockStart and FindBlockEnd fetch a compiled pattern through Pattern and walk
 * its matches with Next, the one place where the matcher runs and a scan error is thrown. Compiled
 * patterns are cached by list and entry index, so a change to the entries has to pass through
 * Changed before the next scan. One match context, with its limits and JIT stack, serves the
 * patterns in turn, so an object must not scan on two threads at once.
 */
#include "platform/memo/PlusRegExHighlighter.h"

#include "platform/memo/PlusScanContext.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace {

QString ErrorText(int code)
{
    // The size is passed in code units, not bytes, hence the division. PCRE2 returns a negative
    // number for an unknown code or a text that does not fit; the result is then "error" and the
    // code.
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    return length > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length)
                      : QStringLiteral("error %1").arg(code);
}

} // namespace

// One cached entry. A failed compile leaves Code and Data null and fills Error, so Error has to be
// tested before matching.
struct TRegExHighlighterU::TPattern {
    QString Text;
    pcre2_code* Code = nullptr;
    pcre2_match_data* Data = nullptr;
    QString Error; // why it cannot be used
    bool Reported = false;

    ~TPattern()
    {
        // Both free functions accept null, which a pattern that did not compile relies on.
        pcre2_match_data_free(Data);
        pcre2_code_free(Code);
    }
};

struct TRegExHighlighterU::TMatchContext {
    pcre2_match_context* Context = nullptr;
    pcre2_jit_stack* Stack = nullptr;

    TMatchContext()
    {
        Context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(Context, kPlusRegExLimits.MatchLimit);
        pcre2_set_depth_limit(Context, kPlusRegExLimits.DepthLimit);
        pcre2_set_heap_limit(Context, kPlusRegExLimits.HeapLimitKiB);
        Stack = pcre2_jit_stack_create(PCRE2_SIZE(kPlusRegExLimits.JitStackStart),
                                       PCRE2_SIZE(kPlusRegExLimits.JitStackMax), nullptr);
        // Without a stack of its own nothing is assigned, and JIT code runs on PCRE2's small
        // default stack.
        if (Stack)
            pcre2_jit_stack_assign(Context, nullptr, Stack);
    }
    ~TMatchContext()
    {
        pcre2_jit_stack_free(Stack);
        pcre2_match_context_free(Context);
    }
};

TRegExHighlighterU::TRegExHighlighterU() : m_match(std::make_unique<TMatchContext>()) {}

// Defined here because destroying the unique_ptr members needs the full TPattern and
// TMatchContext, which the header only declares.
TRegExHighlighterU::~TRegExHighlighterU() = default;

void TRegExHighlighterU::SetRegExStartStop(bool on)
{
    if (on == m_regExStartStop)
        return;
    m_regExStartStop = on;
    Changed();
}

void TRegExHighlighterU::Changed()
{
    // Slots are found by index alone, so after an insertion or deletion an old slot would answer
    // for a different entry. Once cleared, a pattern that had failed is compiled again and may
    // report again.
    for (auto& list : m_patterns)
        list.clear();
    TCustomExtHighlighterU::Changed();
}

// Compiles on the first request for a slot and returns the cached result later, when text and
// matchCase are no longer looked at. The slots hold pointers, so a returned reference survives the
// vector growing, but not Changed.
TRegExHighlighterU::TPattern& TRegExHighlighterU::Pattern(TList list, qsizetype index, const QString& text,
                                                          bool matchCase)
{
    std::vector<std::unique_ptr<TPattern>>& patterns = m_patterns[list];
    if (qsizetype(patterns.size()) <= index)
        patterns.resize(size_t(index) + 1);
    std::unique_ptr<TPattern>& slot = patterns[size_t(index)];
    if (slot)
        return *slot;
    slot = std::make_unique<TPattern>();
    slot->Text = text;
    int code = 0;
    PCRE2_SIZE offset = 0;
    // PCRE2_MATCH_INVALID_UTF lets a paragraph with an unpaired surrogate be searched instead of
    // failing the match.
    const uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | (matchCase ? 0 : PCRE2_CASELESS);
    slot->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.utf16()), PCRE2_SIZE(text.size()), options, &code,
                               &offset, nullptr);
    if (!slot->Code) {
        slot->Error = QStringLiteral("Regular expression \"%1\" does not compile at %2: %3")
                          .arg(text)
                          .arg(qulonglong(offset))
                          .arg(ErrorText(code));
        return *slot;
    }
    pcre2_jit_compile(slot->Code, PCRE2_JIT_COMPLETE); // without JIT the interpreter runs
    slot->Data = pcre2_match_data_create_from_pattern(slot->Code, nullptr);
    return *slot;
}

TRegExHighlighterU::TFound TRegExHighlighterU::Next(TPattern& pattern, QStringView text, qsizetype from, qsizetype to,
                                                    qsizetype end)
{
    // Reported is set before the throw, so the first use of a broken pattern fails the scan and
    // later uses just find nothing.
    if (!pattern.Error.isEmpty()) {
        if (pattern.Reported)
            return {};
        pattern.Reported = true;
        throw EPlusScanError(pattern.Error.toStdString());
    }
    const PCRE2_SPTR subject = reinterpret_cast<PCRE2_SPTR>(text.utf16());
    qsizetype at = from;
    while (at < to) {
        // The whole text goes in with a start offset, not a substring, so lookbehind and word
        // boundaries see the characters before at, and ^ does not match there by mistake.
        const int rc = pcre2_match(pattern.Code, subject, PCRE2_SIZE(text.size()), PCRE2_SIZE(at), 0, pattern.Data,
                                   m_match->Context);
        if (rc == PCRE2_ERROR_NOMATCH)
            return {};
        if (rc < 0) {
            // A limit hit while matching is stored like a compile error, so the costly pattern is
            // not run again.
            pattern.Error = QStringLiteral("Regular expression \"%1\": %2").arg(pattern.Text, ErrorText(rc));
            pattern.Reported = true;
            throw EPlusScanError(pattern.Error.toStdString());
        }
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(pattern.Data);
        const qsizetype start = qsizetype(vector[0]);
        const qsizetype stop = qsizetype(vector[1]);
        if (start >= to)
            return {};
        // With end 10, a match from 7 to 12 is refused and the search resumes at 8; a shorter
        // match at 7 is not tried. A surrogate pair is stepped over whole.
        if (stop > start && stop <= end)
            return {start, stop};
        // Empty, or running past the end: look again one character on.
        at = start + (text[start].isHighSurrogate() && start + 1 < text.size() && text[start + 1].isLowSurrogate()
                          ? 2
                          : 1);
    }
    return {};
}

void TRegExHighlighterU::MatchKeywords(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    const QStringView text = context.Text();
    to = std::min(to, text.size());
    const int scope = context.TopKind();
    struct TNext {
        int Entry;
        TFound Found;
    };
    std::vector<TNext> next;
    for (qsizetype i = 0; i < Keywords().Count(); ++i) {
        const TPlusKeywordEntry& entry = Keywords()[i];
        // Start -2 means "not searched yet" and is below any position, so the loop searches the
        // entry on its first round. Start -1 means no match is left.
        if (entry.Scope == scope && entry.Level >= 0 && !entry.Keyword.isEmpty())
            next.push_back({int(i), {-2, -2}});
    }
    // The next match of an entry at or after at whose position options hold.
    auto advance = [&](TNext& n, qsizetype at) {
        const TPlusKeywordEntry& entry = Keywords()[n.Entry];
        TPattern& pattern = Pattern(rlKeyword, n.Entry, entry.Keyword, entry.WordOptions & woMatchCase);
        for (n.Found = Next(pattern, text, at, to, to); n.Found.Start >= 0;
             n.Found = Next(pattern, text, n.Found.Start + 1, to, to))
            if (PositionAllowed(context, n.Found.Start, n.Found.End, entry.WordOptions))
                return;
    };
    qsizetype pos = from;
    while (pos < to && !next.empty()) {
        TNext* best = nullptr;
        for (TNext& n : next) {
            if (n.Found.Start == -1)
                continue; // none left
            // Only entries whose match begins before pos are searched again; the others keep their
            // match, which saves most of the matcher calls.
            if (n.Found.Start < pos)
                advance(n, pos);
            if (n.Found.Start < 0)
                continue;
            // The leftmost match wins, then the longer one, then the entry listed first, since an
            // equal length does not replace best.
            if (!best || n.Found.Start < best->Found.Start ||
                (n.Found.Start == best->Found.Start && n.Found.End > best->Found.End))
                best = &n;
        }
        if (!best)
            break;
        const TFound found = best->Found;
        // A refused match moves only its own entry on; pos stays, so another entry may still match
        // at the same place.
        if (!Ask(OnKeyword, context, found.Start, found.End, best->Entry)) {
            advance(*best, found.Start + 1);
            continue;
        }
        const TPlusKeywordEntry& entry = Keywords()[best->Entry];
        context.SetRun(found.Start, found.End, entry.Info(), entry.ContextNum, context.ChainOffset() + best->Entry);
        pos = found.End;
    }
}

bool TRegExHighlighterU::FindBlockStart(TPlusScanContext& context, qsizetype from, qsizetype to,
                                        TPlusBlockMatch& match)
{
    if (!m_regExStartStop)
        return TCustomExtHighlighterU::FindBlockStart(context, from, to, match);
    if (context.Depth() >= kPlusMaxNesting)
        return false;
    const QStringView text = context.Text();
    to = std::min(to, text.size());
    const int scope = context.TopKind();
    for (qsizetype at = from; at < to;) {
        int bestEntry = -1;
        TFound best;
        for (qsizetype i = 0; i < StartStopKeys().Count(); ++i) {
            const TPlusStartStopEntry& entry = StartStopKeys()[i];
            if (entry.Scope != scope || entry.Level < 0 || entry.StartKey.isEmpty())
                continue;
            TPattern& pattern = Pattern(rlStart, i, entry.StartKey, entry.WordOptions & woMatchCase);
            TFound found = Next(pattern, text, at, to, to);
            while (found.Start >= 0 && !PositionAllowed(context, found.Start, found.End, entry.WordOptions))
                found = Next(pattern, text, found.Start + 1, to, to);
            // Same choice as for keywords: leftmost, then longest, then first in the list.
            if (found.Start >= 0 &&
                (bestEntry < 0 || found.Start < best.Start || (found.Start == best.Start && found.End > best.End))) {
                best = found;
                bestEntry = int(i);
            }
        }
        if (bestEntry < 0)
            return false;
        if (Ask(OnStart, context, best.Start, best.End, bestEntry)) {
            match.Start = best.Start;
            match.End = best.End;
            match.Entry = bestEntry;
            // Start entries are numbered after the keywords: with chain offset 0, 5 keywords and
            // entry 2, the context is 7.
            match.Context = context.ChainOffset() + int(Keywords().Count()) + bestEntry;
            return true;
        }
        // After a refusal every entry is searched again from the next position, so another entry's
        // match at the refused start is passed over.
        at = best.Start + 1;
    }
    return false;
}

bool TRegExHighlighterU::FindBlockEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match)
{
    if (!m_regExStartStop)
        return TCustomExtHighlighterU::FindBlockEnd(context, from, to, match);
    const TPlusFrame* top = context.Top();
    if (!top || top->Entry < 0 || top->Entry >= StartStopKeys().Count())
        return false;
    const TPlusStartStopEntry& entry = StartStopKeys()[top->Entry];
    const QStringView text = context.Text();
    // The pattern stays null for an empty stop key, so the search below may run only for an entry
    // that has one.
    TPattern* pattern =
        entry.StopKey.isEmpty() ? nullptr : &Pattern(rlStop, top->Entry, entry.StopKey, entry.WordOptions & woMatchCase);
    return FindEntryEnd(context, from, to, match, [&](qsizetype at, qsizetype last) {
        // The stop match must start before last but may run on to the end of the text.
        const TFound found = Next(*pattern, text, at, last, text.size());
        return std::pair<qsizetype, qsizetype>(found.Start, found.End);
    });
}
