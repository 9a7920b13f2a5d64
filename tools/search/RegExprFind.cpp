#define PCRE2_CODE_UNIT_WIDTH 16
#include "tools/search/RegExprFind.h"

#include "editor/BrnCustomMemo.h"
#include "platform/memo/PlusDocument.h"
#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusRegExHighlighter.h"

#include <pcre2.h>

#include <algorithm>

namespace {

// The first window read after the start point; it doubles while the pattern
// needs more text.
constexpr qsizetype kFirstWindow = 2048;

QString EngineMessage(int code)
{
    PCRE2_UCHAR buffer[256];
    const int length = pcre2_get_error_message(code, buffer, 256);
    return length > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length) : QString::number(code);
}

uint32_t NewlineOf(QStringView lineBreak)
{
    if (lineBreak == u"\r\n")
        return PCRE2_NEWLINE_CRLF;
    if (lineBreak == u"\r")
        return PCRE2_NEWLINE_CR;
    if (lineBreak == u"\n")
        return PCRE2_NEWLINE_LF;
    // LF CR has no convention of its own; either character ends a line.
    return PCRE2_NEWLINE_ANYCRLF;
}

} // namespace

struct TRegExprFinder::TImpl {
    QString Pattern;
    bool CaseSensitive = false;
    QString LineBreak;
    pcre2_code* Code = nullptr;
    pcre2_match_data* Data = nullptr;
    pcre2_match_context* Context = nullptr;
    pcre2_jit_stack* Stack = nullptr;
    qsizetype LookBehind = 0;
    bool Jit = false;

    ~TImpl()
    {
        pcre2_jit_stack_free(Stack);
        pcre2_match_context_free(Context);
        pcre2_match_data_free(Data);
        pcre2_code_free(Code);
    }

    // One match on subject from start; >0 a match, PCRE2_ERROR_PARTIAL when
    // the window ended inside a possible match, PCRE2_ERROR_NOMATCH.
    int Run(QStringView subject, qsizetype start, uint32_t options) const
    {
        const auto* units = reinterpret_cast<PCRE2_SPTR>(subject.utf16());
        const int rc = Jit ? pcre2_jit_match(Code, units, PCRE2_SIZE(subject.size()), PCRE2_SIZE(start), options, Data,
                                             Context)
                           : pcre2_match(Code, units, PCRE2_SIZE(subject.size()), PCRE2_SIZE(start), options, Data,
                                         Context);
        if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL)
            return rc == 0 ? 1 : rc;
        // A limit (match, depth, heap, JIT stack) or another failure: the
        // pattern cannot be used on this text.
        throw ERegExpr(QStringLiteral("The expression cannot be matched: %1").arg(EngineMessage(rc)).toStdString());
    }

    // The first match in window at or after start, in window offsets.
    // Partial: the window ended where a match could still continue.
    int Match(QStringView window, qsizetype start, bool textBegins, bool textEnds, bool atFrom,
              TRegExprMatch& match) const
    {
        // An empty match where the find starts would be found for ever.
        uint32_t options = atFrom ? PCRE2_NOTEMPTY_ATSTART : 0;
        if (!textBegins)
            options |= PCRE2_NOTBOL;
        if (!textEnds)
            options |= PCRE2_NOTEOL | PCRE2_PARTIAL_HARD;
        const int rc = Run(window, start, options);
        if (rc > 0) {
            const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(Data);
            match.Start = qsizetype(vector[0]);
            match.Length = qsizetype(vector[1] - vector[0]);
        }
        return rc;
    }
};

