#pragma once

// The document pages: the widget behind each tab of the tab strip. Three
// kinds exist:
//   1 TMemoParentFrm      a Unicode editor and, on demand, a second one below
//                         or beside it (the split view);
//   2 TMemoParentFrmAnsi  the same with ANSI editors;
//   4 TGenericParentFrm   an extension's control (the FTP client).
// Pages are made only by the tab strip (TTabSetHandler::InsertTab), which
// sets NewPageTag first, and destroyed only by the page collection
// (TPageCollectionManager::RemovePage). Every page, panel and editor of a
// page carries the page's tag, the key by which tabs, pages and editors are
// matched.

#include "core/dispatch/Services.h"
#include "core/dispatch/ExtensionControl.h"
#include "platform/com/ComPtr.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QSplitter;
class TBrnCustomMemo;
class TBrnMemo;
class TBrnMemoAnsi;
class TBrnMemoPrefs;
class TPageCollectionManager;

// The tag of the page being made: the tab strip sets it just before it
// makes a page, and the page's constructor takes it.
extern int NewPageTag;

// An editor of a page as the dispatcher's commands see it.
class TEditorAccess : public IEditorAccess
{
public:
    explicit TEditorAccess(TBrnCustomMemo& editor) : m_editor(editor) {}

    QObject* Object() override;
    int EditorKind() const override;
    int Tag() const override;
    bool IsSplitEditor() const override;
    QString DocClassName() const override;
    std::optional<TXMLSyntaxDoc> SyntaxDoc() const override;
    bool HighlightingApplied() const override;
    void SetHighlightingApplied(bool applied) override;

    TBrnCustomMemo& Editor() const { return m_editor; }

private:
    TBrnCustomMemo& m_editor;
};

// The editor behind an editor widget (or behind an IEditorAccess's Object()),
// else nullptr.
TBrnCustomMemo* EditorOfObject(QObject* object);
// The editor's widget.
QWidget* EditorWidget(TBrnCustomMemo& editor);

// How a split divides the page: mode 1 puts the split editor below the main
// one, mode 2 beside it; extent is the page's height (mode 1) or width
// (mode 2). The main pane gets half the extent less 30 (mode 1) or 8
// (mode 2), the splitter 7 pixels and the split pane the rest. A page too
// small for that (not laid out yet) is split half and half, so the main
// editor never disappears.
struct TSplitSizes
{
    int Main = 0;
    int Split = 0;
};
inline constexpr int SplitterWidth = 7;
TSplitSizes SplitSizes(int mode, int extent);

// The line height of a new split editor for its font: 14 for size 10, 0
// (the font's own spacing) otherwise; with "Terminal", 12 for size 9 and
// no change (nullopt) otherwise.
std::optional<int> SplitLineHeight(const QString& fontName, int fontSize);
// The split editor's font, its colour and its line height from the preferences.
void ApplySplitFont(TBrnCustomMemo& split, const TBrnMemoPrefs& prefs);

class TPageManager : public QWidget
{
    Q_OBJECT

public:
    ~TPageManager() override;

    const int PageTag;
    const int PageKind; // 1, 2 or 4
    // 0 no split view, 1 horizontal (the split editor below), 2 vertical
    // (the split editor to the right).
    int SplitMode = 0;
    // Made on the first split; the main and the split panel are its panes.
    QSplitter* PageSplitter = nullptr;
    QWidget* MainPanel = nullptr;
    QWidget* SplitPanel = nullptr;
    bool EraseLocked = false;

    int GetPageKind() const { return PageKind; }

    // The tab strip holds the page's drawing while it places a new page.
    void LockBackground();
    void UnlockBackground();

    // A load or save of one of the page's editors waits for its worker: the
    // page must not be destroyed now. A deleteLater() asked for meanwhile
    // takes effect once no wait runs.
    virtual bool Waiting() const { return false; }

