/*
 * Helpers shared by the document commands: they work out which editor or page a command is aimed
 * at, judge whether its text still needs saving, and carry out small jobs around saving, temporary
 * files and settings. A command's sender is turned into an editor first, and work on the document
 * is then mostly requested through events on the dispatcher. Such events, dialogs and nested event
 * loops can close a page, so the longer routines hold a QPointer and test it before touching the
 * page or editor again. The split view's save and query routines share one result code: 0 lets the
 * caller go on, 2 stops it.
 */
#include "app/commands/DocumentRoutines.h"

#include <QApplication>

#include "app/dialogs/DialogHandlerU.h"
#include "app/dialogs/FileTypes.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RecentFileHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"
#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusGutter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/UpdateLock.h"

#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#include <algorithm>

TTabSetHandler* TabStrip()
{
    return TabSetHandler;
}

TBrnCustomMemo* MemoOf(QObject* object)
{
    return EditorOfObject(object);
}

// The reverse of MemoOf: gives the object that events take as their sender. A null editor gives a
// null sender, which events treat as no particular target.
QObject* SenderOf(TBrnCustomMemo* editor)
{
    return editor ? EditorWidget(*editor) : nullptr;
}

TEditorParentFrm* PageOfMemo(TOvEventHandler& d, const TBrnCustomMemo& editor)
{
    TPageCollectionManager* pages = PageList(d);
    auto* page = pages ? qobject_cast<TEditorParentFrm*>(pages->PageViaTag(editor.Tag)) : nullptr;
    // The tag only finds a candidate page. The editor must also be one of that page's two views,
    // otherwise the result is null, so callers never act on a page that merely shares the tag.
    if (page && (page->MainEditor() == &editor || page->SplitEditor() == &editor))
        return page;
    return nullptr;
}

TBrnCustomMemo* MainMemo(TOvEventHandler& d)
{
    TPageCollectionManager* pages = PageList(d);
    return pages ? pages->GetMainMemo() : nullptr;
}

// Falls back to the main memo even when a sender is given but is no editor, such as a menu item.
// TargetMemo and MainTargetMemo differ here: for such a sender they give null, and fall back only
// when there is no sender at all.
TBrnCustomMemo* SenderOrMainMemo(TOvEventHandler& d, QObject* sender)
{
    if (TBrnCustomMemo* editor = MemoOf(sender))
        return editor;
    return MainMemo(d);
}

TBrnCustomMemo* SenderOrActiveMemo(TOvEventHandler& d, QObject* sender)
{
    if (TBrnCustomMemo* editor = MemoOf(sender))
        return editor;
    return ActiveMemo(d);
}

TBrnCustomMemo* TargetMemo(TOvEventHandler& d, QObject* sender)
{
    return sender ? MemoOf(sender) : ActiveMemo(d);
}

TBrnCustomMemo* MainTargetMemo(TOvEventHandler& d, QObject* sender)
{
    return sender ? MemoOf(sender) : MainMemo(d);
}

// One busy view makes the whole page busy, since both views belong to it. No page counts as not
// busy.
bool PageBusy(TEditorParentFrm* page)
{
    if (!page)
        return false;
    for (const TBrnCustomMemo* editor : {page->MainEditor(), page->SplitEditor()})
        if (editor && (editor->Streaming || editor->Busy || editor->Waiting()))
            return true;
    return page->Waiting();
}

void BringPageToFront(TOvEventHandler& d, int tag)
{
    TTabSetHandler* tabs = TabStrip();
    if (!tabs)
        return;
    const int index = tabs->GetTabIndex_via_Tag(tag);
    // The collection's current page changes before the page shows: the focus
    // moving into the shown page's editor brings the title, the status bar
    // and the bars up to date, and they must not take the page for one
    // behind another tab.
    if (TPageCollectionManager* pages = PageList(d))
        pages->SelectPageByTag(tag);
    tabs->CurrentTabIndex = index;
    tabs->SetActivePageViaTag(tag);
    // The tab widget moves only when the tag was found among the tabs; a negative index leaves it
    // where it is.
    if (TDocTabBar* bar = tabs->TabSet(); bar && index >= 0)
        bar->setCurrentIndex(index);
}

