/*
 * Highlights text by two lists, keywords and start/stop keys, whose entries each belong to a
 * numbered scope. A change to a list or to the separators drops the compiled tables, and the next
 * use builds them again for its text kind. ScanRange then steps through a range: it looks for the
 * end of the open run and for a start before it, gives the plain text up to there to
 * MatchKeywords, and opens or closes the run. Tables and scratch buffers are members, so one
 * highlighter must not scan on two threads at once.
 */
#include "platform/memo/PlusExtHighlighter.h"

#include "platform/memo/PlusMemoCore.h"
#include "platform/memo/PlusScanContext.h"

#include <algorithm>

namespace {

// Whole-word keywords by their text: one hash probe per word of the scanned
// text. Open addressing over a power-of-two table.
class TWordTable
{
public:
    // The word must not be empty, since its first unit is read; Compile leaves empty keywords out.
    // A word added twice keeps one slot and collects the indices of both entries in the order they
    // came.
    void Add(QStringView word, int entry)
    {
        // Keeps the table at most half full, because the probe loops stop only at a match or a
        // free slot. With 8 words in 16 slots the ninth needs 18, so the table grows to 32.
        if (m_slots.size() < (m_words.size() + 1) * 2)
            Rehash(std::max<size_t>(16, m_slots.size() * 2));
        const quint32 hash = Hash(word.utf16(), word.size());
        size_t i = hash & (m_slots.size() - 1);
        while (m_slots[i].Word >= 0) {
            if (m_slots[i].Hash == hash && m_words[size_t(m_slots[i].Word)] == word) {
                m_entries[size_t(m_slots[i].Word)].push_back(entry);
                return;
            }
            i = (i + 1) & (m_slots.size() - 1);
        }
        m_slots[i] = {hash, qint32(m_words.size())};
        m_words.push_back(word.toString());
        m_entries.push_back({entry});
        m_maxLength = std::max(m_maxLength, word.size());
        // Lengths from 63 up share the top bit, so a set bit there only means "perhaps"; Find
        // settles it by comparing the text.
        const quint64 bit = quint64(1) << std::min<qsizetype>(word.size(), 63);
        m_lengths |= bit;
        if (word[0].unicode() < 128)
            m_byFirst[word[0].unicode()] |= bit;
    }

    // Whether some word has length n (and begins with c): most words of a
    // text are no keyword and fail here without being hashed.
    bool MayHave(qsizetype n) const { return (m_lengths >> std::min<qsizetype>(n, 63)) & 1; }
    bool MayHave(char16_t c, qsizetype n) const
    {
        const quint64 lengths = c < 128 ? m_byFirst[c] : m_lengths;
        return (lengths >> std::min<qsizetype>(n, 63)) & 1;
    }

    const std::vector<int>* Find(const char16_t* s, qsizetype n) const
    {
        // In an empty table no length bit is set, so this returns before the empty slot array is
        // indexed. The second test is needed for long words, which the shared bit 63 lets through.
        // n must be at least 1.
        if (!MayHave(s[0], n) || n > m_maxLength)
            return nullptr;
        const quint32 hash = Hash(s, n);
        for (size_t i = hash & (m_slots.size() - 1); m_slots[i].Word >= 0; i = (i + 1) & (m_slots.size() - 1)) {
            if (m_slots[i].Hash != hash)
                continue;
            const QString& word = m_words[size_t(m_slots[i].Word)];
            if (word.size() == n && std::equal(s, s + n, reinterpret_cast<const char16_t*>(word.utf16())))
                return &m_entries[size_t(m_slots[i].Word)];
        }
        return nullptr;
    }

    bool Empty() const { return m_words.empty(); }
    qsizetype MaxLength() const { return m_maxLength; }

    static constexpr quint32 kSeed = 2166136261u;
    // Add and Find have to hash alike, as slots are compared by their stored hash first. The
    // unsigned product wraps, which is well defined.
    static quint32 Step(quint32 hash, char16_t c) { return (hash ^ c) * 16777619u; }
    static quint32 Hash(const char16_t* s, qsizetype n)
    {
        quint32 hash = kSeed;
        for (qsizetype i = 0; i < n; ++i)
            hash = Step(hash, s[i]);
        return hash;
    }

private:
    struct TSlot {
        quint32 Hash = 0;
        // Index into m_words and m_entries, which run in parallel; a negative value marks a free
        // slot.
        qint32 Word = -1;
    };

