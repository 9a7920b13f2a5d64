#include "tools/search/ComplexExpression.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// A bound on nesting, so that a template of thousands of "(" or "NOT" is
// refused instead of exhausting the stack of the recursive parser.
constexpr int kMaxDepth = 200;

// The text a phrase may hold back at a window's end before it gives up:
// only a pathological wildcard word comes near it.
constexpr qsizetype kMaxHeldBack = qsizetype(16) << 20;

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

// Where a match that the window [from, end) cuts off could start: at one of
// the last `words` word starts before the window's end, since a phrase's
// match is exactly that many whole words. Never before from.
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

    struct TRun;
    struct TEngine;
    const TCompiled* Compile(const TNode& phrase, const TRun& run) const;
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

struct TComplexExpression::TImpl::TRun
{
    const TEncoder& Encode;
    const TFoldTable& Fold;
    const std::atomic<bool>* Cancel;
    pcre2_match_data* Data;
    bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }
};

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


namespace {

// An occurrence: its place in the text, in the file, and its word index (the
// words that start before it).
struct TOcc
{
    int64_t Pos;
    int64_t Out;
    int64_t Word;
};

// How far a node's contributions are known: every one before Pos (whose
// word index is Word) has been handed on or is waiting in Items.
struct TFront
{
    int64_t Pos;
    int64_t Word;
};
constexpr TFront kAllKnown{INT64_MAX, INT64_MAX};

// Occurrences in order, taken from the front: a vector and where its front
// lies, which costs nothing until it is used (a node may see none).
class TOccQueue
{
public:
    bool empty() const { return m_head == m_items.size(); }
    size_t size() const { return m_items.size() - m_head; }
    const TOcc& front() const { return m_items[m_head]; }
    const TOcc& back() const { return m_items.back(); }
    const TOcc& operator[](size_t i) const { return m_items[m_head + i]; }
    auto begin() const { return m_items.begin() + std::ptrdiff_t(m_head); }
    auto end() const { return m_items.end(); }
    void push_back(const TOcc& occ) { m_items.push_back(occ); }
    void pop_front()
    {
        if (++m_head == m_items.size())
            clear();
        else if (m_head >= 4096 && 2 * m_head >= m_items.size()) {
            m_items.erase(m_items.begin(), m_items.begin() + std::ptrdiff_t(m_head));
            m_head = 0;
        }
    }
    void clear()
    {
        m_items.clear();
        m_head = 0;
    }

private:
    std::vector<TOcc> m_items;
    size_t m_head = 0;
};

TFront Earlier(TFront a, TFront b)
{
    return a.Pos <= b.Pos ? a : b;
}

// What a node hands its parent as the windows go.
struct TFlow
{
    TOccQueue Items; // ascending, unique
    TFront Front{0, 0};
    bool Any = false; // it has contributed something: a phrase occurs, a NEAR holds
    // A phrase's scan: where it goes on, and whether it has ended.
    int64_t ScanFrom = 0;
    bool Ended = false;
    const TCompiled* Code = nullptr;
    // A NEAR's two sides: every known occurrence still of use, those
    // before LDecided (RDecided) decided; decided ones with a partner wait
    // in LOut (ROut) for their turn.
    TOccQueue L, R, LOut, ROut;
    size_t LDecided = 0, RDecided = 0;
};

// Moves the items of a and b before front into out, in order, once each.
void MergeBefore(TOccQueue& a, TOccQueue& b, int64_t front, TOccQueue& out)
{
    while (true) {
        const bool takeA = !a.empty() && a.front().Pos < front;
        const bool takeB = !b.empty() && b.front().Pos < front;
        if (!takeA && !takeB)
            return;
        TOccQueue& from = takeA && (!takeB || a.front().Pos <= b.front().Pos) ? a : b;
        if (out.empty() || out.back().Pos != from.front().Pos)
            out.push_back(from.front());
        from.pop_front();
    }
}

// Whether an occurrence has one of the other side, other than itself,
// within kNearWords words; other ascends by word.
bool HasPartner(const TOcc& x, const TOccQueue& other)
{
    auto it = std::lower_bound(other.begin(), other.end(), x.Word - kNearWords,
                               [](const TOcc& o, int64_t word) { return o.Word < word; });
    for (; it != other.end() && it->Word <= x.Word + kNearWords; ++it)
        if (it->Pos != x.Pos)
            return true;
    return false;
}

} // namespace