QString CleanFilePath(const QString& fileName)
{
    if (fileName.isEmpty())
        return fileName;
    // Makes the path absolute and removes dots and doubled slashes by text alone, without
    // resolving symbolic links. With /home/u as current folder, "docs/../a.txt" becomes
    // "/home/u/a.txt".
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

bool IsReadOnlyFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    // A file that does not exist yet is not read-only, so a new name is not refused here.
    if (!info.exists())
        return false;
    // The bits as stored; WriteUser says what this process may do, and that
    // is asked below.
    constexpr QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    // A file with mode 0444 has no write bit and counts as read-only even for a superuser process,
    // for which the access call below would succeed.
    if (!(info.permissions() & writeBits))
        return true;
    // Catches files whose bits allow someone to write, but not this process, and files on a
    // read-only file system.
    return ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) != 0;
}

QString DesktopFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return desktop.isEmpty() ? QDir::homePath() : desktop;
}

int ReloadButtonOf(const TBrnCustomMemo* editor)
{
    if (!editor)
        return -1;
    // Missing wins over changed: with both flags set the result is 2. 1 stands for changed, -1 for
    // neither or for no editor.
    if (editor->MissingOnDisk)
        return 2;
    return editor->ChangedOnDisk ? 1 : -1;
}

bool DocumentModified(const TBrnCustomMemo& editor)
{
    // A compared document is asked about for its own text: the rows the
    // comparison put in are no edit of the user's.
    if (editor.OwnModifiedMarkShown() || editor.OwnTextModified())
        return true;
    // A file deleted while the window stayed active has not been checked
    // yet: the text is its only copy all the same.
    return !editor.FileName.isEmpty() && editor.DiskStamp.Exists && !TDiskStamp::Of(editor.FileName).Exists;
}

QString DocumentNameOf(const TBrnCustomMemo& editor)
{
    return editor.FileName.isEmpty() ? editor.DefaultName : editor.FileName;
}

// A split view with a file name counts as unsaved when modified, even if its text is now empty, or
// when its file has vanished. One without a name counts only when modified and holding some text,
// as an emptied scratch view has nothing to lose.
bool SplitHoldsUnsavedText(const TEditorParentFrm& page)
{
    const TBrnCustomMemo* split = page.SplitEditor();
    if (!split)
        return false;
    // While the two views are compared, the split view shows aligned lines;
    // its own text and state wait in the backup.
    const bool modified = split->CompareMode ? split->CompareBackupModified : split->IsModified();
    if (!split->FileName.isEmpty())
        return modified || (split->DiskStamp.Exists && !TDiskStamp::Of(split->FileName).Exists);
    if (!modified)
        return false;
    // The backup is a list of lines, so one non-empty line is enough: {"", "a"} counts as text,
    // {"", ""} does not.
    if (split->CompareMode)
        return std::any_of(split->CompareBackup.cbegin(), split->CompareBackup.cend(),
                           [](const QString& line) { return !line.isEmpty(); });
    return split->Memo().TextLength() > 0;
}

QString SplitDocumentNameOf(const TEditorParentFrm& page)
{
    const TBrnCustomMemo* split = page.SplitEditor();
    if (split && !split->FileName.isEmpty())
        return split->FileName;
    return QStringLiteral("Split window of ") + DocumentNameOf(*page.MainEditor());
}

QString PageDisplayName(TOvEventHandler& d, const TBrnCustomMemo& main)
{
    const QString name = main.DisplayName;
    // A name that already carries the mark is returned as it is, so a modified document with an
    // unsaved split view shows one star, not two.
    if (name.endsWith(QLatin1String(" *")))
        return name;
    const TEditorParentFrm* page = PageOfMemo(d, main);
    // Only the page's main editor takes on the split view's mark: "a.txt" becomes "a.txt *" when
    // the split view holds unsaved text.
    return page && page->MainEditor() == &main && SplitHoldsUnsavedText(*page) ? name + QStringLiteral(" *") : name;
}

