#pragma once
// What an editor owns or talks to that other parts of the program make: its
// highlighters, folding handler, gutter and ruler, the code-completion popup,
// and the Pascal project model that completion reads. The editor sees each of
// them through the few calls it makes. The program registers the makers in
// EditorServices() at start-up; an editor made without them works with none
// of these parts attached (plain text, no gutter, no completion popup).

#include "platform/memo/PlusCharSet.h"
#include "platform/memo/PlusTypes.h"
#include "platform/ui/KeyTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TBrnCustomMemo;
class IpmCollapseHandlerU;

// The editor's highlighting: the engine that runs its highlighter chain and
// gives the memo its styled runs, with what belongs to it per editor.
class IBrnHighlighting
{
public:
    virtual ~IBrnHighlighting() = default;
    // Forgets every run and scans again: the entries or the chain changed.
    virtual void ReHighlightAll() = 0;
};

// The keyword and start-stop highlighter, and the regular-expression one.
class IBrnMainHilit
{
public:
    virtual ~IBrnMainHilit() = default;
    // Empties its keyword, start-stop and expression lists.
    virtual void Clear() = 0;
    virtual void RemoveSubHighlighter() = 0;
    // The word delimiters; its number recogniser takes them as separators too.
    virtual void SetDelimiters(const TPlusCharSet& delimiters) = 0;
};

// The HTML/XML highlighter.
class IBrnHTMLHilit
{
public:
    virtual ~IBrnHTMLHilit() = default;
    virtual void Clear() = 0;
    virtual void RemoveSubHighlighter() = 0;
};

// The link styles of the URL highlighter (and, in the ANSI editor, the
// image-link highlighter's EmotIcon style).
enum TBrnLinkStyle {
    lsFileURL,
    lsWebURL,
    lsEmailURL,
    lsOtherURL,
    lsEmotIcon,
};

class IBrnLinkHilit
{
public:
    virtual ~IBrnLinkHilit() = default;
    virtual void SetLinkColors(TBrnLinkStyle style, TPlusColor foreground, TPlusColor background) = 0;
    // Bold $01, italic $02, underline $04, alternative font $20.
    virtual void SetLinkFontStyle(TBrnLinkStyle style, std::uint8_t fontStyle) = 0;
};

// The code-folding handler: the memo's fold bar and its settings.
class IBrnCollapseHandler
{
public:
    virtual ~IBrnCollapseHandler() = default;
    virtual IpmCollapseHandlerU& Handler() = 0;
    virtual void SetMaxLevel(int level) = 0;
    virtual void SetBarPen(int width, TPlusColor color) = 0;
};

class IBrnGutter
{
public:
    virtual ~IBrnGutter() = default;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual int Width() const = 0;
    virtual void SetWidth(int pixels) = 0;
    virtual void SetColors(TPlusColor background, TPlusColor text) = 0;
    virtual void Repaint() = 0;
};

// The ruler above an editor (owned by the application, not by the editor).
class IBrnRuler
{
public:
    virtual ~IBrnRuler() = default;
    virtual bool Visible() const = 0;
    virtual void SetInset(int pixels) = 0;
};

// What the editor hands the code-completion popup when it opens it.
struct TCCShowRequest
{
    QString DocClass;
    QString CCFile; // the class's completion file
    bool ShowAll = false;
    TBrnCustomMemo* Editor = nullptr;
    int MemoKind = 1; // 1 Unicode, 2 ANSI
    qsizetype CaretOffset = 0;
    QStringList Items; // the editor's own items (a Pascal document's parse)
};

// The one code-completion popup of the program.
class ICodeCompletionPopup
{
public:
    virtual ~ICodeCompletionPopup() = default;
    virtual void ShowCodeCompletion(const TCCShowRequest& request) = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() const = 0;
    // The editor it is bound to, or nullptr.
    virtual TBrnCustomMemo* Editor() const = 0;
    virtual void Bind(TBrnCustomMemo* editor) = 0;
    virtual bool JustShown() const = 0;
    virtual bool HasFocus() const = 0;
    // The popup's own close request, sent when the focus left both it and its editor.
    virtual void RequestClose() = 0;
    virtual void ScrollList(int lines) = 0;
    virtual void KeyDown(TBrnCustomMemo* editor, std::uint16_t& key, TShiftState shift) = 0;
    virtual void KeyUp(TBrnCustomMemo* editor, std::uint16_t& key, TShiftState shift) = 0;
    // Called when the popup shows and hides itself.
    virtual void SetVisibilityHandlers(std::function<void()> shown, std::function<void()> hidden) = 0;
};

// What completion needs of a Pascal project: the parse of a source and the
// names and members it found.
class IPascalProject
{
public:
    virtual ~IPascalProject() = default;
    // Parses the text (fileName may be empty); waits for the parser.
    virtual void ParsePascalSource(const QString& fileName, const QString& source) = 0;
    // The comma list of the parsed names; throws when the parser cannot answer.
    virtual QString GetNames() = 0;
    virtual QString GetMembers(const QString& name, const QString& filter) = 0;
};

// An editor and the project collection may hold the same project; the last
// holder frees it.
using TProjectRef = std::shared_ptr<IPascalProject>;

struct TBrnEditorServices
{
    ICodeCompletionPopup* CCPopup = nullptr;
    std::function<TProjectRef()> NewPascalProject;
    // Makes the highlighters and the folding handler of a new editor.
    std::function<void(TBrnCustomMemo& editor)> CreateHighlighters;
    std::function<std::unique_ptr<IBrnGutter>(TBrnCustomMemo& editor)> CreateGutter;
};

// The program's makers and single instances; empty until the program sets them.
TBrnEditorServices& EditorServices();
