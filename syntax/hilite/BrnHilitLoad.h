#pragma once
// What the keyword, markup and regular-expression highlighters share when they
// fill their lists from a syntax definition: the keyword sections, the
// start-stop sections with the built-in entry before their items, the
// embedded region and the number highlighter's settings.
//
// Keywords and keys stay Unicode in both editor kinds: a keyword with a
// character the ANSI code page cannot hold simply never matches in an ANSI
// editor, where narrowing it first would turn it into another word.
//
// Every reader throws ESyntaxValue where a value cannot be read; the callers
// decide whether that ends their loading silently or reaches the manager.

#include "platform/memo/PlusExtHighlighter.h"
#include "platform/memo/PlusNumberHighlighter.h"
#include "platform/memo/PlusNavigator.h"
#include "platform/memo/PlusScanContext.h"
#include "core/syntaxdoc/IXMLSyntax.h"

#include <QChar>

#include <functional>
#include <initializer_list>

// The start key of the built-in entry: a character no text holds in the
// Unicode kind, the last code-page character in the ANSI kind. It never
// matches (its level is -1); it keeps the list indices the hooks rely on.
QChar BrnBuiltInKey(bool ansi);

// The built-in entry before a start-stop item.
void AddBuiltInEntry(TPlusStartStopList& list, bool ansi, int contextNum, int scope);

// Every item of every Keywords section of doc, in document order, as keyword
// entries of that context number and scope; returns how many were added.
int AddKeywordSections(TPlusKeywordList& list, const TXMLSyntaxDoc& doc, int contextNum, int scope);

// The items of one StartStopKeys section as start-stop entries of context
// number ContextID + contextAdd and the scope given. With builtInEach the
// built-in entry goes before every item (also before an item with both keys
// empty, which is then skipped).
void AddStartStopSection(TPlusStartStopList& list, const TXMLStartStopKeys& section, bool ansi, int contextAdd,
                         int scope, bool builtInEach);

// The embedded region of the definition's SubHighlighter.
void AddEmbeddedRegion(TPlusStartStopList& list, const TXMLSubHighlighter& region, int contextNum, int scope);

// The document's NumberHighlighting; true when it cannot be read.
bool ReadNumbersOn(const TXMLSyntaxDoc& doc);

// The number highlighter in the Numbers style of the definition, of context
// number 5, allowed only in the scopes given; its separators become the
// default word delimiters (the editor sets the document's later).
void ConfigureNumbers(TNumberHighlighterU& numbers, const TXMLSyntaxDoc& doc, std::initializer_list<int> scopes);

// Holds a keyword list's update bracket open for a scope, closing it also when
// loading fails.
class TKeywordUpdate
{
public:
    explicit TKeywordUpdate(TPlusKeywordList& list) : m_list(list) { m_list.BeginUpdate(); }
    ~TKeywordUpdate() { m_list.EndUpdate(); }
    TKeywordUpdate(const TKeywordUpdate&) = delete;
    TKeywordUpdate& operator=(const TKeywordUpdate&) = delete;

private:
    TPlusKeywordList& m_list;
};

// The same for a highlighter: its engines highlight again once, at the end.
class THighlighterUpdate
{
public:
    explicit THighlighterUpdate(TPlusHighlighter& highlighter) : m_highlighter(highlighter)
    {
        m_highlighter.BeginUpdate();
    }
    ~THighlighterUpdate() { m_highlighter.EndUpdate(); }
    THighlighterUpdate(const THighlighterUpdate&) = delete;
    THighlighterUpdate& operator=(const THighlighterUpdate&) = delete;

private:
    TPlusHighlighter& m_highlighter;
};

// The numbers that tell the keyword and the markup highlighter's loading
// apart: where the sub-syntax document's entries, the embedded region and the
// numbers go.
struct TBrnLoadPlan {
    int SubKeywordContext;
    int SubKeywordScope;
    int SubScopeAdd; // sub-document blocks get scope pass + this
    int RegionContext;
    std::initializer_list<int> NumberScopes;
};

// What the loading leaves for the highlighter's own fields.
struct TBrnLoadResult {
    int HookKeywordIndex = 0;
    bool NumbersOn = false;
};

// Fills a keyword or markup highlighter from a class document (and its
// sub-syntax document) at a highlight level: two passes of keywords, the
// sub-syntax blocks and the embedded region; then afterKeywords; then the
// number highlighter; then, at level 3, two passes of the class's blocks.
// Nothing is emptied first. A value that cannot be read throws ESyntaxValue;
// what was added until then stays, and result holds what was reached.
void LoadKeywordsAndBlocks(TCustomExtHighlighterU& highlighter, bool ansi, const TXMLSyntaxDoc& doc, int level,
                           const TXMLSyntaxDoc* sub, TNumberHighlighterU& numbers, const TBrnLoadPlan& plan,
                           TBrnLoadResult& result, const std::function<void()>& afterKeywords);

// Runs the number highlighter over a range of the paragraph a head scans,
// its runs numbered from contextOffset.
void ScanNumbers(TNumberHighlighterU& numbers, TPlusScanContext& context, qsizetype from, qsizetype to,
                 int contextOffset);

// The keyword hook of the keyword and markup highlighters: for the entry at
// hookIndex, a keyword counts only where the run it lies in begins.
bool KeywordBeginsRun(const TPlusNavigator& start);
