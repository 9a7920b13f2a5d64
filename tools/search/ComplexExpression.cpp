#include "tools/search/ComplexExpression.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <climits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// A bound on nesting, so that a template of thousands of "(" or "NOT" is
// refused instead of exhausting the stack of the recursive parser.
constexpr int kMaxDepth = 200;

// Each match call sees at most this much more of the buffer than it starts
// from, so the cancel flag is looked at between slices of about a
// millisecond's scanning even when a huge buffer holds no match at all.
constexpr size_t kSlice = size_t(1) << 20;

// Backtracking steps one match call may take. Only a pathological wildcard
// word over a long run of word bytes comes near it; the phrase then stops
// with the occurrences found so far instead of hanging the search.
constexpr uint32_t kMatchLimit = 20'000'000;

bool IsWordUnit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' ||
           c >= 0x80;
}

constexpr std::array<bool, 256> kWordBytes = [] {
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[size_t(b)] = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' ||
                           b >= 0x80;
    return table;
}();

bool IsWordByte(uint8_t b)
{
    return kWordBytes[b];
}

// The word bytes as a class body, and the pattern's whole-word boundaries.
constexpr const char* kWordClass = "[0-9A-Za-z_\\x80-\\xff]";
constexpr const char* kNonWordRun = "[^0-9A-Za-z_\\x80-\\xff]++";
constexpr const char* kBefore = "(?<![0-9A-Za-z_\\x80-\\xff])";
constexpr const char* kAfter = "(?![0-9A-Za-z_\\x80-\\xff])";

void AppendHex(std::string& out, uint8_t b)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[b >> 4];
    out += digits[b & 15];
}

// One byte without regard to case: every byte the fold table puts together
// with it, so the pattern agrees with plain search whatever PCRE2 itself
// would call a letter.
void AppendFoldedByte(std::string& out, uint8_t b, const TFoldTable& fold)
{
    const uint8_t folded = fold[b];
    int count = 0;
    for (int c = 0; c < 256; ++c)
        count += fold[c] == folded;
    if (count <= 1) {
        AppendHex(out, b);
        return;
    }
    out += '[';
    for (int c = 0; c < 256; ++c)
        if (fold[c] == folded)
            AppendHex(out, uint8_t(c));
    out += ']';
}

// Where a match that the slice [from, end) cuts off could start: at one of
// the last `words` word starts before the slice's end, since a phrase's match
// is exactly that many whole words. Never before from.
size_t CutOffStart(const uint8_t* bytes, size_t from, size_t end, size_t words)
{
    size_t i = end;
    size_t start = end;
    for (size_t count = 0; count < words && i > from; ++count) {
        while (i > from && !IsWordByte(bytes[i - 1]))
            --i;
        while (i > from && IsWordByte(bytes[i - 1]))
            --i;
        start = i;
    }
    return start;
}

// Every node hands on its positions ascending, so joining two of them is a
// merge of the two runs at the list's end rather than a sort of everything.
void MergeTail(std::vector<int64_t>* out, size_t mark, size_t middle)
{
    if (out && mark < middle && middle < out->size())
        std::inplace_merge(out->begin() + std::ptrdiff_t(mark), out->begin() + std::ptrdiff_t(middle), out->end());
}

// A part of a one-word phrase: text, or a wildcard.
struct TPiece
{
    enum EKind { Text, AnyRun, AnyOne } Kind = Text;
    QString Literal;
};

using TWord = std::vector<TPiece>;

struct TCompiled
{
    pcre2_code* Code = nullptr;
    ~TCompiled() { pcre2_code_free(Code); }
};

struct TNode
{
    enum EKind { Phrase, Not, And, Or, Near } Kind = Phrase;
    int Left = -1;
    int Right = -1;
    std::vector<TWord> Words; // for a phrase
};

enum class ETokenKind { Open, Close, And, Or, Near, Not, Phrase, End };

struct TToken
{
    ETokenKind Kind = ETokenKind::End;
    std::vector<TWord> Words;
    qsizetype Position = 0; // where it starts in the expression
};

} // namespace

struct TComplexExpression::TImpl
{
    std::vector<TNode> Nodes;
    int Root = -1;
    QString Error;
    qsizetype ErrorPosition = -1;