    // The editor of the page behind an object, when the object is one.
    virtual IEditorAccess* AccessOf(QObject*) { return nullptr; }

protected:
    // kind: the page kind. The page takes its tag from NewPageTag.
    TPageManager(QWidget* owner, TPageCollectionManager& pages, int kind);

    void CreateMainPanel();
    void CreateSplitPanel();
    void CreateSplitter();

    bool event(QEvent* event) override;
    // Runs action once none of the page's waits runs.
    virtual void RunWhenIdle(std::function<void()> action) { action(); }

    TPageCollectionManager& m_pages;
};

// What sets the two kinds of editor page apart.
struct TEditorPageKind
{
    int Kind = 0; // 1 Unicode, 2 ANSI
    const char* PageName; // the component names, followed by the tag
    const char* MainName;
    const char* SplitName;
    TBrnCustomMemo* (*NewEditor)(QWidget* parent);
    // The view dispatcher colours the splitter whenever the split view opens
    // (evSetSplitterColors).
    bool ColourSplitter = false;
};

// An editor page: the one body of TMemoParentFrm and TMemoParentFrmAnsi.
class TEditorParentFrm : public TPageManager
{
    Q_OBJECT

public:
    ~TEditorParentFrm() override;

    TBrnCustomMemo* MainEditor() const { return m_main; }
    // Made on the first split; nullptr before.
    TBrnCustomMemo* SplitEditor() const { return m_split; }
    IEditorAccess* MainAccess() const { return m_mainAccess.get(); }
    IEditorAccess* SplitAccess() const { return m_splitAccess.get(); }

    // Mode 1 horizontal, 2 vertical: opens the split view in that mode when
    // none shows, closes it when it shows in that mode, and switches when it
    // shows in the other. The split editor, once made, lives as long as the
    // page; closing the view keeps its text, class and partner link. Any
    // other mode only makes the splitter and the split panel.
    void ToggleSplit(int mode);

    bool Waiting() const override;
    IEditorAccess* AccessOf(QObject* object) override;

protected:
    TEditorParentFrm(QWidget* owner, TPageCollectionManager& pages, const TEditorPageKind& kind);

    void RunWhenIdle(std::function<void()> action) override;

private:
    void CreateMainEditor();
    void CreateSplitEditor();
    void OpenSplit(int mode);
    void CloseSplit();

    const TEditorPageKind& m_kind;
    TBrnCustomMemo* m_main = nullptr;
    TBrnCustomMemo* m_split = nullptr;
    std::unique_ptr<TEditorAccess> m_mainAccess;
    std::unique_ptr<TEditorAccess> m_splitAccess;
};

class TMemoParentFrm : public TEditorParentFrm
{
    Q_OBJECT

public:
    TMemoParentFrm(QWidget* owner, TPageCollectionManager& pages);

    TBrnMemo* MainEditor() const;
    TBrnMemo* SplitEditor() const;
};

class TMemoParentFrmAnsi : public TEditorParentFrm
{
    Q_OBJECT

public:
    TMemoParentFrmAnsi(QWidget* owner, TPageCollectionManager& pages);

    TBrnMemoAnsi* MainEditor() const;
    TBrnMemoAnsi* SplitEditor() const;
};

// An extension page: it hosts an extension's control. Its FocusEdit, an edit
// box out of sight, takes the focus while the page is current, so that the
// window caption and the command states follow the page.
class TGenericParentFrm : public TPageManager
{
    Q_OBJECT

public:
    TGenericParentFrm(QWidget* owner, TPageCollectionManager& pages);
    ~TGenericParentFrm() override;

    QLineEdit* FocusEdit = nullptr;

    // Makes the FTP client's control on the page when it has none. False,
    // with the page left empty, when the control cannot be made (not
    // installed, not registered, or it failed).
    bool CreateFtpControl();
    IBrn_FTPX* FtpControl() const { return m_control.Get(); }
    QWidget* FtpWindow() const { return m_controlWindow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ComPtr<IBrn_FTPX> m_control;
    QPointer<QWidget> m_controlWindow;
};
