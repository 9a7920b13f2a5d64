#pragma once

// What the commands on documents share: the way to the pages, the tab strip
// and the editors, the rules by which a command finds the editor it acts on,
// the file facts they compare, and the settings they read.

#include "app/pages/ActiveEditor.h"
#include "core/dispatch/EventArgs.h"
#include "core/dispatch/EventIds.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <exception>
#include <functional>
#include <vector>

class QObject;
class TBrnCustomMemo;
class TEditorParentFrm;
class TGeneralPersistent;
class TOvEventHandler;
class TPageCollectionManager;
class TRegistryHandler;
class TTabSetHandler;

// The program's tab strip; nullptr while there is none.
TTabSetHandler* TabStrip();

// The editor behind an object (an editor's widget), else nullptr.
TBrnCustomMemo* MemoOf(QObject* object);
// The object that stands for an editor as a command's Sender.
QObject* SenderOf(TBrnCustomMemo* editor);
// The editor page an editor belongs to.
TEditorParentFrm* PageOfMemo(TOvEventHandler& d, const TBrnCustomMemo& editor);

// The current page's main editor; nullptr on a page without editors.
TBrnCustomMemo* MainMemo(TOvEventHandler& d);
// Sender when it is an editor, else the current page's main editor.
TBrnCustomMemo* SenderOrMainMemo(TOvEventHandler& d, QObject* sender);
// Sender when it is an editor, else the current page's active editor.
TBrnCustomMemo* SenderOrActiveMemo(TOvEventHandler& d, QObject* sender);
// A given Sender must be an editor (anything else gives none); without one,
// the current page's active (or main) editor.
TBrnCustomMemo* TargetMemo(TOvEventHandler& d, QObject* sender);
TBrnCustomMemo* MainTargetMemo(TOvEventHandler& d, QObject* sender);


// The status bar's button for the document: 1 Reload for a file changed on
// disk, 2 Resave for one gone from it, else -1 (none).
int ReloadButtonOf(const TBrnCustomMemo* editor);

// Whether the editor, or the other editor of its page, is loading or saving:
// the page must stay until that is over.
bool PageBusy(TEditorParentFrm* page);

// Makes the page with the tag the current one: its tab becomes active.
void BringPageToFront(TOvEventHandler& d, int tag);

// A file's path made absolute and clean ("a/../b.txt" is "b.txt"), so that
// the pages' exact comparison finds it.
QString CleanFilePath(const QString& fileName);
// Whether the program cannot write the file: none of its write bits is set, or
// this process may not write it.
bool IsReadOnlyFile(const QString& fileName);
// The desktop folder, for proposing where a document whose folder is gone
// is saved.
QString DesktopFolder();

// Whether the editor shows itself modified, or is, or its file has gone from
// disk: a document is offered for saving in each case.
bool DocumentModified(const TBrnCustomMemo& editor);
// The document as a question about it names it: its file, or the name a new
// document has until it is saved.
QString DocumentNameOf(const TBrnCustomMemo& editor);
// Whether the page's split view holds text that would go with the page: text
// typed or loaded there that is saved neither in a file of its own nor
// attached to the document's file. An empty split view of no file holds
// nothing to keep; a hidden one keeps its text for when it shows again.
bool SplitHoldsUnsavedText(const TEditorParentFrm& page);
// The split view as a question about it names it.
QString SplitDocumentNameOf(const TEditorParentFrm& page);
// The name the page's tab shows for its main editor: the document's display
// name, marked modified also when only the split view holds unsaved text.
QString PageDisplayName(TOvEventHandler& d, const TBrnCustomMemo& main);
// Saves the split view's text: attached to the document's file while the
// attach-split button is down (as a save of the document would), else as its
// own file (the split view's file, or the name the save dialog asks for).
// 0 when the text is kept; 2 when it is not (cancelled or failed).
int SaveSplitText(TOvEventHandler& d, TEditorParentFrm& page);
// Before the page goes: when its split view holds unsaved text, the page
// comes to the front with its split view shown and the user chooses to save
// that text, let it go, or keep the page. 0 when the page may go.
int QuerySaveSplitDocument(TOvEventHandler& d, TEditorParentFrm& page);
// The highlight level of the editor's document class (its current level when
// the class says none).
int ClassHighlightLevel(const TBrnCustomMemo& editor);
// Makes the editor's class the one shown for the page with the tag: the
// syntax menu and button and the tab's icon.
void SelectDocClass(TOvEventHandler& d, const QString& className, int tag);