    // The size must be a power of two, since slots are found by masking with size - 1. The stored
    // hashes are used again, and as the words are already distinct, the first free slot will do
    // without comparing any text.
    void Rehash(size_t size)
    {
        std::vector<TSlot> old;
        old.swap(m_slots);
        m_slots.assign(size, TSlot{});
        for (const TSlot& slot : old) {
            if (slot.Word < 0)
                continue;
            size_t i = slot.Hash & (size - 1);
            while (m_slots[i].Word >= 0)
                i = (i + 1) & (size - 1);
            m_slots[i] = slot;
        }
    }

    std::vector<TSlot> m_slots;
    std::vector<QString> m_words;
    // For each word, the list indices of all entries that share it.
    std::vector<std::vector<int>> m_entries;
    qsizetype m_maxLength = 0;
    quint64 m_lengths = 0; // bit n: a word of length n (63: of 63 or more)
    std::array<quint64, 128> m_byFirst{}; // the same for the words beginning with each unit below 128
};

// Candidates at one position: longer keys first, then lower indices.
template <class Candidate>
void SortCandidates(std::vector<Candidate>& list)
{
    if (list.size() > 1)
        std::sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
        // With the keys - and -- in one list, -- is tried first, so the shorter key cannot cut it
        // in two. Between equal lengths the entry that stands earlier in its list wins.
        return a.Length != b.Length ? a.Length > b.Length : a.Entry < b.Entry;
    });
}

} // namespace

// The keys that may start with unit c, in the order they are tried: the
// bucket of c (keys with case) and of its upper case (keys without).
template <class Buckets, class Candidate>
void Gather(const Buckets& buckets, char16_t c, std::vector<Candidate>& candidates)
{
    candidates.clear();
    const char16_t upper = PlusUpper(c);
    // For a both the buckets a and A are read; for A they are the same, and the break below keeps
    // it from being added twice. Keys with case that begin with A thus turn up for a as well, and
    // KeyAt rejects them.
    for (const char16_t bucket : {c, upper}) {
        const auto it = buckets.find(bucket);
        if (it != buckets.end())
            candidates.insert(candidates.end(), it->second.begin(), it->second.end());
        if (upper == c)
            break;
    }
    // Each bucket is sorted by itself already, but two of them joined are not.
    SortCandidates(candidates);
}

// The entries of one scope, arranged for the scan.
struct TCustomExtHighlighterU::TScope {
    TPlusCharBits StartFirst; // units that may begin a start key
    std::unordered_map<char16_t, std::vector<TCandidate>> StartBuckets; // by first unit (upper case without case)
    TPlusCharBits KeywordFirst; // units that may begin a keyword matched by position
    std::unordered_map<char16_t, std::vector<TCandidate>> KeywordBuckets;
    TWordTable Exact; // whole words of separator-free keywords, matched with case
    TWordTable Upper; // the same without case, by their upper-case form
    bool HasStarts = false;
    bool HasPositional = false;
    bool HasKeywords = false;
    TPlusCharBits CaselessStartFirst; // upper-case first units still to spread over StartFirst
    TPlusCharBits CaselessKeywordFirst;
    bool CaselessStarts = false;
    bool CaselessKeywords = false;
};

struct TCustomExtHighlighterU::TCompiled {
    TPlusCharBits Separators;
    std::unordered_map<int, TScope> Scopes;
    // The pointers lead into Scopes. They hold because unordered_map does not move its elements.
    std::array<const TScope*, 64> Dense{}; // Scopes 0..63, looked up without hashing
    // These vectors are indexed like the lists themselves, so entries that take no part in the
    // scan have a place here too.
    std::vector<QString> UpperKeywords;
    std::vector<QString> UpperStarts;
    std::vector<QString> UpperStops;
    std::vector<THighlightInfo> KeywordInfos;

    // Null means the scope has no entry that can match, so callers can skip the text altogether.
    const TScope* Find(int scope) const
    {
        if (scope >= 0 && scope < int(Dense.size()))
            return Dense[size_t(scope)];
        const auto it = Scopes.find(scope);
        return it == Scopes.end() ? nullptr : &it->second;
    }
};

