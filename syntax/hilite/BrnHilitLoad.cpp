/*
 * Appends a syntax definition's keywords and start-stop blocks to a highlighter's lists, and scans
 * numbers over a range for the highlighters that own a number highlighter. LoadKeywordsAndBlocks
 * drives the other readers in a fixed order, and that order decides the index each entry gets,
 * which the callers' hooks compare with constants or with HookKeywordIndex. The readers only
 * append and let a value that cannot be read throw through them; ReadNumbersOn alone turns that
 * into an answer. ScanNumbers and KeywordBeginsRun belong to scanning, after the lists are filled.
 */
#include "syntax/hilite/BrnHilitLoad.h"

#include "core/text/CommaText.h"
#include "platform/codepage/CodePage.h"

#include <algorithm>
#include <memory>
#include <vector>

QChar BrnBuiltInKey(bool ansi)
{
    return ansi ? QChar(TCodePage::System().ToUnicode(0xFF)) : QChar(char16_t(0xF896));
}

void AddBuiltInEntry(TPlusStartStopList& list, bool ansi, int contextNum, int scope)
{
    // The -1 is the level that keeps this entry from matching. The key alone would not do that in
    // the ANSI kind, where a text can hold the character.
    list.Add(QString(BrnBuiltInKey(ansi)), QString(), 0x1F, 0, contextNum, scope, -1, 0, SyntaxNoColor, 0, 0x03);
}

int AddKeywordSections(TPlusKeywordList& list, const TXMLSyntaxDoc& doc, int contextNum, int scope)
{
    int added = 0;
    const TXMLKeywordsList sections = doc.Keywords();
    for (int s = 0; s < sections.Count(); ++s) {
        const TXMLKeywords section = sections.Item(s);
        const TXMLColor color = section.Color();
        const int background = color.BGColor();
        const int foreground = color.FGColor();
        const quint8 style = StyleByte(section.FontStyle());
        const quint8 options = WordOptionsByte(section.WordOptions());
        const QStringList items = FromCommaText(section.Entries());
        // Counts the items read, whatever the list does with each of them; the hook index is
        // derived from this sum.
        added += int(items.size());
        for (const QString& item : items)
            list.Add(item, options, style, contextNum, scope, 0, 0, background, foreground);
    }
    return added;
}

void AddStartStopSection(TPlusStartStopList& list, const TXMLStartStopKeys& section, bool ansi, int contextAdd,
                         int scope, bool builtInEach)
{
    const TXMLColor color = section.Color();
    const int background = color.BGColor();
    const int foreground = color.FGColor();
    const quint8 style = StyleByte(section.FontStyle());
    const quint8 options = WordOptionsByte(section.WordOptions());
    const bool collapsible = section.ssoCollapsible();
    // The offset moves sub-document blocks away from the class's own numbers: ContextID 2 with
    // contextAdd 5 gives context 7.
    const int contextNum = section.ContextID() + contextAdd;
    const TXMLStartStopItems items = section.StartStopItems();
    for (int k = 0; k < items.Count(); ++k) {
        const TXMLStartStopItem item = items.Item(k);
        // This comes before the test for empty keys, so a skipped item still takes one index. In
        // an empty list the items A, (empty), B give built-in, A, built-in, built-in, B, and B
        // stands at index 4.
        if (builtInEach)
            AddBuiltInEntry(list, ansi, contextNum, scope);
        const QString startKey = item.StartKey();
        const QString stopKey = item.StopKey();
        // An item with just one of its keys is still added.
        if (startKey.isEmpty() && stopKey.isEmpty())
            continue;
        list.Add(startKey, stopKey, options, style, contextNum, scope, 0, 0, background, foreground,
                 StartStopOptionsByte(item, collapsible));
    }
}

void AddEmbeddedRegion(TPlusStartStopList& list, const TXMLSubHighlighter& region, int contextNum, int scope)
{
    const TXMLColor color = region.Color();
    // No built-in entry goes before the region and empty keys are not tested, so it takes exactly
    // one index in each pass.
    list.Add(region.StartKey(), region.StopKey(), WordOptionsByte(region.WordOptions()), StyleByte(region.FontStyle()),
             contextNum, scope, 0, 0, color.BGColor(), color.FGColor(), region.ssoCollapsible() ? ssoCollapsible : 0);
}

bool ReadNumbersOn(const TXMLSyntaxDoc& doc)
{
    try {
        return doc.NumberHighlighting();
    } catch (const ESyntaxValue&) {
        return true;
    }
}