    // Compiled patterns by their text, which holds both the encoded bytes
    // and the fold table's classes: one compilation per phrase and file form
    // however many files are searched. Compiled code is only read while
    // matching, so several threads may share it; the lock guards the map.
    mutable std::mutex CacheLock;
    mutable std::unordered_map<std::string, std::unique_ptr<TCompiled>> Cache;
    pcre2_match_context* MatchContext = nullptr;

    // ---- parsing

    std::vector<TToken> Tokens;
    size_t Next = 0;

    bool Tokenize(const QString& text);
    // base: where text starts in the expression, for the error's position.
    bool SplitPhrase(const QString& text, qsizetype base, std::vector<TWord>& words);
    int ParseOr(int depth);
    int ParseAnd(int depth);
    int ParseNear(int depth);
    int ParseUnary(int depth);
    int Add(TNode node)
    {
        Nodes.push_back(std::move(node));
        return int(Nodes.size()) - 1;
    }
    int Fail(const QString& message, qsizetype position)
    {
        if (Error.isEmpty()) {
            Error = message;
            ErrorPosition = position;
        }
        return -1;
    }

    // ---- matching

    struct TRun
    {
        QByteArrayView Buffer;
        const TEncoder& Encode;
        const TFoldTable& Fold;
        const std::atomic<bool>* Cancel;
        pcre2_match_data* Data;
        bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }
    };

    const TCompiled* Compile(const TNode& phrase, const TRun& run) const;
    bool Eval(int node, std::vector<int64_t>* out, const TRun& run) const;
    bool Scan(const TNode& phrase, std::vector<int64_t>* out, const TRun& run) const;
    bool Near(int left, int right, std::vector<int64_t>* out, const TRun& run) const;
};

bool TComplexExpression::TImpl::SplitPhrase(const QString& text, qsizetype base, std::vector<TWord>& words)
{
    // Words are runs of word characters and wildcards; anything else
    // separates them, as any run of non-word bytes does in the file.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (!IsWordUnit(c) && c != u'*' && c != u'?') {
            ++i;
            continue;
        }
        if (!IsWordUnit(c)) {
            Fail(QStringLiteral("A word cannot begin with a wildcard: %1").arg(text), base + i);
            return false;
        }
        TWord word;
        while (i < n) {
            const char16_t w = text[i].unicode();
            if (w == u'*' || w == u'?') {
                const TPiece::EKind kind = w == u'*' ? TPiece::AnyRun : TPiece::AnyOne;
                // "**" is the same as "*", and only makes backtracking worse.
                if (!(kind == TPiece::AnyRun && word.back().Kind == TPiece::AnyRun))
                    word.push_back({kind, {}});
            } else if (IsWordUnit(w)) {
                if (word.empty() || word.back().Kind != TPiece::Text)
                    word.push_back({TPiece::Text, {}});
                word.back().Literal += QChar(w);
            } else {
                break;
            }
            ++i;
        }
        words.push_back(std::move(word));
    }
    if (words.empty()) {
        Fail(QStringLiteral("A phrase holds no word: %1").arg(text), base);
        return false;
    }
    if (words.size() > 1)
        for (const TWord& word : words)
            if (word.size() != 1 || word.front().Kind != TPiece::Text) {
                Fail(QStringLiteral("Wildcards are allowed only in a one-word phrase: %1").arg(text), base);
                return false;
            }
    return true;
}

bool TComplexExpression::TImpl::Tokenize(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'(' || c == u')') {
            Tokens.push_back({c == u'(' ? ETokenKind::Open : ETokenKind::Close, {}, i});
            ++i;
        } else if (c == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            if (close < 0) {
                Fail(QStringLiteral("A quotation mark is not closed"), i);
                return false;
            }
            TToken token{ETokenKind::Phrase, {}, i};
            if (!SplitPhrase(text.mid(i + 1, close - i - 1), i + 1, token.Words))
                return false;
            Tokens.push_back(std::move(token));
            i = close + 1;
        } else {
            qsizetype end = i;
            while (end < n && !text[end].isSpace() && text[end] != u'(' && text[end] != u')' && text[end] != u'"')
                ++end;
            const QString bare = text.mid(i, end - i);
            const qsizetype start = i;
            i = end;
            // Operators count only in upper case: "and" is a word to find.
            if (bare == u"AND")
                Tokens.push_back({ETokenKind::And, {}, start});
            else if (bare == u"OR")
                Tokens.push_back({ETokenKind::Or, {}, start});
            else if (bare == u"NEAR")
                Tokens.push_back({ETokenKind::Near, {}, start});
            else if (bare == u"NOT")
                Tokens.push_back({ETokenKind::Not, {}, start});
            else {
                TToken token{ETokenKind::Phrase, {}, start};
                if (!SplitPhrase(bare, start, token.Words))
                    return false;
                Tokens.push_back(std::move(token));
            }
        }
    }
    Tokens.push_back({ETokenKind::End, {}, n});
    return true;
}

