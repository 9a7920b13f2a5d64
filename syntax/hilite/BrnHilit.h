#pragma once
// The keyword and start-stop highlighter of every document class that is
// neither HTML nor XML and does not use regular expressions: TBrnHilit for
// the Unicode editor, TBrnHilitAnsi for the ANSI editor. Each editor owns one;
// the highlighting manager clears it, fills it from the class's syntax
// definition (and the definition of the class it embeds) and chains it.
//
//   hilit.Clear();
//   hilit.LoadFromSyntaxDoc(u"C++"_s, doc, 3, nullptr);
//   engine.SetHighlighter(&hilit);
//
// What goes into the lists, pass by pass (i = 0, 1):
//
//   entries                        context           scope
//   class keywords                 1                 i
//   sub-document keywords          7                 6
//   sub-document start-stop items  ContextID + 5     i + 6
//   the embedded region            6                 i
//   class start-stop items         ContextID         i
//
// and a built-in entry that never matches before every start-stop item, which
// keeps the list indices the hooks below count with. Numbers are highlighted
// by the highlighter's own number highlighter (NumHilit) after its own scan,
// from level 2 on, where the class asks for them.

#include "editor/EditorParts.h"
#include "platform/memo/PlusExtHighlighter.h"
#include "platform/memo/PlusNumberHighlighter.h"
#include "core/syntaxdoc/IXMLSyntax.h"

#include <QString>

#include <memory>

class TBrnHilit : public TCustomExtHighlighterU, public IBrnMainHilit
{
public:
    TBrnHilit();
    ~TBrnHilit() override;

    // Appends the entries of the class document doc (and of the sub-syntax
    // document sub, when given) for highlight level 1-3 and sets up NumHilit;
    // the lists are not emptied first. A value that cannot be read ends the
    // loading silently; what was added until then stays.
    void LoadFromSyntaxDoc(const QString& docClass, const TXMLSyntaxDoc& doc, int level, const TXMLSyntaxDoc* sub);

    bool NumbersOn = false;
    int HighlightLevel = 0;
    QString DocClass;
    // 1 plus the number of class keywords of the last pass.
    int HookKeywordIndex = 0;
    TNumberHighlighterU& NumHilit() const { return *m_numHilit; }
    bool Ansi() const { return m_ansi; }

    // IBrnMainHilit.
    void Clear() override;
    void RemoveSubHighlighter() override { SetSubHighlighter(nullptr); }
    void SetDelimiters(const TPlusCharSet& delimiters) override;

    int ContextCount() const override { return TCustomExtHighlighterU::ContextCount() + 1; }
    void ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to) override;
    bool FindBlockStart(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match) override;
    bool FindBlockEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match) override;
    void OpenBlock(TPlusScanContext& context, TPlusBlockMatch& match) override;

    // The hooks, as LoadFromSyntaxDoc sets them; public for the tests of
    // lists built by hand.
    void KeywordHook(const TPlusNavigator& start, int kIndex, bool& accept) const;
    static void StartHook(const TPlusNavigator& start, int kIndex, bool& accept);
    static void StopHook(const TPlusNavigator& start, int kIndex, bool& accept);

protected:
    explicit TBrnHilit(bool ansi);

private:
    std::unique_ptr<TNumberHighlighterU> m_numHilit;
    const bool m_ansi;
};

class TBrnHilitAnsi : public TBrnHilit
{
public:
    TBrnHilitAnsi() : TBrnHilit(true) {}
};