// Reads a file's text window by window for an expression. A pass carries
// every active node's contributions up as far as they are known: a phrase's
// occurrences up to where a match could still be cut by the window's end; an
// AND's or OR's up to the earlier of its sides'; a NEAR's once the other
// side is known kNearWords words on. ANDs are gated by their truth over the
// whole text, which passes before the last one learn (most end early, once
// every phrase they look for has occurred); the last pass hands out the
// root's contributions, which are the hits.
struct TComplexExpression::TImpl::TEngine
{
    static constexpr qsizetype kKeptStorage = qsizetype(4) << 20;

    const TImpl& D;
    const TRun& Run;
    ISource& Source;
    qsizetype Window;

    std::vector<int> Parent;
    std::vector<int8_t> Truth; // -1 not known yet
    bool Near = false; // word indexes are needed
    bool Hitting = false; // the pass hands out hits
    std::vector<char> Active;
    std::vector<TFlow> Flow;
    bool Read = false; // the source has been read from

    std::unique_ptr<uint8_t[]> Storage; // the text from Base on, Capacity bytes
    qsizetype Capacity = 0;
    const uint8_t* Whole = nullptr; // a text in memory, read where it lies
    qsizetype WholeSize = 0;
    const uint8_t* Data() const { return Whole ? Whole + Base : Storage.get(); }
    int64_t Base = 0;
    qsizetype Have = 0;
    bool Eof = false;
    // Word starts before CountedAt, and whether the byte before it is a word's.
    int64_t CountedAt = 0;
    int64_t WordsAt = 0;
    bool InWord = false;

    // The window's storage stays with the thread from one file to the
    // next, so that a tree of small files costs no allocation each.
    static thread_local std::unique_ptr<uint8_t[]> t_storage;
    static thread_local qsizetype t_capacity;

    ~TEngine()
    {
        if (Capacity <= kKeptStorage) {
            t_storage = std::move(Storage);
            t_capacity = Capacity;
        }
    }

    TEngine(const TImpl& d, const TRun& run, ISource& source, qsizetype window)
        : D(d), Run(run), Source(source), Window(std::max<qsizetype>(window, 1)),
          Parent(d.Nodes.size(), -1), Truth(d.Nodes.size(), -1)
    {
        Storage = std::move(t_storage);
        Capacity = Storage ? t_capacity : 0;
        for (size_t n = 0; n < d.Nodes.size(); ++n) {
            Near = Near || d.Nodes[n].Kind == TNode::Near;
            for (int child : {d.Nodes[n].Left, d.Nodes[n].Right})
                if (child >= 0)
                    Parent[size_t(child)] = int(n);
        }
    }

    const TNode& Node(int n) const { return D.Nodes[size_t(n)]; }

    // Whether the node's parent takes its occurrences when pulled this pass:
    // an active OR or NEAR, or an active AND known true. A NOT only asks
    // whether there are any, and an AND not known true passes nothing on.
    bool TakenFrom(int n) const
    {
        const int parent = Parent[size_t(n)];
        if (parent < 0 || !Active[size_t(parent)])
            return false;
        const TNode& node = Node(parent);
        return node.Kind == TNode::Or || node.Kind == TNode::Near ||
               (node.Kind == TNode::And && Truth[size_t(parent)] == 1);
    }

    // Marks what a node's contributions need: nothing below a NOT, and
    // nothing below an AND that is false.
    void MarkContributing(int n)
    {
        const TNode& node = Node(n);
        Active[size_t(n)] = 1;
        if (node.Kind == TNode::Not || (node.Kind == TNode::And && Truth[size_t(n)] == 0))
            return;
        for (int child : {node.Left, node.Right})
            if (child >= 0)
                MarkContributing(child);
    }