namespace {

// The position options besides whole words; a word found whole needs only these.
constexpr quint8 kWhereOptions = woStartPar | woFirstNonBlank | woFirstParWord;

} // namespace

TPlusEntryLook TPlusEntryLook::Make(quint8 wordOptions, quint8 style, int contextNum, int scope, int level, int cursor,
                                    TPlusColor background, TPlusColor foreground)
{
    return {wordOptions, style, contextNum, scope, level, cursor, background, foreground};
}

qsizetype TPlusKeywordList::Add(const QString& keyword, quint8 wordOptions, quint8 style, int contextNum, int scope,
                                int level, int cursor, TPlusColor background, TPlusColor foreground)
{
    TPlusKeywordEntry entry{TPlusEntryLook::Make(wordOptions, style, contextNum, scope, level, cursor, background,
                                                 foreground)};
    entry.Keyword = keyword;
    return Add(entry);
}

qsizetype TPlusStartStopList::Add(const QString& startKey, const QString& stopKey, quint8 wordOptions, quint8 style,
                                  int contextNum, int scope, int level, int cursor, TPlusColor background,
                                  TPlusColor foreground, quint8 options)
{
    TPlusStartStopEntry entry{TPlusEntryLook::Make(wordOptions, style, contextNum, scope, level, cursor, background,
                                                   foreground)};
    entry.StartKey = startKey;
    entry.StopKey = stopKey;
    entry.Options = options;
    return Add(entry);
}

// Both lists report to this object through a captured this, so they must not go on living in
// another object.
TCustomExtHighlighterU::TCustomExtHighlighterU()
    : m_keywords([this] { Changed(); }), m_startStops([this] { Changed(); })
{
}

// Defined here and not in the header, because deleting TCompiled through its unique_ptr needs the
// complete type.
TCustomExtHighlighterU::~TCustomExtHighlighterU() = default;

void TCustomExtHighlighterU::SetSeparators(const TPlusCharSet& separators)
{
    if (separators == m_separators)
        return;
    m_separators = separators;
    Changed();
}

void TCustomExtHighlighterU::Clear()
{
    BeginUpdate();
    m_keywords.BeginUpdate();
    m_keywords.Clear();
    m_keywords.EndUpdate();
    m_startStops.Clear();
    EndUpdate();
}

void TCustomExtHighlighterU::Changed()
{
    // The tables go before the base class is told, so that a scan it may set off compiles afresh.
    // References obtained from Compiled end here.
    m_compiled[0].reset();
    m_compiled[1].reset();
    TPlusHighlighter::Changed();
}

bool TCustomExtHighlighterU::HasFolding() const
{
    // An entry with a negative level is left out of the compiled tables and can open nothing, so
    // it does not count here either.
    for (const TPlusStartStopEntry& entry : m_startStops.Entries())
        if ((entry.Options & ssoCollapsible) && entry.Level >= 0)
            return true;
    return false;
}

const TPlusCharBits& TCustomExtHighlighterU::SeparatorBits(const TPlusScanContext& context)
{
    return Compiled(context).Separators;
}

inline const TCustomExtHighlighterU::TCompiled& TCustomExtHighlighterU::Compiled(const TPlusScanContext& context)
{
    // The choice of slot must agree with the one in Compile. The reference lasts until the next
    // Changed.
    const std::unique_ptr<TCompiled>& slot = m_compiled[context.Ansi() ? 1 : 0];
    return slot ? *slot : Compile(context.TextKind());
}