TRegExprFinder::TRegExprFinder(QStringView pattern, bool caseSensitive, QStringView lineBreak)
    : m_impl(std::make_unique<TImpl>())
{
    TImpl& impl = *m_impl;
    impl.Pattern = pattern.toString();
    impl.CaseSensitive = caseSensitive;
    impl.LineBreak = lineBreak.toString();

    pcre2_compile_context* compile = pcre2_compile_context_create(nullptr);
    pcre2_set_newline(compile, NewlineOf(lineBreak));
    uint32_t options = PCRE2_DOTALL | PCRE2_MULTILINE | PCRE2_UNGREEDY | PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (!caseSensitive)
        options |= PCRE2_CASELESS;
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    impl.Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options,
                              &error, &errorOffset, compile);
    pcre2_compile_context_free(compile);
    if (!impl.Code)
        throw ERegExpr(QStringLiteral("%1 at offset %2").arg(EngineMessage(error)).arg(errorOffset).toStdString());

    uint32_t lookBehind = 0;
    pcre2_pattern_info(impl.Code, PCRE2_INFO_MAXLOOKBEHIND, &lookBehind);
    impl.LookBehind = qsizetype(lookBehind);
    impl.Jit = pcre2_jit_compile(impl.Code, PCRE2_JIT_COMPLETE | PCRE2_JIT_PARTIAL_HARD) == 0;
    impl.Data = pcre2_match_data_create_from_pattern(impl.Code, nullptr);
    impl.Context = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(impl.Context, kPlusRegExLimits.MatchLimit);
    pcre2_set_depth_limit(impl.Context, kPlusRegExLimits.DepthLimit);
    pcre2_set_heap_limit(impl.Context, kPlusRegExLimits.HeapLimitKiB);
    if (impl.Jit) {
        impl.Stack = pcre2_jit_stack_create(PCRE2_SIZE(kPlusRegExLimits.JitStackStart),
                                            PCRE2_SIZE(kPlusRegExLimits.JitStackMax), nullptr);
        if (impl.Stack)
            pcre2_jit_stack_assign(impl.Context, nullptr, impl.Stack);
    }
}

TRegExprFinder::~TRegExprFinder() = default;

bool TRegExprFinder::Matches(QStringView pattern, bool caseSensitive, QStringView lineBreak) const
{
    return m_impl->CaseSensitive == caseSensitive && m_impl->Pattern == pattern && m_impl->LineBreak == lineBreak;
}

std::optional<TRegExprMatch> TRegExprFinder::Find(QStringView text, qsizetype from) const
{
    if (from < 0 || from > text.size())
        return std::nullopt;
    TRegExprMatch match;
    if (m_impl->Match(text, from, true, true, true, match) > 0)
        return match;
    return std::nullopt;
}

std::optional<TRegExprMatch> TRegExprFinder::Find(const TPlusDocument& document, qsizetype from) const
{
    const qsizetype length = document.TextLength();
    if (from < 0 || from > length)
        return std::nullopt;
    // Text before the start point stays readable for look-behinds, \b and
    // "^"; the window is read on whole positions, never inside a line break.
    const qsizetype behind = m_impl->LookBehind + 2;
    const qsizetype begin = document.OffsetOf(document.PositionOf(std::max<qsizetype>(0, from - behind)));
    qsizetype start = from;
    qsizetype size = kFirstWindow;
    while (true) {
        const qsizetype wanted = std::min(length, start + size);
        const TPlusPos endPos = document.PositionOf(wanted);
        qsizetype end = document.OffsetOf(endPos);
        if (end < wanted && wanted == length)
            end = length;
        const qsizetype windowBegin =
            start - begin > behind ? document.OffsetOf(document.PositionOf(start - behind)) : begin;
        const QString window = document.TextRange(document.PositionOf(windowBegin), document.PositionOf(end));
        TRegExprMatch match;
        const bool textEnds = end >= length;
        const int rc = m_impl->Match(window, start - windowBegin, windowBegin == 0, textEnds, start == from, match);
        if (rc > 0) {
            match.Start += windowBegin;
            return match;
        }
        if (textEnds)
            return std::nullopt;
        if (rc == PCRE2_ERROR_PARTIAL) {
            // A match may begin at the partial one: read on from there.
            const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(m_impl->Data);
            start = std::max(start, windowBegin + qsizetype(vector[0]));
        } else {
            // No match begins before the window's end, but one may run across
            // it: start again a little before it.
            start = std::max(start, end - 1);
        }
        size *= 2;
    }
}

bool FindRegExpr(TBrnCustomMemo& memo, const QString& textW, const QString& textA, bool /*forward*/,
                 bool caseSensitive, bool /*wholeWord*/, bool fromStart)
{
    const QString& pattern = memo.MemoKind == mkAnsi ? textA : textW;
    if (pattern.isEmpty())
        return false;
    TCustomPlusMemo& plus = memo.Memo();
    const QString lineBreak = memo.GetLineBreakText();
    // The dialog's next find repeats the last pattern: it is compiled once.
    thread_local std::unique_ptr<TRegExprFinder> cached;
    if (!cached || !cached->Matches(pattern, caseSensitive, lineBreak))
        cached = std::make_unique<TRegExprFinder>(pattern, caseSensitive, lineBreak);
    const qsizetype from = fromStart ? 0 : plus.SelStart();
    const std::optional<TRegExprMatch> match = cached->Find(plus.Document(), from);
    if (!match)
        return false;
    plus.SetSelStart(match->Start + match->Length);
    plus.SetSelLength(-match->Length);
    return true;
}
