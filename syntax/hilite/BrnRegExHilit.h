#pragma once
// The highlighter of a document class whose syntax definition has
// RegularExpressions on: every keyword and every start and stop key is a
// regular expression (PCRE2). TBrnRegExHilit for the Unicode editor,
// TBrnRegExHilitAnsi for the ANSI editor; each editor owns one, with
// RegExStartStop on, and the highlighting manager fills and chains it in place
// of the keyword or markup highlighter.
//
// An expression that does not compile or runs into the engine's limits (a
// pattern that backtracks without end) fails the scan once: the highlighter
// turns itself off (Disabled), the editor shows the class without
// highlighting, and the message about it is shown once, after the painting
// that met it. Applying the class again clears Disabled.

#include "editor/EditorParts.h"
#include "platform/memo/PlusNumberHighlighter.h"
#include "platform/memo/PlusRegExHighlighter.h"
#include "core/syntaxdoc/IXMLSyntax.h"

#include <QString>

#include <functional>
#include <memory>

class TBrnRegExHilit : public TRegExHighlighterU, public IBrnMainHilit
{
public:
    TBrnRegExHilit();
    ~TBrnRegExHilit() override;

    // Appends the class document's expressions for highlight level 1-3 and
    // sets up NumHilit (whatever the document's NumberHighlighting says). The
    // sub-syntax document is not used: a class of expressions has none. A
    // value that cannot be read ends the loading silently.
    void LoadFromSyntaxDoc(const QString& docClass, const TXMLSyntaxDoc& doc, int level, const TXMLSyntaxDoc* sub);

    int HighlightLevel = 0;
    // Set after a scan failed: the highlighter scans nothing until cleared.
    bool Disabled = false;
    QString DocClass;
    TNumberHighlighterU& NumHilit() const { return *m_numHilit; }
    bool Ansi() const { return m_ansi; }

    // The text of the message a failed scan shows.
    static QString ErrorText(const QString& error);
    static QString ErrorCaption(bool ansi);
    // Shows the message (queued by the scan; the program's message box unless set).
    std::function<void(const QString& text, const QString& caption)> ShowError;

    // IBrnMainHilit.
    void Clear() override;
    void RemoveSubHighlighter() override { SetSubHighlighter(nullptr); }
    void SetDelimiters(const TPlusCharSet& delimiters) override;

    int ContextCount() const override { return TRegExHighlighterU::ContextCount() + 1; }
    void ScanRange(TPlusScanContext& context, qsizetype from, qsizetype to) override;

protected:
    explicit TBrnRegExHilit(bool ansi);

private:
    void Fail(const QString& error);

    std::unique_ptr<TNumberHighlighterU> m_numHilit;
    const bool m_ansi;
    // Lets a queued message know whether the highlighter still exists.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class TBrnRegExHilitAnsi : public TBrnRegExHilit
{
public:
    TBrnRegExHilitAnsi() : TBrnRegExHilit(true) {}
};