// Builds everything for one text kind: the separators first, as they decide how a keyword is
// matched, then the keywords, the start keys, and last the work that needs whole scopes. The slot
// is set only when the result is complete.
const TCustomExtHighlighterU::TCompiled& TCustomExtHighlighterU::Compile(TPlusTextKind kind)
{
    std::unique_ptr<TCompiled>& slot = m_compiled[kind == TPlusTextKind::Ansi ? 1 : 0];
    auto compiled = std::make_unique<TCompiled>();
    compiled->Separators = TPlusCharBits::Separators(m_separators, kind);
    const TPlusCharBits& separators = compiled->Separators;

    auto bucketOf = [](QChar first, bool matchCase) { return matchCase ? first.unicode() : PlusUpper(first.unicode()); };
    for (qsizetype i = 0; i < m_keywords.Count(); ++i) {
        const TPlusKeywordEntry& entry = m_keywords[i];
        // Pushed before the skip below, so that index i means the same entry here as in
        // m_keywords.
        compiled->UpperKeywords.push_back(PlusUpperText(entry.Keyword));
        compiled->KeywordInfos.push_back(entry.Info());
        // A negative level switches an entry off; an empty keyword has no first unit to file it
        // under.
        if (entry.Level < 0 || entry.Keyword.isEmpty())
            continue;
        TScope& scope = compiled->Scopes[entry.Scope];
        scope.HasKeywords = true;
        const bool matchCase = entry.WordOptions & woMatchCase;
        const bool wordOnly = entry.WordOptions & woWholeWordsOnly;
        // A whole-word keyword without separators is exactly one word of the text, so a hash
        // lookup finds it. One that contains a separator spans several words, and one that may
        // stand inside a word has no fixed bounds; both have to be compared at each position.
        const bool plainWord = std::none_of(entry.Keyword.begin(), entry.Keyword.end(),
                                            [&](QChar c) { return separators.Has(c.unicode()); });
        if (wordOnly && plainWord) {
            if (matchCase)
                scope.Exact.Add(entry.Keyword, int(i));
            else
                scope.Upper.Add(compiled->UpperKeywords.back(), int(i));
            continue;
        }
        scope.HasPositional = true;
        const char16_t bucket = bucketOf(entry.Keyword[0], matchCase);
        scope.KeywordBuckets[bucket].push_back({int(i), entry.Keyword.size()});
        if (matchCase) {
            scope.KeywordFirst.Add(bucket);
        } else {
            // Only the upper-case unit is noted for now. Finding all units that fold to it takes a
            // walk over the whole 16-bit range, which is done once per scope at the end.
            scope.CaselessKeywordFirst.Add(bucket);
            scope.CaselessKeywords = true;
        }
    }
    for (qsizetype i = 0; i < m_startStops.Count(); ++i) {
        const TPlusStartStopEntry& entry = m_startStops[i];
        compiled->UpperStarts.push_back(PlusUpperText(entry.StartKey));
        compiled->UpperStops.push_back(PlusUpperText(entry.StopKey));
        if (entry.Level < 0 || entry.StartKey.isEmpty())
            continue;
        TScope& scope = compiled->Scopes[entry.Scope];
        scope.HasStarts = true;
        const bool matchCase = entry.WordOptions & woMatchCase;
        const char16_t bucket = bucketOf(entry.StartKey[0], matchCase);
        scope.StartBuckets[bucket].push_back({int(i), entry.StartKey.size()});
        if (matchCase) {
            scope.StartFirst.Add(bucket);
        } else {
            scope.CaselessStartFirst.Add(bucket);
            scope.CaselessStarts = true;
        }
    }
    for (auto& [number, scope] : compiled->Scopes) {
        if (number >= 0 && number < int(compiled->Dense.size()))
            compiled->Dense[size_t(number)] = &scope;
        for (auto& [bucket, list] : scope.StartBuckets)
            SortCandidates(list);
        for (auto& [bucket, list] : scope.KeywordBuckets)
            SortCandidates(list);
        // A key compared without case may begin with any unit whose upper
        // case is its first unit's.
        if (scope.CaselessStarts || scope.CaselessKeywords) {
            // The counter is wider than a unit, since a char16_t would wrap after 0xFFFF and the
            // loop would not end. For a caseless key filed under B, both b and B are marked.
            for (unsigned c = 0; c <= 0xFFFF; ++c) {
                const char16_t upper = PlusUpper(char16_t(c));
                if (scope.CaselessStarts && scope.CaselessStartFirst.Has(upper))
                    scope.StartFirst.Add(char16_t(c));
                if (scope.CaselessKeywords && scope.CaselessKeywordFirst.Has(upper))
                    scope.KeywordFirst.Add(char16_t(c));
            }
        }
    }
    // Only ownership moves; the object stays where it is, so the pointers in Dense remain good.
    slot = std::move(compiled);
    return *slot;
}