    // Whether the ANDs that gate the node's contributions are all known.
    bool Computable(int n) const
    {
        const TNode& node = Node(n);
        if (node.Kind == TNode::Not || node.Kind == TNode::Phrase)
            return true;
        if (node.Kind == TNode::And && Truth[size_t(n)] < 0)
            return false;
        if (node.Kind == TNode::And && Truth[size_t(n)] == 0)
            return true;
        return Computable(node.Left) && Computable(node.Right);
    }

    // A node's truth from its children's, where they are known.
    int8_t Derive(int n)
    {
        const TNode& node = Node(n);
        if (node.Kind == TNode::Phrase)
            return Truth[size_t(n)];
        // What lies below a NEAR is derived too: its ANDs gate it.
        const int8_t a = Derive(node.Left);
        const int8_t b = node.Right >= 0 ? Derive(node.Right) : 0;
        if (Truth[size_t(n)] >= 0 || node.Kind == TNode::Near)
            return Truth[size_t(n)];
        int8_t t = -1;
        switch (node.Kind) {
        case TNode::Not:
            t = a < 0 ? -1 : int8_t(!a);
            break;
        case TNode::And:
            t = a == 0 || b == 0 ? 0 : a == 1 && b == 1 ? 1 : -1;
            break;
        case TNode::Or:
            t = a == 1 || b == 1 ? 1 : a == 0 && b == 0 ? 0 : -1;
            break;
        default:
            break;
        }
        return Truth[size_t(n)] = t;
    }

    bool AllAndsKnown() const
    {
        for (size_t n = 0; n < D.Nodes.size(); ++n)
            if (D.Nodes[n].Kind == TNode::And && Truth[n] < 0)
                return false;
        return true;
    }

    // Passes that learn truths until every AND is known; false when the
    // text could not be read or the search was cancelled.
    bool Decide()
    {
        while (!AllAndsKnown()) {
            Active.assign(D.Nodes.size(), 0);
            std::vector<int> targets;
            for (size_t n = 0; n < D.Nodes.size(); ++n) {
                const TNode& node = D.Nodes[n];
                if (Truth[n] >= 0)
                    continue;
                if (node.Kind == TNode::Phrase) {
                    Active[n] = 1;
                    targets.push_back(int(n));
                } else if (node.Kind == TNode::Near && Computable(int(n))) {
                    MarkContributing(int(n));
                    targets.push_back(int(n));
                }
            }
            if (targets.empty())
                return true; // nothing left to learn: the unknown gates nothing that counts
            if (!Pass(targets, {}))
                return false;
            for (int n : targets)
                Truth[size_t(n)] = Flow[size_t(n)].Any ? 1 : 0;
            Derive(D.Root);
        }
        return true;
    }

    // The last pass: the root's contributions go to hit.
    bool Output(const std::function<void(int64_t)>& hit)
    {
        if (Derive(D.Root) == 0)
            return true;
        Active.assign(D.Nodes.size(), 0);
        MarkContributing(D.Root);
        return Pass({D.Root}, hit);
    }

    // One pass from the text's start: pulls the tops every window, until
    // the end, or until every top has contributed when no hit is wanted.
    bool Pass(const std::vector<int>& tops, const std::function<void(int64_t)>& hit)
    {
        if (Read && !Source.Rewind())
            return false;
        Read = true;
        Hitting = bool(hit);
        Flow.assign(D.Nodes.size(), TFlow{});
        Base = 0;
        Have = 0;
        Eof = false;
        CountedAt = 0;
        WordsAt = 0;
        InWord = false;
        for (size_t n = 0; n < D.Nodes.size(); ++n) {
            if (!Active[n] || D.Nodes[n].Kind != TNode::Phrase)
                continue;
            Flow[n].Code = D.Compile(D.Nodes[n], Run);
            if (!Flow[n].Code) {
                Flow[n].Ended = true;
                Flow[n].Front = kAllKnown;
            }
        }
        while (true) {
            if (Run.Cancelled())
                return false;
            if (!Fill())
                return false;
            if (!ScanWindow())
                return false;
            bool allDone = true;
            for (int top : tops) {
                Pull(top);
                TFlow& flow = Flow[size_t(top)];
                if (hit)
                    for (const TOcc& occ : flow.Items)
                        hit(occ.Out);
                // A top that a NEAR above it also takes from (a phrase the
                // first pass learns, under a NEAR it learns too) keeps its
                // occurrences for that NEAR, pulled later: a parent comes
                // after its children.
                if (!TakenFrom(top))
                    flow.Items.clear();
                allDone = allDone && flow.Any;
            }
            // Phrases nothing above takes from are only looked at.
            for (size_t n = 0; n < D.Nodes.size(); ++n)
                if (Active[n] && !TakenFrom(int(n)))
                    Flow[n].Items.clear();
            bool known = true;
            for (int top : tops)
                known = known && Flow[size_t(top)].Front.Pos == kAllKnown.Pos;
            if (known || (!hit && allDone))
                return true;
        }
    }

