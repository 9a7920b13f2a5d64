#pragma once
// The HTML/XML highlighter of the document classes "HTML" and "XML":
// TBrn_HTMLHilit for the Unicode editor, TBrn_HTMLHilitAnsi for the ANSI
// editor. It answers the framework's two questions (where does the next block
// start, where does the current one end) with markup: tags with their names,
// attributes and values, comments, character entities, script content and
// server-side blocks ("<?" ... "?>", "<%" ... "%>"). Besides the markup it takes
// the class's keywords, start-stop blocks, embedded region and numbers like
// the keyword highlighter (BrnHilit.h), with the sub-syntax document's entries
// in scope 13.
//
// Run kinds (the editor compares them):
//   1 the rest of a tag whose element has attributes   7 ">" and the brackets of "</SCRIPT>"
//   2 script content                                   8 an attribute name
//   3 a comment                                        9 an attribute value
//   4 just after "<"                                  10 a character entity
//   5 a tag name (or its keyword's context number)    11 a "<?" block
//   6 the rest of another tag                         12 a "<%" block
//
// Contexts: a + the element's table position for tags, a + n (comment),
// a + n + 1 (unknown tag), a + n + 2 ("<%"), a + n + 3 (entity), a + n + 4
// ("<?"); the framework's entries count from a + n + 5 (a is the
// highlighter's offset in the chain, n the number of elements).

#include "editor/EditorParts.h"
#include "platform/memo/PlusExtHighlighter.h"
#include "platform/memo/PlusNumberHighlighter.h"
#include "core/syntaxdoc/IXMLSyntax.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

struct HtmlElementRecord {
    QString Element; // in upper case, as tag names are compared
    bool Attributes = false; // its tags have attributes
    bool Complement = false; // it has a closing tag
};

// The styles, by their position in the definition's HTML_Coloring.
enum THtmlStyle : int {
    hsDefaultText,
    hsHtmlKeyword,
    hsHtmlTag,
    hsHtmlComment,
    hsHtmlAttribute,
    hsHtmlAttributeValue,
    hsPerlScript,
    hsScriptTag,
    hsScriptContent,
    hsUnknownTag,
    hsBracket,
    hsSpecialChars,
    kHtmlStyleCount
};

class TBrn_HTMLHilit : public TCustomExtHighlighterU, public IBrnHTMLHilit
{
public:
    TBrn_HTMLHilit();
    ~TBrn_HTMLHilit() override;

    // Fills the element table, the twelve styles, the keywords, blocks and
    // numbers, and turns XMLSyntax on. A value that cannot be read (fewer than
    // twelve colour items, for one) throws ESyntaxValue to the caller; what
    // was added until then stays.
    void LoadFromSyntaxDoc(const QString& docClass, const TXMLSyntaxDoc& doc, int level, const TXMLSyntaxDoc* sub);

    const THighlightInfo& Style(THtmlStyle style) const { return m_styles[size_t(style)]; }
    void SetStyle(THtmlStyle style, const THighlightInfo& info);

    // Off: tag names are looked up in the element table (and the keywords),
    // closing tags are told apart and the first element is the script
    // element. On: every tag counts as the table's second element.
    bool XMLSyntax() const { return m_xmlSyntax; }
    void SetXMLSyntax(bool on);
    const std::vector<HtmlElementRecord>& HtmlElements() const { return m_elements; }
    void SetHtmlElements(std::vector<HtmlElementRecord> elements);

    bool NumbersOn = false;
    int HighlightLevel = 0;
    int HookKeywordIndex = 0;
    QString DocClass;
    TNumberHighlighterU& NumHilit() const { return *m_numHilit; }
    bool Ansi() const { return m_ansi; }

    // IBrnHTMLHilit.
    void Clear() override;
    void RemoveSubHighlighter() override { SetSubHighlighter(nullptr); }

    int ContextCount() const override;
    void ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to) override;
    bool FindBlockStart(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match) override;
    bool FindBlockEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match) override;
    void OpenBlock(TPlusScanContext& context, TPlusBlockMatch& match) override;
    void CloseBlock(TPlusScanContext& context, TPlusBlockMatch& match) override;

protected:
    explicit TBrn_HTMLHilit(bool ansi);

private:
    enum TAction : int;
    struct TFound;

    int Count() const { return int(m_elements.size()); }
    // The contexts, relative to the highlighter's offset.
    int CommentContext() const { return Count(); }
    int UnknownContext() const { return Count() + 1; }
    int AspContext() const { return Count() + 2; }
    int SpecialContext() const { return Count() + 3; }
    int PhpContext() const { return Count() + 4; }
    int EntriesOffset() const { return Count() + 5; }

    bool FindMarkupStart(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match);
    bool FindMarkupEnd(TPlusScanContext& context, qsizetype from, qsizetype to, TPlusBlockMatch& match);
    void FindTagName(TPlusScanContext& context, qsizetype at, TPlusBlockMatch& match);
    // The element at a table position; the second one stands in for a table too short.
    HtmlElementRecord ElementAt(int position) const;
    // The keyword entry whose text is the tag name, or -1.
    int KeywordOf(QStringView upperName) const;
    // Closes the innermost run and opens another in its place at col.
    void ReplaceTop(TPlusScanContext& context, qsizetype col, const THighlightInfo& info, int kind, int context_,
                    int startMark, int endMark);

    std::array<THighlightInfo, kHtmlStyleCount> m_styles{};
    std::vector<HtmlElementRecord> m_elements;
    bool m_xmlSyntax = false;
    std::unique_ptr<TNumberHighlighterU> m_numHilit;
    const bool m_ansi;
    int m_base = 0; // the offset of the scan running
    // What FindBlockStart found, for OpenBlock.
    std::unique_ptr<TFound> m_found;
};

class TBrn_HTMLHilitAnsi : public TBrn_HTMLHilit
{
public:
    TBrn_HTMLHilitAnsi() : TBrn_HTMLHilit(true) {}
};