// Compares the key at one position. Without case, key gives only the length and upperKey the
// units, so upperKey must be just as long.
bool TCustomExtHighlighterU::KeyAt(QStringView text, qsizetype at, const QString& key, const QString& upperKey,
                                   bool matchCase) const
{
    const qsizetype n = key.size();
    if (at < 0 || at + n > text.size())
        return false;
    if (matchCase)
        return text.mid(at, n) == QStringView(key);
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16()) + at;
    const char16_t* k = reinterpret_cast<const char16_t*>(upperKey.utf16());
    for (qsizetype i = 0; i < n; ++i)
        if (PlusUpper(s[i]) != k[i])
            return false;
    return true;
}

qsizetype TCustomExtHighlighterU::FindKey(QStringView text, qsizetype from, qsizetype to, const QString& key,
                                          const QString& upperKey, bool matchCase) const
{
    const qsizetype n = key.size();
    // to bounds where a match may start, not where it ends. With to 5, a key of 3 units and a text
    // of 10, last is min(4, 7) = 4, so a match from 4 to 7 still counts.
    const qsizetype last = std::min(to - 1, text.size() - n);
    if (n == 0 || from > last)
        return -1;
    if (matchCase) {
        // The first unit found fast, the rest compared.
        const QChar first = key[0];
        const QStringView rest = QStringView(key).mid(1);
        for (qsizetype at = text.indexOf(first, from); at >= 0 && at <= last; at = text.indexOf(first, at + 1))
            if (text.mid(at + 1, rest.size()) == rest)
                return at;
        return -1;
    }
    const char16_t first = upperKey[0].unicode();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    for (qsizetype i = from; i <= last; ++i)
        if (PlusUpper(s[i]) == first && KeyAt(text, i, key, upperKey, false))
            return i;
    return -1;
}

bool TCustomExtHighlighterU::PositionAllowed(const TPlusScanContext& context, qsizetype start, qsizetype end,
                                             quint8 wordOptions)
{
    // Every option that is set must hold; with none set, the text is not looked at.
    if (!(wordOptions & (kWhereOptions | woWholeWordsOnly)))
        return true;
    const QStringView text = context.Text();
    if ((wordOptions & woStartPar) && start != 0)
        return false;
    if (wordOptions & woFirstNonBlank) {
        for (qsizetype i = 0; i < start; ++i)
            if (!IsSpaceOrTab(text[i]))
                return false;
    }
    const TPlusCharBits& separators = SeparatorBits(context);
    // Looser than woFirstNonBlank: if ( is a separator, foo in "(foo" is the first word of the
    // paragraph but not its first nonblank.
    if (wordOptions & woFirstParWord) {
        for (qsizetype i = 0; i < start; ++i)
            if (!separators.Has(text[i].unicode()))
                return false;
    }
    // The edges of the text count as separators. Only the units just outside the key are tested,
    // so separators inside it do no harm.
    if (wordOptions & woWholeWordsOnly) {
        if (start > 0 && !separators.Has(text[start - 1].unicode()))
            return false;
        if (end < text.size() && !separators.Has(text[end].unicode()))
            return false;
    }
    return true;
}

// Without a hook every match is accepted. A hook must not change the lists or separators, because
// the scan that calls it holds references into the compiled tables, and Changed frees those.
bool TCustomExtHighlighterU::Ask(const TPlusHilitHookEvent& hook, TPlusScanContext& context, qsizetype start,
                                 qsizetype end, int index)
{
    if (!hook)
        return true;
    bool accept = true;
    hook(this, context.Navigator(start), context.Navigator(end), index, accept);
    return accept;
}

void TCustomExtHighlighterU::ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    qsizetype pos = from;
    while (pos < to) {
        context.SetScanPos(pos);
        // Remembered to tell whether the step changed the state. Closing at a separator may leave
        // the position where it is, and that is still progress.
        const quint32 node = context.Node();
        TPlusBlockMatch end;
        TPlusBlockMatch start;
        // The end is sought first and starts only before it, so an end wins over a start at the
        // same place. With an end at 20, a two-unit start key at 19 is refused as well, since it
        // would reach 21.
        const bool haveEnd = context.Top() && FindBlockEnd(context, pos, to, end);
        const qsizetype limit = haveEnd ? std::clamp(end.Start, pos, to) : to;
        const bool haveStart = FindBlockStart(context, pos, limit, start);
        // Clamped because an override may report a match outside the range asked for, and the
        // plain stretch must not run backwards.
        const qsizetype plainEnd = haveStart ? std::clamp(start.Start, pos, limit) : limit;
        // This has to come before the run opens or closes, because MatchKeywords takes its scope
        // from the run that is on top at that moment.
        if (context.NeedRuns() && plainEnd > pos)
            MatchKeywords(context, pos, plainEnd);
        qsizetype next;
        if (haveStart) {
            OpenBlock(context, start);
            next = start.End;
        } else if (haveEnd) {
            CloseBlock(context, end);
            next = end.End;
        } else {
            break;
        }
        // An override that reports what changes nothing must not hold the scan.
        if (next <= pos && context.Node() == node)
            next = pos + 1;
        pos = next;
    }
    // A stop key may begin before to and end after it, so the scan can already be further on.
    context.SetScanPos(std::max(pos, to));
}