int SaveSplitText(TOvEventHandler& d, TEditorParentFrm& page)
{
    const QPointer<TEditorParentFrm> alive = &page;
    TBrnCustomMemo* main = page.MainEditor();
    TBrnCustomMemo* split = page.SplitEditor();
    if (!split)
        return 0;
    int result = 0;
    // An unnamed split view attached to a named document is saved through the main editor with its
    // own event. In the other cases the split view is saved like a document in its own right.
    if (d.MainWindow().AttachSplitDown() && !main->FileName.isEmpty() && split->FileName.isEmpty())
        result = d.HandleEvent(SenderOf(main), TEventId::evSaveSplitDocument);
    else
        result = d.HandleEvent(SenderOf(split), TEventId::evSaveDocument);
    if (!alive)
        return 2;
    // A result of 0 from the event is not enough: the text is checked again, and if it still
    // counts as unsaved the caller gets 2 and must not discard it.
    return result == 0 && !SplitHoldsUnsavedText(page) ? 0 : 2;
}

int QuerySaveSplitDocument(TOvEventHandler& d, TEditorParentFrm& page)
{
    if (!SplitHoldsUnsavedText(page))
        return 0;
    const QPointer<TEditorParentFrm> alive = &page;
    BringPageToFront(d, page.PageTag);
    // The question is about the split view's own text, not about the lines
    // a comparison aligned; and a split view the user has closed shows
    // again, so that the user sees what is asked about.
    if (page.SplitEditor()->CompareMode)
        d.HandleEvent(nullptr, TEventId::evRestoreCompare);
    // SplitMode 0 means the split view is hidden. The page is tested first because restoring the
    // comparison ran an event that may have closed it.
    if (alive && page.SplitMode == 0)
        d.HandleViewEvent(SenderOf(page.MainEditor()), TEventId::evSplitVertical);
    if (!alive)
        return 2;
    // The events above may have changed the split view's state, so the question is dropped if
    // nothing unsaved is left.
    if (!SplitHoldsUnsavedText(page))
        return 0;

    // Saving is the default, as for the document itself: Enter keeps the text.
    bool verified = false;
    const int answer = d.GetDialogHandler().ShowTaskDialog(
        QStringLiteral("Modified Documents"), QStringLiteral("Save the split window?"), verified, QString(), 0,
        QStringLiteral("The split window of this document holds text that has not been saved."),
        SplitDocumentNameOf(page), QStringLiteral("If you don't save it, this text will be lost!"), QString(),
        QStringLiteral("Save Split Window"), QStringLiteral("Don't Save"), QStringLiteral("Cancel"), QString(),
        tiQuestion);
    if (!alive)
        return 2;
    // The answers follow the order of the buttons. Not saving also gives 0, since the caller may
    // go on, and leaves the text untouched; any other answer counts as cancel.
    switch (answer) {
    case 0:
        return SaveSplitText(d, page);
    case 1:
        return 0;
    default:
        return 2;
    }
}

int ClassHighlightLevel(const TBrnCustomMemo& editor)
{
    if (!editor.SyntaxDoc)
        return editor.HighlightLevel;
    try {
        return editor.SyntaxDoc->HighLightLevel();
    } catch (const std::exception&) {
        // A syntax document that throws is treated like none at all: the level stored in the
        // editor stands in.
        return editor.HighlightLevel;
    }
}

void SelectDocClass(TOvEventHandler& d, const QString& className, int tag)
{
    // The event takes the class as its position in the list of names, matched without regard to
    // case. An unknown name sends no event, and the document keeps its class.
    const qsizetype index = DocTypeNames().indexOf(className, Qt::CaseInsensitive);
    if (index >= 0)
        d.HandleEvent(nullptr, TEventId::evSetDocumentClass, {.I2 = 1, .J1 = int(index), .J2 = tag});
}