    // Drops the text no phrase needs any more, and reads the next window.
    bool Fill()
    {
        if (!Whole && Base == 0 && Have == 0 && !Eof) {
            const QByteArrayView whole = Source.Whole();
            if (!whole.isEmpty()) {
                Whole = reinterpret_cast<const uint8_t*>(whole.data());
                WholeSize = whole.size();
            }
        }
        int64_t keep = CountedAt;
        for (size_t n = 0; n < D.Nodes.size(); ++n)
            if (Active[n] && D.Nodes[n].Kind == TNode::Phrase && !Flow[n].Ended)
                keep = std::min(keep, Flow[n].ScanFrom);
        // The byte before is kept too: a match starts only after a non-word.
        keep = std::clamp<int64_t>(keep - 1, Base, Base + Have);
        const qsizetype drop = qsizetype(keep - Base);
        if (drop > 0) {
            if (!Whole)
                std::memmove(Storage.get(), Storage.get() + drop, size_t(Have - drop));
            Have -= drop;
            Base = keep;
        }
        if (Eof)
            return true;
        if (Whole) {
            // Windows of a text in memory are read where they lie.
            Have = qsizetype(std::min<int64_t>(WholeSize - Base, Have + Window));
            Eof = Base + Have == WholeSize;
            return true;
        }
        // Room for a whole character at least, which a source that makes
        // its text may need.
        if (Capacity < Have + Window + 4) {
            // Grown without filling: a small file costs what it holds.
            Capacity = Have + Window + 4;
            std::unique_ptr<uint8_t[]> grown(new uint8_t[size_t(Capacity)]);
            if (Have > 0)
                std::memcpy(grown.get(), Storage.get(), size_t(Have));
            Storage = std::move(grown);
        }
        qsizetype got = 0;
        while (got < Window) {
            const qsizetype n = Source.Read(Storage.get() + Have + got, std::max<qsizetype>(Window - got, 4));
            if (n < 0)
                return false;
            if (n == 0) {
                Eof = true;
                break;
            }
            got += n;
        }
        Have += got;
        return true;
    }

