#include "syntax/hilite/BrnHilit.h"

#include "syntax/hilite/BrnHilitLoad.h"

#include "platform/memo/PlusScanContext.h"

namespace {

bool BlanksOnly(QStringView text, qsizetype end)
{
    for (qsizetype i = 0; i < end; ++i)
        if (!IsSpaceOrTab(text[i]))
            return false;
    return true;
}

// The block whose end is the first character that is not a digit: the
// start-stop entry at this index of the list.
constexpr int kDigitBlockEntry = 2;
// The block whose start is refused unless only blanks stand before it.
constexpr int kLineStartEntry = 2;
// The block that a backslash at the end of its paragraph keeps open.
constexpr int kContinuedEntry = 0;
// A preprocessor block: its run starts at the paragraph's start when only
// blanks stand before it.
constexpr int kPreprocessorKind = 4;

} // namespace

TBrnHilit::TBrnHilit() : TBrnHilit(false) {}

TBrnHilit::TBrnHilit(bool ansi) : m_numHilit(std::make_unique<TNumberHighlighterU>()), m_ansi(ansi)
{
    OnKeyword = [this](TCustomExtHighlighterU*, const TPlusNavigator& start, const TPlusNavigator&, int kIndex,
                       bool& accept) { KeywordHook(start, kIndex, accept); };
}

TBrnHilit::~TBrnHilit() = default;

void TBrnHilit::LoadFromSyntaxDoc(const QString& docClass, const TXMLSyntaxDoc& doc, int level,
                                  const TXMLSyntaxDoc* sub)
{
    HighlightLevel = level;
    DocClass = docClass;
    THighlighterUpdate update(*this);
    TBrnLoadResult result;
    try {
        LoadKeywordsAndBlocks(*this, m_ansi, doc, level, sub, *m_numHilit, {7, 6, 6, 6, {0, 1, 6}}, result, [this] {
            SetSeparators(TPlusCharSet::DefaultDelimiters());
            OnStop = [](TCustomExtHighlighterU*, const TPlusNavigator& start, const TPlusNavigator&, int kIndex,
                        bool& accept) { StopHook(start, kIndex, accept); };
            OnStart = [](TCustomExtHighlighterU*, const TPlusNavigator& start, const TPlusNavigator&, int kIndex,
                         bool& accept) { StartHook(start, kIndex, accept); };
        });
    } catch (const std::exception&) {
        // A definition that cannot be read all the way keeps what it gave.
    }
    HookKeywordIndex = result.HookKeywordIndex;
    NumbersOn = result.NumbersOn;
}

void TBrnHilit::Clear()
{
    TCustomExtHighlighterU::Clear();
}

void TBrnHilit::SetDelimiters(const TPlusCharSet& delimiters)
{
    SetSeparators(delimiters);
    m_numHilit->SetSeparators(delimiters);
}

void TBrnHilit::KeywordHook(const TPlusNavigator& start, int kIndex, bool& accept) const
{
    if (kIndex == HookKeywordIndex)
        accept = KeywordBeginsRun(start);
}

void TBrnHilit::StartHook(const TPlusNavigator& start, int kIndex, bool& accept)
{
    if (kIndex == kLineStartEntry)
        accept = BlanksOnly(start.ParText(), start.Col());
}

void TBrnHilit::StopHook(const TPlusNavigator& start, int kIndex, bool& accept)
{
    // A backslash at the end of the paragraph continues the block on the next one.
    accept = !(kIndex == kContinuedEntry && start.AtParEnd() && start.Col() != 0 && start.Peek(-1) == u'\\');
}

void TBrnHilit::ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to)
{
    TCustomExtHighlighterU::ScanRange(context, from, to);
    if (HighlightLevel >= 2 && NumbersOn)
        ScanNumbers(*m_numHilit, context, from, to, context.ChainOffset() + TCustomExtHighlighterU::ContextCount());
}

bool TBrnHilit::FindBlockStart(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match)
{
    // A line of a preprocessor directive: the search starts at its "#". Only
    // where the "#" is the first text of the paragraph, so that a block
    // before a "#" further on (a comment holding one) is still found.
    const QStringView text = context.Text();
    if (context.TopKind() == 0 && BlanksOnly(text, from)) {
        qsizetype i = from;
        while (i < to && IsSpaceOrTab(text[i]))
            ++i;
        if (i < to && text[i] == u'#')
            from = i;
    }
    return TCustomExtHighlighterU::FindBlockStart(context, from, to, match);
}

void TBrnHilit::OpenBlock(TPlusScanContext& context, TPlusBlockMatch& match)
{
    TCustomExtHighlighterU::OpenBlock(context, match);
    if (!context.NeedRuns())
        return;
    // The paragraph's first preprocessor run takes in the indent before it.
    std::vector<TPlusRun>& runs = context.MutableRuns();
    for (size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].Kind != kPreprocessorKind)
            continue;
        if (i > 0 && BlanksOnly(context.Text(), runs[i].Start)) {
            runs[i].Start = 0;
            runs.erase(runs.begin(), runs.begin() + qsizetype(i));
        }
        break;
    }
}

bool TBrnHilit::FindBlockEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match)
{
    const TPlusFrame* top = context.Top();
    if (!top || top->Entry != kDigitBlockEntry)
        return TCustomExtHighlighterU::FindBlockEnd(context, from, to, match);
    // The block ends at the first character that is not a decimal digit.
    const QStringView text = context.Text();
    const qsizetype end = std::min(to, text.size());
    for (qsizetype i = from; i < end; ++i) {
        if (text[i] < u'0' || text[i] > u'9') {
            match.Start = match.End = i;
            match.Entry = top->Entry;
            return true;
        }
    }
    return false;
}