void ConfigureNumbers(TNumberHighlighterU& numbers, const TXMLSyntaxDoc& doc, std::initializer_list<int> scopes)
{
    numbers.BeginUpdate();
    // Owns nothing: the deleter only calls EndUpdate, so the bracket also closes when reading the
    // Numbers style throws.
    const std::unique_ptr<TNumberHighlighterU, void (*)(TNumberHighlighterU*)> end(&numbers,
                                                                                  [](TNumberHighlighterU* n) { n->EndUpdate(); });
    numbers.SetSeparators(TPlusCharSet::DefaultDelimiters());
    const TXMLNumbers style = doc.MiscStyling().Numbers();
    numbers.SetInfo(PlusHighlightInfo(StyleByte(style.FontStyle()), style.Color().BGColor(), style.Color().FGColor()));
    numbers.SetContextNum(5);
    // The handler outlives this call, but the array behind an initializer_list need not, so the
    // scopes are copied and then captured by value.
    const std::vector<int> allowed(scopes);
    numbers.OnQueryHilit = [allowed](TPlusHighlighter*, int scope, bool& doHilit) {
        doHilit = std::find(allowed.begin(), allowed.end(), scope) != allowed.end();
    };
}

void LoadKeywordsAndBlocks(TCustomExtHighlighterU& highlighter, bool ansi, const TXMLSyntaxDoc& doc, int level,
                           const TXMLSyntaxDoc* sub, TNumberHighlighterU& numbers, const TBrnLoadPlan& plan,
                           TBrnLoadResult& result, const std::function<void()>& afterKeywords)
{
    TPlusStartStopList& blocks = highlighter.StartStopKeys();
    const bool full = level == 3;
    for (int pass = 0; pass < 2; ++pass) {
        // Starts again at 1 in each pass and leaves out the sub-document's keywords: 10 class
        // keywords give 11 after either pass. Below level 3 it stays 1.
        int counted = 1;
        {
            TKeywordUpdate update(highlighter.Keywords());
            if (full) {
                counted += AddKeywordSections(highlighter.Keywords(), doc, 1, pass);
                if (sub)
                    AddKeywordSections(highlighter.Keywords(), *sub, plan.SubKeywordContext, plan.SubKeywordScope);
            }
        }
        result.HookKeywordIndex = counted;
        if (full && sub) {
            const TXMLStartStopKeysList sections = sub->StartStopKeys();
            // With SubScopeAdd 6 the sub-document's blocks get scope 6 in the first pass and 7 in
            // the second.
            for (int s = 0; s < sections.Count(); ++s)
                AddStartStopSection(blocks, sections.Item(s), ansi, 5, pass + plan.SubScopeAdd, true);
            AddEmbeddedRegion(blocks, doc.SubHighlighter(), plan.RegionContext, pass);
        }
    }
    // A throw in the passes above skips this call, so whatever the caller sets up in it is then
    // not set.
    if (afterKeywords)
        afterKeywords();
    // Stored before the style is read, so a throw in ConfigureNumbers leaves NumbersOn as the
    // document asked.
    result.NumbersOn = ReadNumbersOn(doc);
    if (result.NumbersOn)
        ConfigureNumbers(numbers, doc, plan.NumberScopes);
    if (!full)
        return;
    // The class's blocks follow everything the sub-document added. One sub item makes three
    // entries a pass (built-in, item, region), so in a list that was empty the class's first entry
    // then has index 6 instead of 0.
    const TXMLStartStopKeysList sections = doc.StartStopKeys();
    for (int pass = 0; pass < 2; ++pass)
        for (int s = 0; s < sections.Count(); ++s)
            AddStartStopSection(blocks, sections.Item(s), ansi, 0, pass, true);
}

void ScanNumbers(TNumberHighlighterU& numbers, TPlusScanContext& context, qsizetype from, qsizetype to,
                 int contextOffset)
{
    // The context belongs to the head's scan, so its chain offset is only borrowed: it is put back
    // on both ways out, and the scan position is put back after a normal return.
    const int offset = context.ChainOffset();
    const qsizetype pos = context.ScanPos();
    context.SetChainOffset(contextOffset);
    try {
        numbers.ScanRange(context, from, to);
    } catch (...) {
        context.SetChainOffset(offset);
        throw;
    }
    context.SetChainOffset(offset);
    context.SetScanPos(pos);
}

bool KeywordBeginsRun(const TPlusNavigator& start)
{
    // In a run that starts at column 4, a keyword at column 4 is accepted and one at column 7 is
    // refused.
    return start.Run().Start == start.Col();
}