// The general preferences (their defaults while the program holds none).
TGeneralPersistent& General();
// A document's tab caption from its display name by the tab preferences:
// the name, cut to 15 characters and with its folder as they say; a caption
// so cut that is still longer keeps the path indents' folders. Every tab is
// captioned so, when it is named and when the preferences change, so that
// a tab never changes its caption by being clicked.
QString TabCaptionOf(const QString& displayName, const TGeneralPersistent& general);
// The settings store; one made for the call while the program holds none.
class TRegistryUse
{
public:
    TRegistryUse();
    ~TRegistryUse();
    TRegistryUse(const TRegistryUse&) = delete;
    TRegistryUse& operator=(const TRegistryUse&) = delete;
    TRegistryHandler* operator->() const { return m_handler; }

private:
    TRegistryHandler* m_handler;
    TRegistryHandler* m_own = nullptr;
};

// Adds the file at the top of the recent files (or projects).
void AddRecentFile(const QString& fileName, bool isProject);

// A bookmark held by an editor's gutter.
struct TGutterBookmark
{
    int Index = 0;
    qsizetype Paragraph = 0;
    qsizetype Position = 0;
    qsizetype Column = 0;
};
std::vector<TGutterBookmark> GutterBookmarks(TBrnCustomMemo& editor);

// Shows the caret in the middle of the editor's view as far as it can.
void ScrollCaretToMiddle(TBrnCustomMemo& editor);

// Holds the window-update lock for a scope.
class TUpdateLockScope
{
public:
    TUpdateLockScope();
    ~TUpdateLockScope();
    TUpdateLockScope(const TUpdateLockScope&) = delete;
    TUpdateLockScope& operator=(const TUpdateLockScope&) = delete;
};

// Writes an error that the end of a scope met to the log: it cannot travel on
// from there.
void LogScopeEndError(const std::exception* error);

// Runs code when the scope ends, however it ends. What the code throws is
// logged, never let out of the destructor.
template <class F>
class TFinally
{
public:
    explicit TFinally(F code) : m_code(std::move(code)) {}
    ~TFinally()
    {
        try {
            m_code();
        } catch (const std::exception& error) {
            LogScopeEndError(&error);
        } catch (...) {
            LogScopeEndError(nullptr);
        }
    }
    TFinally(const TFinally&) = delete;
    TFinally& operator=(const TFinally&) = delete;

private:
    F m_code;
};

// Catches the reason of a failed load or save, which the editor reports
// through its error event, for the message the user sees; the editor's own
// handler still hears it.
class TStreamErrorCatch
{
public:
    explicit TStreamErrorCatch(TBrnCustomMemo& editor);
    ~TStreamErrorCatch();
    TStreamErrorCatch(const TStreamErrorCatch&) = delete;
    TStreamErrorCatch& operator=(const TStreamErrorCatch&) = delete;

    QString Reason;

private:
    QPointer<QWidget> m_alive;
    TBrnCustomMemo& m_editor;
    std::function<void(TBrnCustomMemo*, const std::exception&)> m_previous;
};


// The data folder's "Temp/", made when it is missing.
QString TempFolder(TOvEventHandler& d);
// The same through evEnsureTempFolder, which reports a folder it cannot
// make; empty then.
QString EnsuredTempFolder(TOvEventHandler& d);
// Adds a file to the dispatcher's temporary-file list (deleted at shutdown)
// unless it is there already.
void AddTempFile(TOvEventHandler& d, const QString& fileName);
// The editor writes its text to the file in its own encoding, as the user's
// save would, and the call waits (letting the window draw) while the editor
// is busy with it. False when the editor went away or the file could not be
// written.
bool SaveEditorCopy(TBrnCustomMemo* editor, const QString& fileName, QString* reason = nullptr);

// An open or a save that comes while a file loads or saves (the wait lets
// the events in: a menu, a drop, a timer) is put off until no load or save
// waits, and runs then in its turn (TOvEventHandler::PutOff): true when it
// was put off, and the caller answers 2 (not done now). A save keeps to the
// editor it was meant for, and does nothing when that editor has gone by
// then. One that runs now holds the keys typed into the document window
// until it is over (TOvEventHandler::HoldKeysUntilCommandEnds).
bool PutOffWhileStreaming(TOvEventHandler& d, QObject* sender, TEventId id, const TMainArgs& args);