int TComplexExpression::TImpl::ParseOr(int depth)
{
    int left = ParseAnd(depth);
    while (left >= 0 && Tokens[Next].Kind == ETokenKind::Or) {
        ++Next;
        const int right = ParseAnd(depth);
        if (right < 0)
            return -1;
        left = Add({TNode::Or, left, right, {}});
    }
    return left;
}

int TComplexExpression::TImpl::ParseAnd(int depth)
{
    int left = ParseNear(depth);
    while (left >= 0 && Tokens[Next].Kind == ETokenKind::And) {
        ++Next;
        const int right = ParseNear(depth);
        if (right < 0)
            return -1;
        left = Add({TNode::And, left, right, {}});
    }
    return left;
}

int TComplexExpression::TImpl::ParseNear(int depth)
{
    int left = ParseUnary(depth);
    while (left >= 0 && Tokens[Next].Kind == ETokenKind::Near) {
        ++Next;
        const int right = ParseUnary(depth);
        if (right < 0)
            return -1;
        left = Add({TNode::Near, left, right, {}});
    }
    return left;
}

int TComplexExpression::TImpl::ParseUnary(int depth)
{
    TToken& token = Tokens[Next];
    if (depth > kMaxDepth)
        return Fail(QStringLiteral("The expression is nested too deeply"), token.Position);
    switch (token.Kind) {
    case ETokenKind::Not: {
        ++Next;
        const int operand = ParseUnary(depth + 1);
        if (operand < 0)
            return -1;
        return Add({TNode::Not, operand, -1, {}});
    }
    case ETokenKind::Open: {
        ++Next;
        const int inner = ParseOr(depth + 1);
        if (inner < 0)
            return -1;
        if (Tokens[Next].Kind != ETokenKind::Close)
            return Fail(QStringLiteral("A closing parenthesis is missing"), Tokens[Next].Position);
        ++Next;
        return inner;
    }
    case ETokenKind::Phrase: {
        ++Next;
        TNode node;
        node.Kind = TNode::Phrase;
        node.Words = std::move(token.Words);
        return Add(std::move(node));
    }
    case ETokenKind::Close:
        return Fail(QStringLiteral("A phrase is missing before a closing parenthesis"), token.Position);
    case ETokenKind::End:
        return Fail(QStringLiteral("A phrase is missing at the end"), token.Position);
    default:
        return Fail(QStringLiteral("A phrase is missing before an operator"), token.Position);
    }
}