bool TCustomExtHighlighterU::FindBlockStart(TPlusScanContext& context, qsizetype from, qsizetype to,
                                            TPlusBlockMatch& match)
{
    // At the nesting limit no further run opens; start keys are then ordinary text, while ends are
    // still found.
    if (context.Depth() >= kPlusMaxNesting)
        return false;
    const TCompiled& compiled = Compiled(context);
    const TScope* scope = compiled.Find(context.TopKind());
    if (!scope || !scope->HasStarts)
        return false;
    const TPlusCharBits& first = scope->StartFirst;
    const QStringView text = context.Text();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    // Here to bounds the whole key, not just its first unit, as the test of end below shows.
    to = std::min(to, text.size());
    std::vector<TCandidate>& candidates = m_candidates;
    // The first position with an accepted key wins, even if a longer key follows later; length
    // decides only between keys at the same position.
    for (qsizetype i = from; i < to; ++i) {
        const char16_t c = s[i];
        if (!first.Has(c))
            continue;
        Gather(scope->StartBuckets, c, candidates);
        for (const TCandidate& candidate : candidates) {
            const TPlusStartStopEntry& entry = m_startStops[candidate.Entry];
            const qsizetype end = i + candidate.Length;
            // The hook comes last, so it is asked only about keys that really match at an allowed
            // position.
            if (end > to ||
                !KeyAt(text, i, entry.StartKey, compiled.UpperStarts[size_t(candidate.Entry)],
                       entry.WordOptions & woMatchCase) ||
                !PositionAllowed(context, i, end, entry.WordOptions) ||
                !Ask(OnStart, context, i, end, candidate.Entry))
                continue;
            match.Start = i;
            match.End = end;
            match.Entry = candidate.Entry;
            // Keywords and start keys share one numbering, keywords first: with 10 keywords,
            // start/stop entry 2 gets the chain offset plus 12.
            match.Context = context.ChainOffset() + int(m_keywords.Count()) + candidate.Entry;
            return true;
        }
    }
    return false;
}

void TCustomExtHighlighterU::OpenBlock(TPlusScanContext& context, TPlusBlockMatch& match)
{
    const TPlusStartStopEntry& entry = m_startStops[match.Entry];
    context.OpenRun(match.Start, entry.Info(), entry.ContextNum, match.Context, int(match.End - match.Start),
                    int(entry.StopKey.size()), entry.Options, match.Entry);
}

bool TCustomExtHighlighterU::FindBlockEnd(TPlusScanContext& context, qsizetype from, qsizetype to,
                                          TPlusBlockMatch& match)
{
    const TPlusFrame* top = context.Top();
    // A run whose entry is no index into m_startStops has no stop key here, so no end is reported
    // for it.
    if (!top || top->Entry < 0 || top->Entry >= m_startStops.Count())
        return false;
    const TPlusStartStopEntry& entry = m_startStops[top->Entry];
    const QString& upperStop = Compiled(context).UpperStops[size_t(top->Entry)];
    const QStringView text = context.Text();
    const bool matchCase = entry.WordOptions & woMatchCase;
    return FindEntryEnd(context, from, to, match, [&](qsizetype at, qsizetype last) {
        // On a miss the first value is -1 and the second means nothing; FindEntryEnd looks at the
        // first alone.
        const qsizetype found = FindKey(text, at, last, entry.StopKey, upperStop, matchCase);
        return std::pair<qsizetype, qsizetype>(found, found + entry.StopKey.size());
    });
}

