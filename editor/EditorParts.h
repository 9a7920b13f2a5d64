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
    // When the highlighting scans after an edit (the editor preference
    // "UpdateMode": 0 at once, 1 when needed, 2 ahead in idle time).
    virtual void SetUpdateMode(int mode) = 0;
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

    // The numbered bookmarks 0-9.
    // The display line of a bookmark; -1 when it is not set.
    virtual qsizetype BookmarkLine(int index) const = 0;
    // Removes bookmark index when it is set (false), else sets it at the
    // position (true unless the adding event refused it).
    virtual bool ToggleBookmark(qsizetype line, qsizetype position, int index, qsizetype column) = 0;
    // The caret to a set bookmark, scrolled towards the middle; nothing for an unset one.
    virtual void GotoBookmark(int index) = 0;
};

// The items of a ruler that the user drags, numbered as the ruler control
// numbers them.
enum class TBrnRulerItem {
    None,
    LeftMargin,
    RightMargin,
    FirstIndent,
    HangingIndent,
    LeftIndent,
    RightIndent,
    Tab,
};

// How an editor's new ruler is set up: pixel units, hidden, aligned to the
// top of the editor's parent and bound to the editor.
struct TBrnRulerSetup {
    double TopMargin = 96;
    double BottomMargin = 96;
    double DefaultTabWidth = 48;
    bool Flat = true;
    double PageWidth = 5000000000.0; // pixels: wider than any text
    bool ShowHangingIndent = true;
    bool ShowRightIndent = true;
    int Inset = 0; // the gutter's width when the gutter shows
    bool ItemsShowLastPos = true;
    bool ParentBackground = false;
    bool AddTabsByClick = false;
    int TabDeleteCursor = -12;
};

// The ruler above an editor (owned by the application, not by the editor).
// Values are pixels; margins and the right indent count from the page's
// edges as the ruler draws them.
class IBrnRuler
{
public:
    using TItemEvent = std::function<void(TBrnRulerItem item)>;

    virtual ~IBrnRuler() = default;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetInset(int pixels) = 0;
    virtual double LeftMargin() const = 0;
    virtual void SetLeftMargin(double pixels) = 0;
    virtual double RightMargin() const = 0;
    virtual void SetRightMargin(double pixels) = 0;
    virtual double LeftIndent() const = 0;
    virtual void SetLeftIndent(double pixels) = 0;
    virtual double RightIndent() const = 0;
    virtual double PageWidth() const = 0;
    // The one-pixel marker lines beside the editor at the two margins.
    virtual void SetMarkerLinesVisible(bool visible) = 0;
    virtual void UpdateMarkerLines() = 0;
    // Called while an item is dragged (move) and when it is let go (release).
    virtual void SetItemEvents(TItemEvent select, TItemEvent move, TItemEvent release) = 0;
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
    // Makes the folding handler of a new editor, unless CreateHighlighters made one.
    std::function<std::unique_ptr<IBrnCollapseHandler>(TBrnCustomMemo& editor)> CreateCollapseHandler;
    std::function<TProjectRef()> NewPascalProject;
    // Makes the highlighters and the folding handler of a new editor.
    std::function<void(TBrnCustomMemo& editor)> CreateHighlighters;
    std::function<std::unique_ptr<IBrnGutter>(TBrnCustomMemo& editor)> CreateGutter;
    // Makes an editor's ruler, owned by the application, which keeps it
    // until the program ends.
    std::function<IBrnRuler*(TBrnCustomMemo& editor, const TBrnRulerSetup& setup)> CreateRuler;
};

// The program's makers and single instances; empty until the program sets them.
TBrnEditorServices& EditorServices();