TComplexExpression::TComplexExpression(const QString& expression) : m_impl(std::make_unique<TImpl>())
{
    TImpl& d = *m_impl;
    if (expression.trimmed().isEmpty()) {
        d.Fail(QStringLiteral("The expression is empty"), 0);
        return;
    }
    if (!d.Tokenize(expression))
        return;
    const int root = d.ParseOr(0);
    if (root >= 0 && d.Tokens[d.Next].Kind != ETokenKind::End) {
        d.Fail(d.Tokens[d.Next].Kind == ETokenKind::Close ? QStringLiteral("A closing parenthesis has no opening one")
                                                          : QStringLiteral("An operator is missing between phrases"),
               d.Tokens[d.Next].Position);
    } else if (root >= 0) {
        d.Root = root;
    }
    d.Tokens.clear();
    if (d.Root < 0)
        return;
    d.MatchContext = pcre2_match_context_create(nullptr);
    if (d.MatchContext) {
        pcre2_set_match_limit(d.MatchContext, kMatchLimit);
        pcre2_set_depth_limit(d.MatchContext, 10'000);
    }
}

TComplexExpression::~TComplexExpression()
{
    pcre2_match_context_free(m_impl->MatchContext);
}

bool TComplexExpression::Valid() const
{
    return m_impl->Root >= 0;
}

QString TComplexExpression::Error() const
{
    return Valid() ? QString() : m_impl->Error;
}

qsizetype TComplexExpression::ErrorPosition() const
{
    return Valid() ? -1 : m_impl->ErrorPosition;
}

// The phrase's pattern in this file's form, or nothing when the form cannot
// hold one of its words.
const TCompiled* TComplexExpression::TImpl::Compile(const TNode& phrase, const TRun& run) const
{
    std::string pattern = kBefore;
    for (size_t w = 0; w < phrase.Words.size(); ++w) {
        if (w > 0)
            pattern += kNonWordRun;
        const TWord& word = phrase.Words[w];
        for (size_t p = 0; p < word.size(); ++p) {
            const TPiece& piece = word[p];
            if (piece.Kind == TPiece::AnyOne) {
                pattern += kWordClass;
            } else if (piece.Kind == TPiece::AnyRun) {
                pattern += kWordClass;
                // A run that ends the word has nothing to give back.
                pattern += p + 1 == word.size() ? "*+" : "*";
            } else {
                const std::optional<QByteArray> bytes = run.Encode(piece.Literal);
                if (!bytes || bytes->isEmpty())
                    return nullptr;
                for (char b : *bytes)
                    AppendFoldedByte(pattern, uint8_t(b), run.Fold);
            }
        }
    }
    pattern += kAfter;

    std::lock_guard lock(CacheLock);
    auto found = Cache.find(pattern);
    if (found != Cache.end())
        return found->second.get();
    auto compiled = std::make_unique<TCompiled>();
    int error = 0;
    PCRE2_SIZE offset = 0;
    compiled->Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                   0, &error, &offset, nullptr);
    if (compiled->Code)
        // Without JIT (not built for this machine) the interpreter does the
        // same work, only slower.
        pcre2_jit_compile(compiled->Code, PCRE2_JIT_COMPLETE);
    const TCompiled* result = compiled->Code ? compiled.get() : nullptr;
    Cache.emplace(std::move(pattern), std::move(compiled));
    return result;
}

// The phrase's occurrences, ascending; with out null only whether there is
// one. Each call matches within a slice of the buffer, so the cancel flag is
// seen often however far the next match is. A match of k words starting later
// also ends later, so a match within the slice is the true leftmost one; one
// that touches the slice's end (where the end-of-word check saw no following
// byte) or runs past it is looked for again from the last k words of the
// slice, in a slice that doubles when that is no progress.
bool TComplexExpression::TImpl::Scan(const TNode& phrase, std::vector<int64_t>* out, const TRun& run) const
{
    const TCompiled* compiled = Compile(phrase, run);
    if (!compiled)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(run.Buffer.data());
    const size_t size = size_t(run.Buffer.size());
    bool found = false;
    size_t pos = 0;
    size_t end = std::min(size, kSlice);
    while (pos < size) {
        if (run.Cancelled())
            return false;
        const int rc = pcre2_match(compiled->Code, bytes, end, pos, 0, run.Data, MatchContext);
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(run.Data);
        if (rc >= 0 && (vector[1] < end || end == size)) {
            found = true;
            if (!out)
                return true;
            out->push_back(int64_t(vector[0]));
            pos = vector[0] + 1;
            if (pos >= end)
                end = std::min(size, pos + kSlice);
            continue;
        }
        if (rc < 0 && rc != PCRE2_ERROR_NOMATCH)
            break; // a limit was reached: keep what was found
        if (end == size)
            break;
        const size_t from = CutOffStart(bytes, pos, end, phrase.Words.size());
        if (from > pos) {
            pos = from;
            end = std::min(size, pos + kSlice);
        } else {
            end = std::min(size, pos + std::max(kSlice, 2 * (end - pos)));
        }
    }
    return found;
}