TGeneralPersistent& General()
{
    if (GeneralPrefs)
        return *GeneralPrefs;
    // Defaults for a command run while the program holds no preferences.
    static TGeneralPersistent defaults;
    // Reset on every call, because the reference lets a caller change the values and those changes
    // must not reach the next one. An earlier reference sees the reset too.
    defaults = TGeneralPersistent();
    return defaults;
}

QString TabCaptionOf(const QString& displayName, const TGeneralPersistent& general)
{
    QString caption = MakeTabCaption(displayName, general.ShortenTabNames, general.ShowFullTabPath, false);
    // A caption of 15 characters is left alone; one of 16 goes through ShortenPath, provided
    // shortening is switched on.
    if (general.ShortenTabNames && caption.size() > 15)
        caption = ShortenPath(caption, general.LeftPathIndent, general.RightPathIndent);
    return caption;
}

TRegistryUse::TRegistryUse()
{
    // The program's handler is borrowed when there is one. Only a handler created here goes into
    // m_own, so the destructor never deletes the shared one.
    if (RegistryHandler) {
        m_handler = RegistryHandler;
        return;
    }
    m_own = new TRegistryHandler();
    m_handler = m_own;
}

TRegistryUse::~TRegistryUse()
{
    delete m_own;
}

void AddRecentFile(const QString& fileName, bool isProject)
{
    if (fileName.isEmpty())
        return;
    if (RecentFileHandler) {
        RecentFileHandler->AddRecent(fileName, isProject);
        return;
    }
    // Without the running handler the entry is written through a registry access that lasts until
    // this function returns.
    TRegistryUse registry;
    registry->AddRecentFile(fileName, isProject);
}

std::vector<TGutterBookmark> GutterBookmarks(TBrnCustomMemo& editor)
{
    std::vector<TGutterBookmark> marks;
    // The gutter widget behind the editor's gutter part.
    const TCustomPlusGutter* gutter = GutterOf(editor);
    if (!gutter)
        return marks;
    for (int index = 0; index < TCustomPlusGutter::kBookmarkCount; ++index) {
        const TPlusAnchor* anchor = gutter->Bookmark(index);
        if (!anchor)
            continue;
        // Empty slots are skipped, so the stored index, not the position in the vector, tells the
        // slot: bookmarks 0 and 3 give two entries with indexes 0 and 3.
        marks.push_back({index, anchor->Par(), anchor->Offset(), gutter->BookmarkColumn(index)});
    }
    return marks;
}

void ScrollCaretToMiddle(TBrnCustomMemo& editor)
{
    editor.Memo().ScrollCaretToMiddle();
}

// A null error stands for something thrown that is no std::exception, and is logged with a fixed
// text. Without a logger nothing happens.
void LogScopeEndError(const std::exception* error)
{
    if (!BrnLogger)
        return;
    if (error)
        BrnLogger->LogException(*error, QStringLiteral("TOvEventHandler"), QStringLiteral("ScopeEnd"));
    else
        BrnLogger->LogError(QStringLiteral("Unknown error"), QStringLiteral("Exception"),
                            QStringLiteral("TOvEventHandler"), QStringLiteral("ScopeEnd"));
}

// Ties the lock to a scope, so that an early return or an exception still reaches the matching
// EndUpdateLock.
TUpdateLockScope::TUpdateLockScope()
{
    BeginUpdateLock(nullptr, false);
}

TUpdateLockScope::~TUpdateLockScope()
{
    EndUpdateLock();
}

TStreamErrorCatch::TStreamErrorCatch(TBrnCustomMemo& editor)
    : m_alive(EditorWidget(editor)), m_editor(editor), m_previous(editor.OnStreamError)
{
    // The editor's earlier handler is kept and still called after the reason is recorded. The
    // lambda holds this object's address, so the object must stay in place while it is installed;
    // nested catches must end in reverse order to restore the right handler.
    m_editor.OnStreamError = [this](TBrnCustomMemo* sender, const std::exception& error) {
        Reason = QString::fromLocal8Bit(error.what());
        if (m_previous)
            m_previous(sender, error);
    };
}

