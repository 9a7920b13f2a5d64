#pragma once
// The extended highlighter: keywords and start-stop blocks, with a nesting
// stack that carries blocks across paragraphs. The program's keyword,
// regular-expression and markup highlighters derive from it.
//
// Matching rules:
// - An entry is found only inside a run whose kind equals its Scope (0: plain
//   text); its runs take its ContextNum as their kind and the chain offset
//   plus its index as their context (keywords first, then the blocks).
// - An entry of a negative Level never matches but keeps its index, so the
//   indices the hooks see stay those of the lists.
// - Word options: woMatchCase (else both sides in upper case, unit by unit);
//   woWholeWordsOnly (a separator or the paragraph's end on both sides);
//   woFirstParWord, woFirstNonBlank, woStartPar (where in its paragraph it may
//   start). Stop keys use the case and whole-word options of their entry.
// - At one position a block start wins over a keyword; the longer key wins,
//   then the lower index; a hook's refusal lets the next candidate try.
// - A block opens at its start key and ends after its stop key; ssoParStop
//   also ends it at its paragraph's end, ssoDelStop at the next separator
//   (which stays outside). An empty stop key with neither option runs to the
//   end of its paragraph. Entries of the block's kind are found inside it,
//   up to where its stop key starts.
//
// Each paragraph is scanned in turns: find where the innermost block ends
// (FindBlockEnd), find the next block start before that (FindBlockStart),
// match keywords in the text before whichever comes first (MatchKeywords),
// then open (OpenBlock) or close (CloseBlock) a block. The searches only
// look; the two block calls make the runs. Derived highlighters override any
// of them; ScanRange runs the turns and EndParagraph closes what ends with
// the paragraph.

#include "platform/memo/PlusCharBits.h"
#include "platform/memo/PlusCharSet.h"
#include "platform/memo/PlusHighlighter.h"
#include "platform/memo/PlusNavigator.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TCustomExtHighlighterU;
enum class TPlusTextKind;

// What a keyword entry and a start-stop entry share.
struct TPlusEntryLook {
    quint8 WordOptions = 0; // TPlusWordOption
    quint8 Style = 0; // TPlusStyleBit; $20 the alternative font
    int ContextNum = 0; // the kind of its runs
    int Scope = 0; // the kind of run it is found in
    int Level = 0; // negative: never matches
    int Cursor = 0; // cursor number: 0 default, -21 hand point
    TPlusColor Background = pcClNone;
    TPlusColor Foreground = pcClNone;

    THighlightInfo Info() const { return PlusHighlightInfo(Style, Background, Foreground, Cursor); }
    static TPlusEntryLook Make(quint8 wordOptions, quint8 style, int contextNum, int scope, int level, int cursor,
                               TPlusColor background, TPlusColor foreground);
};

struct TPlusKeywordEntry : TPlusEntryLook {
    QString Keyword;
};

struct TPlusStartStopEntry : TPlusEntryLook {
    QString StartKey;
    QString StopKey;
    quint8 Options = 0; // TPlusStartStopOption
};

// An entry list of a highlighter: every change makes it highlight again
// (once per outermost update bracket).
template <class Entry>
class TPlusEntryList
{
public:
    explicit TPlusEntryList(std::function<void()> changed) : m_changed(std::move(changed)) {}

    qsizetype Count() const { return qsizetype(m_entries.size()); }
    const Entry& operator[](qsizetype index) const { return m_entries[size_t(index)]; }
    const std::vector<Entry>& Entries() const { return m_entries; }

    qsizetype Add(const Entry& entry)
    {
        m_entries.push_back(entry);
        Changed();
        return Count() - 1;
    }
    void Insert(qsizetype index, const Entry& entry)
    {
        m_entries.insert(m_entries.begin() + index, entry);
        Changed();
    }
    void Replace(qsizetype index, const Entry& entry)
    {
        m_entries[size_t(index)] = entry;
        Changed();
    }
    void Delete(qsizetype index)
    {
        m_entries.erase(m_entries.begin() + index);
        Changed();
    }
    void Clear()
    {
        m_entries.clear();
        Changed();
    }
    void BeginUpdate() { ++m_updates; }
    void EndUpdate()
    {
        if (m_updates > 0 && --m_updates == 0 && m_pending) {
            m_pending = false;
            m_changed();
        }
    }

private:
    void Changed()
    {
        if (m_updates > 0)
            m_pending = true;
        else
            m_changed();
    }

    std::vector<Entry> m_entries;
    std::function<void()> m_changed;
    int m_updates = 0;
    bool m_pending = false;
};

class TPlusKeywordList : public TPlusEntryList<TPlusKeywordEntry>
{
public:
    using TPlusEntryList::Add;
    using TPlusEntryList::TPlusEntryList;
    // In the order the program's loaders pass them.
    qsizetype Add(const QString& keyword, quint8 wordOptions, quint8 style, int contextNum, int scope, int level,
                  int cursor, TPlusColor background, TPlusColor foreground);
};

