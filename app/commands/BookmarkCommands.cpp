// The bookmark commands: the stored bookmarks put back into a gutter after a
// load, the gutter's bookmark menu, and the "BookMarks" panel's fill, scope
// and delete. The handler and the panel live in tools/bookmarks.

#include "app/commands/BookmarkCommands.h"
#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "editor/BrnCustomMemo.h"
#include "editor/BrnMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"
#include "platform/ui/BarManager.h"
#include "tools/bookmarks/BookMarkFrame.h"
#include "tools/bookmarks/BookMarkHandlerU.h"

#include <QAction>
#include <QMenu>

using enum TEventId;

namespace {

TBookmarker* Panel()
{
    return BookMarkHandler ? BookMarkHandler->Panel() : nullptr;
}

// 208: the stored bookmarks of file S1 into the gutter that sent it. The
// editors' gutter parts are no objects of their own, so the load names the
// editor instead: its gutter is meant.
int BookmarkGutterClick(TOvEventHandler&, QObject* sender, TEventId, TViewArgs& a)
{
    auto* gutter = dynamic_cast<TBrnCustomPlusGutter*>(sender);
    if (!gutter)
        if (TBrnCustomMemo* editor = MemoOf(sender))
            gutter = GutterOf(*editor);
    if (BookMarkHandler && gutter)
        BookMarkHandler->RestoreBookmarks(a.S1, gutter);
    return 0;
}

// 209
int RefreshBookmarkTree(TOvEventHandler&, QObject*, TEventId, TViewArgs&)
{
    if (TBookmarker* panel = Panel())
        panel->SyncActiveDocument();
    return 0;
}

// The scope a sender names: only the panel menu's three scope items carry
// one in their tag (an editor's tag is its page's, no scope).
int ScopeOfSender(TOvEventHandler& d, QObject* sender)
{
    static const QStringList kScopeItems = {QStringLiteral("ShowCurrentBookmarksPopupItem"),
                                            QStringLiteral("ShowLocalBookmarksPopupItem"),
                                            QStringLiteral("ShowGlobalBookmarksPopupItem")};
    if (auto* item = qobject_cast<QAction*>(sender); item && kScopeItems.contains(TBarManager::ItemName(item)))
        return item->property("tag").toInt();
    if (TBarManager* bars = d.MainWindow().Bars())
        for (int scope = 0; scope < kScopeItems.size(); ++scope)
            if (bars->IsDown(kScopeItems[scope]))
                return scope;
    return 0;
}

// 210
int ShowBookmarks(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    if (!BookMarkHandler)
        return 0;
    int scope = ScopeOfSender(d, sender);
    TBrnCustomMemo* main = MainMemo(d);
    if (scope == 0 && main)
        BookMarkHandler->SetActiveMemo(main);
    if (scope < 0 || scope > 2)
        scope = 0;
    BookMarkHandler->FillBookmarkTree(scope);
    BookMarkHandler->StoredScope = scope;
    if (main && !main->FileName.isEmpty())
        d.HandleViewEvent(nullptr, evRefreshBookmarkTree);
    return 0;
}

// 125: the gutter's menu with the current editor's bookmarks.
int BuildBookmarkPopup(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    if (!BookMarkHandler)
        return 0;
    TBarManager* bars = d.MainWindow().Bars();
    QMenu* popup = bars ? bars->Popup(QStringLiteral("GutterPopupMenu")) : nullptr;
    if (!popup)
        return 0;
    BookMarkHandler->BuildBookmarkMenu(
        ActiveMemo(d), popup, [&d] { d.HandleEvent(nullptr, evShowLineNumbersInGutter); },
        [&d] { d.HandleEvent(nullptr, evShowParagraphNumbers); });
    return 0;
}

// 82: the panel menu's "Delete File's Bookmarks".
int DeleteFileBookmarks(TOvEventHandler&, QObject*, TEventId, TMainArgs&)
{
    if (TBookmarker* panel = Panel())
        panel->DeleteFileBookmarks();
    return 0;
}

} // namespace

void InitBookmarkPanelOnce()
{
    if (TBookmarker* panel = Panel(); panel && !panel->Initialized)
        panel->Init();
}

TBookmarkServices BookmarkServicesFor(TOvEventHandler& d)
{
    TBookmarkServices services;
    services.OpenEditors = [&d] {
        std::vector<TBookmarkEditorRef> editors;
        TPageCollectionManager* pages = PageList(d);
        for (int i = 0; pages && i < pages->Count(); ++i) {
            const int kind = pages->GetPageKindAt(i);
            TBrnCustomMemo* main = nullptr;
            TBrnCustomMemo* split = nullptr;
            if (kind == pkUnicode) {
                main = pages->GetMemoAt(i);
                split = pages->GetSplitMemoAt(i);
            } else if (kind == pkAnsi) {
                main = pages->GetAnsiMemoAt(i);
                split = pages->GetAnsiSplitMemoAt(i);
            }
            if (main)
                editors.push_back({main, false});
            if (split)
                editors.push_back({split, true});
        }
        return editors;
    };
    services.CurrentMainEditor = [&d] { return MainMemo(d); };
    services.BringToFront = [&d](TBrnCustomMemo& editor) { BringPageToFront(d, editor.Tag); };
    services.OpenFile = [&d](const QString& fileName) -> TBrnCustomMemo* {
        d.HandleEvent(nullptr, evOpenFile, {.S = fileName});
        TBrnCustomMemo* editor = MainMemo(d);
        return editor && editor->FileName == fileName ? editor : nullptr;
    };
    services.FocusEditor = [&d](TBrnCustomMemo& editor) { d.HandleEvent(SenderOf(&editor), evFocusEditor); };
    services.ShowGutter = [&d] { d.HandleEvent(nullptr, evToggleLineNumbers, {.I2 = 1}); };
    services.WindowClosing = [&d] { return d.MainWindow().Flags().Closing; };
    services.Now = [&d] { return d.Clock().Now(); };
    return services;
}

void RegisterBookmarkCommands(TCommandTable& table)
{
    table.AddView(evBookmarkGutterClick, BookmarkGutterClick);
    table.AddView(evRefreshBookmarkTree, RefreshBookmarkTree);
    table.AddView(evShowBookmarks, ShowBookmarks);
    table.AddMain(evBuildBookmarkPopup, BuildBookmarkPopup);
    table.AddMain(evDeleteFileBookmarks, DeleteFileBookmarks);
}