TStreamErrorCatch::~TStreamErrorCatch()
{
    // The editor may have been destroyed in the meantime, and the stored reference must not be
    // used then.
    if (m_alive)
        m_editor.OnStreamError = m_previous;
}

QString TempFolder(TOvEventHandler& d)
{
    // The folder name is appended without a separator, so DataFolder has to end in a slash: "/x/"
    // gives "/x/Temp/".
    const QString folder = d.DataFolder() + QStringLiteral("Temp/");
    QDir().mkpath(folder);
    return folder;
}

QString EnsuredTempFolder(TOvEventHandler& d)
{
    QStringList folders;
    d.HandleEvent(nullptr, TEventId::evEnsureTempFolder, {.I4 = &folders});
    // The event's handler answers through the list passed in I4. If it adds nothing, the result is
    // an empty string, which callers have to expect.
    return folders.value(0);
}

void AddTempFile(TOvEventHandler& d, const QString& fileName)
{
    if (!d.GetTempFileList().contains(fileName))
        d.GetTempFileList().append(fileName);
}

// The editor must not be null. The reason is written only when SaveToFile reports failure;
// otherwise the caller's string stays as it was.
bool SaveEditorCopy(TBrnCustomMemo* editor, const QString& fileName, QString* reason)
{
    const QPointer<QObject> alive(SenderOf(editor));
    const std::shared_ptr<void> hold = editor->HoldDuringWait();
    bool saved = false;
    {
        const TStreamErrorCatch errors(*editor);
        saved = editor->SaveToFile(fileName);
        if (!saved && reason)
            *reason = errors.Reason;
    }
    // SaveToFile can return while the editor is still busy. A nested event loop then polls every
    // 10 ms until the work ends or the editor is gone; the pointer is tested before Busy is read,
    // as the editor may no longer exist.
    if (alive && editor->Busy) {
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!alive || !editor->Busy)
                loop.quit();
        });
        poll.start();
        loop.exec();
    }
    return alive && saved;
}

// True means the command has been queued and the caller must return without doing it. False means
// no stream wait is running, and the caller carries on with keys held back until it ends.
bool PutOffWhileStreaming(TOvEventHandler& d, QObject* sender, TEventId id, const TMainArgs& args)
{
    if (!d.StreamWaitRuns()) {
        d.HoldKeysUntilCommandEnds();
        return false;
    }
    const bool aimedAtEditor =
        id == TEventId::evSaveDocument || id == TEventId::evSaveDocumentAs || id == TEventId::evReloadDocument;
    // The document the save was asked for, not the page current later.
    if (!sender && aimedAtEditor)
        sender = SenderOf(MainMemo(d));
    // Remembered separately because a QPointer is null both for a command without a sender and for
    // a sender destroyed since. The first still runs later, the second is dropped.
    const bool aimed = sender != nullptr;
    // What the arguments point to is copied: the caller's lists are gone by then.
    std::shared_ptr<QStringList> names = args.I4 ? std::make_shared<QStringList>(*args.I4) : nullptr;
    QList<std::pair<int, QPointer<QObject>>> documents;
    if (args.I1)
        for (const TSaveAllEntry& entry : *args.I1)
            documents.append({entry.PageKind, entry.Editor});
    d.PutOff(
        [dispatcher = QPointer<TOvEventHandler>(&d), target = QPointer<QObject>(sender), aimed, id, call = args, names,
         documents, hasList = args.I1 != nullptr]() mutable {
            if (!dispatcher || (aimed && !target))
                return;
            TSaveAllList list;
            for (const auto& [kind, editor] : documents)
                if (editor)
                    list.append({kind, editor});
            // Rebuilt from the editors that still exist. The pointer is set whenever a list was
            // given, even if it is now empty, so the handler can tell that from no list; the local
            // list lives until HandleEvent returns.
            call.I1 = hasList ? &list : nullptr;
            call.I4 = names.get();
            dispatcher->HandleEvent(target, id, call);
        },
        true);
    return true;
}