class TPlusStartStopList : public TPlusEntryList<TPlusStartStopEntry>
{
public:
    using TPlusEntryList::Add;
    using TPlusEntryList::TPlusEntryList;
    qsizetype Add(const QString& startKey, const QString& stopKey, quint8 wordOptions, quint8 style, int contextNum,
                  int scope, int level, int cursor, TPlusColor background, TPlusColor foreground, quint8 options);
};

// (sender, start, end, KIndex, var Accept): a found keyword, block start or
// block end, with navigators at the start and the end of the found text and
// the entry's index in its list. Accept comes preset to true.
using TPlusHilitHookEvent = std::function<void(TCustomExtHighlighterU* sender, const TPlusNavigator& start,
                                               const TPlusNavigator& end, int kIndex, bool& accept)>;

// A block start or end a search found, handed to OpenBlock or CloseBlock.
struct TPlusBlockMatch {
    qsizetype Start = 0; // where the key starts
    qsizetype End = 0; // after the key: where the scan goes on
    int Entry = -1; // start-stop entry index, or the override's own number
    int Context = 0; // the context of the run to open
    int Tag = 0; // free for overrides, passed from the search to the block call
};

class TCustomExtHighlighterU : public TPlusHighlighter
{
public:
    TCustomExtHighlighterU();
    ~TCustomExtHighlighterU() override;

    TPlusKeywordList& Keywords() { return m_keywords; }
    const TPlusKeywordList& Keywords() const { return m_keywords; }
    TPlusStartStopList& StartStopKeys() { return m_startStops; }
    const TPlusStartStopList& StartStopKeys() const { return m_startStops; }

    // Codes 0-32 and the ASCII punctuation except "_" unless set.
    const TPlusCharSet& Separators() const { return m_separators; }
    void SetSeparators(const TPlusCharSet& separators);

    // Empties both lists.
    virtual void Clear();

    TPlusHilitHookEvent OnKeyword;
    TPlusHilitHookEvent OnStart;
    TPlusHilitHookEvent OnStop;

    int ContextCount() const override { return int(m_keywords.Count() + m_startStops.Count()); }
    bool KeepsState() const override { return true; }
    bool HasFolding() const override;

    void ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to) override;
    void EndParagraph(TPlusScanContext& context) override;

    // The searches: look from column from up to (not including) to in the
    // scanned paragraph, make no runs. A block start must begin and its key
    // end before to; a block end's key must start before to.
    virtual bool FindBlockStart(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match);
    virtual bool FindBlockEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match);
    // Make the runs of what a search found; may move match.End, where the
    // scan goes on.
    virtual void OpenBlock(TPlusScanContext& context, TPlusBlockMatch& match);
    virtual void CloseBlock(TPlusScanContext& context, TPlusBlockMatch& match);
    // Lays keyword runs over [from, to), plain text of the innermost run.
    virtual void MatchKeywords(TPlusScanContext& context, qsizetype from, qsizetype to);

    // Separator test for the memo kind of a scan.
    const TPlusCharBits& SeparatorBits(const TPlusScanContext& context);
    // Whether an entry's position options hold for text [start, end) of the paragraph.
    bool PositionAllowed(const TPlusScanContext& context, qsizetype start, qsizetype end, quint8 wordOptions);

protected:
    // Yields the next stop key (start, end) at or after at and starting before
    // last; start -1 when there is none.
    using TStopSearch = std::function<std::pair<qsizetype, qsizetype>(qsizetype at, qsizetype last)>;
    // Where the innermost run, opened by one of the start-stop entries, ends:
    // at the first stop key next finds that the entry's whole-word option and
    // OnStop accept, or for ssoDelStop at the next separator if that comes first.
    bool FindEntryEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match,
                      const TStopSearch& next);

    void Changed() override;
    // Asks a hook; true when there is none.
    bool Ask(const TPlusHilitHookEvent& hook, TPlusScanContext& context, qsizetype start, qsizetype end, int index);

private:
    struct TCompiled;
    struct TScope;
    struct TCandidate {
        int Entry;
        qsizetype Length;
    };
    const TCompiled& Compiled(const TPlusScanContext& context);
    const TCompiled& Compile(TPlusTextKind kind);
    bool KeyAt(QStringView text, qsizetype at, const QString& key, const QString& upperKey, bool matchCase) const;
    qsizetype FindKey(QStringView text, qsizetype from, qsizetype to, const QString& key, const QString& upperKey,
                      bool matchCase) const;

    TPlusKeywordList m_keywords;
    TPlusStartStopList m_startStops;
    TPlusCharSet m_separators = TPlusCharSet::DefaultDelimiters();
    std::array<std::unique_ptr<TCompiled>, 2> m_compiled; // per memo kind
    std::vector<char16_t> m_scratch; // a word in upper case
    std::vector<TCandidate> m_candidates; // at one position
};

// The ANSI memo's twin: the same class; the memo's kind decides how
// separators are read.
using TCustomExtHighlighter = TCustomExtHighlighterU;