// Finds the end of the top run, with next supplying the candidates for its stop key. The caller
// must have checked that there is a top run and that its entry lies within m_startStops.
bool TCustomExtHighlighterU::FindEntryEnd(TPlusScanContext& context, qsizetype from, qsizetype to,
                                          TPlusBlockMatch& match, const TStopSearch& next)
{
    const TPlusFrame& top = *context.Top();
    const TPlusStartStopEntry& entry = m_startStops[top.Entry];
    const QStringView text = context.Text();
    to = std::min(to, text.size());
    qsizetype separator = -1;
    if (PlusEndsAtSeparator(top.Options)) {
        const TPlusCharBits& separators = SeparatorBits(context);
        for (qsizetype i = from; i < to && separator < 0; ++i)
            if (separators.Has(text[i].unicode()))
                separator = i;
    }
    if (!entry.StopKey.isEmpty()) {
        // One past the separator, since this limit bounds where a stop key starts. With a
        // separator at 7, a stop key that begins at 7 is still found and is preferred to ending
        // before it.
        const qsizetype last = separator >= 0 ? separator + 1 : to;
        // After a refused match the search goes on one unit further, not behind the match, so
        // overlapping stop keys are not missed.
        for (auto found = next(from, last); found.first >= 0; found = next(found.first + 1, last)) {
            const auto [at, end] = found;
            if ((entry.WordOptions & woWholeWordsOnly) && !PositionAllowed(context, at, end, woWholeWordsOnly))
                continue;
            if (!Ask(OnStop, context, at, end, top.Entry))
                continue;
            match.Start = at;
            match.End = end;
            match.Entry = top.Entry;
            return true;
        }
    }
    // The match is empty: the separator stays outside the run and is scanned as text of whatever
    // surrounds it.
    if (separator >= 0 && Ask(OnStop, context, separator, separator, top.Entry)) {
        match.Start = match.End = separator;
        match.Entry = top.Entry;
        return true;
    }
    return false;
}

void TCustomExtHighlighterU::CloseBlock(TPlusScanContext& context, TPlusBlockMatch& match)
{
    // The run ends behind its stop key, which therefore still belongs to it.
    context.CloseRun(match.End);
}

void TCustomExtHighlighterU::EndParagraph(TPlusScanContext& context)
{
    // The outermost run that ends with its paragraph closes, and everything
    // inside it.
    const qsizetype end = context.Length();
    for (int level = 1; level <= context.Depth(); ++level) {
        const TPlusFrame& frame = context.FrameAt(level);
        const bool ours = frame.Entry >= 0 && frame.Entry < m_startStops.Count();
        // An entry without a stop key ends with its paragraph whatever its options say.
        const bool endsHere = PlusEndsAtParagraph(frame.Options) || (ours && m_startStops[frame.Entry].StopKey.isEmpty());
        // If the hook refuses, the run stays open and the search goes on with the runs inside it.
        // Runs that are not from m_startStops close without asking.
        if (!endsHere || (ours && !Ask(OnStop, context, end, end, frame.Entry)))
            continue;
        // Closes from the innermost outwards: with depth 4 and level 2, runs 4, 3 and 2 close and
        // 1 stays open.
        while (context.Depth() >= level)
            context.CloseRun(end);
        return;
    }
}