    // Finds the active phrases' occurrences in the window, with their word
    // indexes and file offsets.
    bool ScanWindow()
    {
        // Each phrase's starts ascend; the last entry of each is its front.
        std::vector<std::pair<int, std::vector<int64_t>>> lists;
        int64_t least = kAllKnown.Pos;
        for (size_t n = 0; n < D.Nodes.size(); ++n) {
            TFlow& flow = Flow[n];
            if (!Active[n] || D.Nodes[n].Kind != TNode::Phrase || flow.Ended)
                continue;
            std::vector<int64_t>& found = lists.emplace_back(int(n), std::vector<int64_t>()).second;
            // A phrase looked at only for whether it occurs is done at its
            // first occurrence.
            const bool whether = !Hitting && !TakenFrom(int(n));
            int64_t pos = flow.ScanFrom;
            int64_t front = kAllKnown.Pos;
            const size_t words = D.Nodes[n].Words.size();
            while (true) {
                if (Run.Cancelled())
                    return false;
                if (pos >= Base + Have) {
                    front = Eof ? kAllKnown.Pos : pos;
                    break;
                }
                const int rc = pcre2_match(flow.Code->Code, Data(), PCRE2_SIZE(Have), PCRE2_SIZE(pos - Base), 0,
                                           Run.Data, D.MatchContext);
                const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(Run.Data);
                // A match that touches the window's end may go on past it
                // (the end-of-word check saw no following byte).
                if (rc >= 0 && (Eof || qsizetype(vector[1]) < Have)) {
                    found.push_back(Base + int64_t(vector[0]));
                    pos = Base + int64_t(vector[0]) + 1;
                    if (whether)
                        break;
                    continue;
                }
                if (rc < 0 && rc != PCRE2_ERROR_NOMATCH)
                    break; // a limit was reached: keep what was found
                if (Eof)
                    break;
                // A match the window's end cuts can start only at one of its
                // last word starts, as many as the phrase has words: from
                // there on the next window looks again.
                front = Base + int64_t(CutOffStart(Data(), size_t(pos - Base), size_t(Have), words));
                // A match held back past all bounds is given up, as a
                // runaway one is: the phrase keeps what it found.
                if (Base + Have - front > kMaxHeldBack)
                    front = kAllKnown.Pos;
                break;
            }
            if (front == kAllKnown.Pos) {
                flow.Ended = true;
                flow.Front = kAllKnown;
            } else {
                flow.ScanFrom = front;
                least = std::min(least, front);
            }
            found.push_back(front);
        }
        // The lists merged as one sweep over the window gives word indexes
        // (which only NEAR needs); file offsets as the source gives them.
        std::vector<size_t> next(lists.size(), 0);
        int64_t at = CountedAt;
        int64_t words = WordsAt;
        bool inWord = InWord;
        const auto advance = [&](int64_t to) {
            if (!Near) {
                at = std::max(at, to);
                return;
            }
            for (; at < to; ++at) {
                const bool word = IsWordByte(Data()[at - Base]);
                words += word && !inWord;
                inWord = word;
            }
        };
        while (true) {
            size_t pick = lists.size();
            for (size_t k = 0; k < lists.size(); ++k)
                if (next[k] < lists[k].second.size() &&
                    (pick == lists.size() || lists[k].second[next[k]] < lists[pick].second[next[pick]]))
                    pick = k;
            if (pick == lists.size())
                break;
            const int64_t pos = lists[pick].second[next[pick]];
            const bool isFront = ++next[pick] == lists[pick].second.size();
            if (pos == kAllKnown.Pos)
                continue;
            advance(pos);
            if (pos == least) {
                CountedAt = at;
                WordsAt = words;
                InWord = inWord;
            }
            TFlow& flow = Flow[size_t(lists[pick].first)];
            if (isFront) {
                flow.Front = {pos, words};
            } else {
                flow.Items.push_back({pos, Source.FileOffset(pos, Data(), Base), words});
                flow.Any = true;
            }
        }
        if (least == kAllKnown.Pos) {
            CountedAt = at;
            WordsAt = words;
            InWord = inWord;
        }
        return true;
    }