// The occurrences of either side that have one of the other side within
// kNearWords words. Distances count words: the word index of an occurrence
// is the number of words starting before it.
bool TComplexExpression::TImpl::Near(int left, int right, std::vector<int64_t>* out, const TRun& run) const
{
    std::vector<int64_t> a, b;
    if (!Eval(left, &a, run) || !Eval(right, &b, run))
        return false;
    for (auto* list : {&a, &b}) {
        if (!std::is_sorted(list->begin(), list->end()))
            std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }

    // Word indexes in one sweep over the buffer up to the last occurrence.
    const auto* bytes = reinterpret_cast<const uint8_t*>(run.Buffer.data());
    std::vector<int64_t> ia(a.size()), ib(b.size());
    int64_t words = 0;
    int64_t i = 0;
    bool inWord = false;
    for (size_t ka = 0, kb = 0; ka < a.size() || kb < b.size();) {
        const int64_t target = std::min(ka < a.size() ? a[ka] : INT64_MAX, kb < b.size() ? b[kb] : INT64_MAX);
        for (; i < target; ++i) {
            if ((i & 0xFFFFF) == 0 && run.Cancelled())
                return false;
            const bool word = IsWordByte(bytes[i]);
            words += word && !inWord;
            inWord = word;
        }
        if (ka < a.size() && a[ka] == target)
            ia[ka++] = words;
        if (kb < b.size() && b[kb] == target)
            ib[kb++] = words;
    }

    // Appends the occurrences of one side that have one of the other side,
    // other than themselves, within reach; both sides ascend, so the window
    // of reachable partners only moves forward.
    const auto partnered = [](const std::vector<int64_t>& pos, const std::vector<int64_t>& index,
                              const std::vector<int64_t>& otherPos, const std::vector<int64_t>& otherIndex,
                              std::vector<int64_t>* found) {
        bool any = false;
        size_t lo = 0, hi = 0;
        for (size_t k = 0; k < pos.size(); ++k) {
            while (lo < otherIndex.size() && otherIndex[lo] < index[k] - kNearWords)
                ++lo;
            hi = std::max(hi, lo);
            while (hi < otherIndex.size() && otherIndex[hi] <= index[k] + kNearWords)
                ++hi;
            if (hi - lo >= 2 || (hi - lo == 1 && otherPos[lo] != pos[k])) {
                any = true;
                if (!found)
                    return true;
                found->push_back(pos[k]);
            }
        }
        return any;
    };
    const size_t mark = out ? out->size() : 0;
    if (!partnered(a, ia, b, ib, out))
        return false;
    if (!out)
        return true;
    const size_t middle = out->size();
    partnered(b, ib, a, ia, out);
    MergeTail(out, mark, middle);
    return true;
}

// Whether the node is true over the buffer, appending its positions to out
// when given. A node that is false appends nothing.
bool TComplexExpression::TImpl::Eval(int node, std::vector<int64_t>* out, const TRun& run) const
{
    const TNode& n = Nodes[size_t(node)];
    switch (n.Kind) {
    case TNode::Phrase:
        return Scan(n, out, run);
    case TNode::Not:
        return !Eval(n.Left, nullptr, run) && !run.Cancelled();
    case TNode::And: {
        const size_t mark = out ? out->size() : 0;
        if (!Eval(n.Left, out, run))
            return false;
        const size_t middle = out ? out->size() : 0;
        if (!Eval(n.Right, out, run)) {
            if (out)
                out->resize(mark);
            return false;
        }
        MergeTail(out, mark, middle);
        return true;
    }
    case TNode::Or: {
        if (!out)
            return Eval(n.Left, nullptr, run) || Eval(n.Right, nullptr, run);
        const size_t mark = out->size();
        const bool left = Eval(n.Left, out, run);
        const size_t middle = out->size();
        const bool right = Eval(n.Right, out, run);
        MergeTail(out, mark, middle);
        return left || right;
    }
    case TNode::Near:
        return Near(n.Left, n.Right, out, run);
    }
    return false;
}

std::vector<int64_t> TComplexExpression::Match(QByteArrayView buffer, const TEncoder& encode,
                                               const TFoldTable& fold, const std::atomic<bool>* cancel) const
{
    const TImpl& d = *m_impl;
    if (d.Root < 0 || !encode)
        return {};
    // One match data per call: reused by every match of the call, and never
    // shared between threads that search different files at once.
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    if (!data)
        return {};
    const TImpl::TRun run{buffer, encode, fold, cancel, data};
    std::vector<int64_t> positions;
    const bool matched = d.Eval(d.Root, &positions, run);
    pcre2_match_data_free(data);
    if (!matched || run.Cancelled())
        return {};
    if (!std::is_sorted(positions.begin(), positions.end()))
        std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}