void TCustomExtHighlighterU::MatchKeywords(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    const TCompiled& compiled = Compiled(context);
    const TScope* scope = compiled.Find(context.TopKind());
    if (!scope || !scope->HasKeywords)
        return;
    const TPlusCharBits& separators = compiled.Separators;
    const TPlusCharBits& keywordFirst = scope->KeywordFirst;
    const QStringView text = context.Text();
    const char16_t* s = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype length = text.size();
    to = std::min(to, length);
    const bool positional = scope->HasPositional;
    const bool exact = !scope->Exact.Empty();
    const bool caseless = !scope->Upper.Empty();
    const bool words = exact || caseless;
    std::vector<TCandidate>& candidates = m_candidates;
    // Room for the longest caseless keyword; longer words are turned away before they are copied
    // here.
    m_scratch.resize(size_t(scope->Upper.MaxLength()));

    // check names the options still to be tested. Keywords matched by position pass all of them;
    // hashed words pass only kWhereOptions, since their bounds are known to be separators or edges
    // of the text.
    auto accept = [&](int index, qsizetype start, qsizetype end, quint8 check) {
        const TPlusKeywordEntry& entry = m_keywords[index];
        const quint8 options = entry.WordOptions & check;
        if ((options && !PositionAllowed(context, start, end, options)) || (OnKeyword && !Ask(OnKeyword, context, start, end, index)))
            return false;
        context.SetRun(start, end, compiled.KeywordInfos[size_t(index)], entry.ContextNum,
                       context.ChainOffset() + index);
        return true;
    };

    qsizetype i = from;
    // Looks at the unit before the range, so that a range beginning inside a word does not take
    // the rest for a word: from 3 in "format", "mat" is no word.
    bool wordStart = i == 0 || separators.Has(s[i - 1]);
    while (i < to) {
        const char16_t c = s[i];
        if (positional && keywordFirst.Has(c)) {
            // Tried before the hashed words, so a keyword accepted here wins even over a longer
            // whole word that starts at the same place.
            Gather(scope->KeywordBuckets, c, candidates);
            bool found = false;
            for (const TCandidate& candidate : candidates) {
                const TPlusKeywordEntry& entry = m_keywords[candidate.Entry];
                if (i + candidate.Length <= to &&
                    KeyAt(text, i, entry.Keyword, compiled.UpperKeywords[size_t(candidate.Entry)],
                          entry.WordOptions & woMatchCase) &&
                    accept(candidate.Entry, i, i + candidate.Length, 0xFF)) {
                    i += candidate.Length;
                    found = true;
                    break;
                }
            }
            if (found) {
                // If the keyword ended in a separator, a word may start right behind it; otherwise
                // what follows is the rest of the same word.
                wordStart = separators.Has(s[i - 1]);
                continue;
            }
        }
        if (separators.Has(c)) {
            ++i;
            wordStart = true;
            continue;
        }
        if (!wordStart || !words) {
            // Inside a word: only keywords matched by position can start here.
            ++i;
            // With no positional keywords in this scope nothing can start inside a word, so the
            // rest of it is skipped in one go.
            if (!positional)
                while (i < to && !separators.Has(s[i]))
                    ++i;
            wordStart = false;
            continue;
        }
        // A word starts here. Most words are no keyword and have a length no
        // keyword has: they are not hashed.
        qsizetype j = i + 1;
        // The word is followed to the end of the text, not just to the end of the range. With to 4
        // in "format", j becomes 6 and the test below rejects it, so "form" is not taken for a
        // whole word.
        while (j < length && !separators.Has(s[j]))
            ++j;
        const qsizetype n = j - i;
        bool found = false;
        if (j <= to) {
            const std::vector<int>* exactList = exact ? scope->Exact.Find(s + i, n) : nullptr;
            const std::vector<int>* upperList = nullptr;
            // The word is folded only when its length and first unit could fit; the length test
            // also keeps the copy within m_scratch.
            if (caseless && n <= scope->Upper.MaxLength() && scope->Upper.MayHave(PlusUpper(s[i]), n)) {
                for (qsizetype k = 0; k < n; ++k)
                    m_scratch[size_t(k)] = PlusUpper(s[i + k]);
                upperList = scope->Upper.Find(m_scratch.data(), n);
            }
            // One list alone needs no sorting: Compile added its indices in rising order, and all
            // have the same length.
            if (exactList && !upperList) {
                for (int index : *exactList)
                    if (accept(index, i, j, kWhereOptions)) {
                        found = true;
                        break;
                    }
            } else if (exactList || upperList) {
                // Merged, so that list order decides between the two kinds: a caseless entry 2 is
                // tried before an entry 5 with case.
                candidates.clear();
                for (const std::vector<int>* list : {exactList, upperList})
                    if (list)
                        for (int index : *list)
                            candidates.push_back({index, n});
                SortCandidates(candidates);
                for (const TCandidate& candidate : candidates)
                    if (accept(candidate.Entry, i, j, kWhereOptions)) {
                        found = true;
                        break;
                    }
            }
        }
        // Keywords matched by position may still start inside the word.
        i = found || !positional ? j : i + 1;
        // Whether i now stands inside the word or at its end, no word starts here; a separator at
        // i sets this again.
        wordStart = false;
    }
}