    // Carries a node's contributions up from its children's, as far as
    // they are known.
    void Pull(int n)
    {
        const TNode& node = Node(n);
        TFlow& flow = Flow[size_t(n)];
        if (node.Kind == TNode::Phrase)
            return;
        if (node.Kind == TNode::Not || (node.Kind == TNode::And && Truth[size_t(n)] != 1)) {
            flow.Front = kAllKnown;
            return;
        }
        TOccQueue none;
        const auto side = [&](int child) -> std::pair<TOccQueue*, TFront> {
            if (child < 0 || !Active[size_t(child)])
                return {&none, kAllKnown};
            Pull(child);
            return {&Flow[size_t(child)].Items, Flow[size_t(child)].Front};
        };
        auto [left, leftFront] = side(node.Left);
        auto [right, rightFront] = side(node.Right);
        if (node.Kind != TNode::Near) {
            flow.Front = Earlier(leftFront, rightFront);
            MergeBefore(*left, *right, flow.Front.Pos, flow.Items);
            flow.Any = flow.Any || !flow.Items.empty();
            return;
        }
        for (const TOcc& occ : *left)
            flow.L.push_back(occ);
        left->clear();
        for (const TOcc& occ : *right)
            flow.R.push_back(occ);
        right->clear();
        // An occurrence is decided once the other side is known kNearWords
        // words past it.
        const auto decide = [&](TOccQueue& mine, size_t& decided, const TOccQueue& other,
                                TFront otherFront, TOccQueue& out) {
            for (; decided < mine.size() &&
                   (otherFront.Pos == kAllKnown.Pos || mine[decided].Word + kNearWords < otherFront.Word);
                 ++decided)
                if (HasPartner(mine[decided], other)) {
                    out.push_back(mine[decided]);
                    flow.Any = true;
                }
        };
        decide(flow.L, flow.LDecided, flow.R, rightFront, flow.LOut);
        decide(flow.R, flow.RDecided, flow.L, leftFront, flow.ROut);
        TFront front = Earlier(leftFront, rightFront);
        if (flow.LDecided < flow.L.size())
            front = Earlier(front, {flow.L[flow.LDecided].Pos, flow.L[flow.LDecided].Word});
        if (flow.RDecided < flow.R.size())
            front = Earlier(front, {flow.R[flow.RDecided].Pos, flow.R[flow.RDecided].Word});
        flow.Front = front;
        MergeBefore(flow.LOut, flow.ROut, front.Pos, flow.Items);
        // Decided occurrences too far behind to partner any to come go.
        const auto prune = [](TOccQueue& mine, size_t& decided, const TOccQueue& other,
                              size_t otherDecided, TFront otherFront) {
            int64_t need = otherFront.Word;
            if (otherDecided < other.size())
                need = std::min(need, other[otherDecided].Word);
            while (decided > 0 && mine.front().Word < need - kNearWords) {
                mine.pop_front();
                --decided;
            }
        };
        prune(flow.L, flow.LDecided, flow.R, flow.RDecided, rightFront);
        prune(flow.R, flow.RDecided, flow.L, flow.LDecided, leftFront);
    }
};

thread_local std::unique_ptr<uint8_t[]> TComplexExpression::TImpl::TEngine::t_storage;
thread_local qsizetype TComplexExpression::TImpl::TEngine::t_capacity = 0;

bool TComplexExpression::MatchStream(ISource& source, const TEncoder& encode, const TFoldTable& fold,
                                     const std::function<void(int64_t)>& hit, const std::atomic<bool>* cancel,
                                     qsizetype window) const
{
    const TImpl& d = *m_impl;
    if (d.Root < 0 || !encode)
        return true;
    // One match data per call, never shared between threads that search
    // different files at once.
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    if (!data)
        return false;
    const TImpl::TRun run{encode, fold, cancel, data};
    TImpl::TEngine engine(d, run, source, window);
    const bool done = engine.Decide() && engine.Output(hit);
    pcre2_match_data_free(data);
    return done && !run.Cancelled();
}

std::vector<int64_t> TComplexExpression::Match(QByteArrayView buffer, const TEncoder& encode, const TFoldTable& fold,
                                               const std::atomic<bool>* cancel, qsizetype window) const
{
    class TMemory : public ISource
    {
    public:
        explicit TMemory(QByteArrayView bytes) : m_bytes(bytes) {}
        qsizetype Read(uint8_t* into, qsizetype room) override
        {
            const qsizetype n = std::min(room, m_bytes.size() - m_at);
            std::memcpy(into, m_bytes.data() + m_at, size_t(n));
            m_at += n;
            return n;
        }
        bool Rewind() override
        {
            m_at = 0;
            return true;
        }
        QByteArrayView Whole() override { return m_bytes; }

    private:
        QByteArrayView m_bytes;
        qsizetype m_at = 0;
    };
    TMemory memory(buffer);
    std::vector<int64_t> positions;
    if (!MatchStream(memory, encode, fold, [&](int64_t at) { positions.push_back(at); }, cancel,
                     window > 0 ? window : qsizetype(1) << 20))
        return {};
    return positions;
}
