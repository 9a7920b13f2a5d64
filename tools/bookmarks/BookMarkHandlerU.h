#pragma once
// The bookmark handler: keeps the ten gutter bookmarks of every document from
// one run to the next in <data folder>System/BookMarks.ini, puts them back
// when a document has been loaded, fills the gutter's bookmark menu and the
// tree of the "BookMarks" panel, and deletes a file's bookmarks.
//
// One section per document, named by its full path (compared exactly: file
// names differ by case here); keys "0" to "9"; each value
//   Line:Position:Column:ddmmyyyy;line text
// where Line is the display line (under word wrap) or the paragraph, Column
// the offset within that line and Position the offset in the whole text.
// The line text has the editor's style characters removed.
//
// Both editor kinds are handled through their common base. The program
// around it (its pages, the open command, the focus) is reached through
// TBookmarkServices, so that the handler runs headless in tests.

#include "core/dispatch/PageServices.h"
#include "tools/bookmarks/BookMarkFrame.h"

#include <QDateTime>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTreeWidgetItem;
class TBrnCustomMemo;
class TBrnCustomPlusGutter;
class TMemIniFile;

// One key=value line of the file, split.
struct TBookmarkValue
{
    qint64 Line = -1;
    qint64 Position = -1;
    qint64 Column = -1;
    qint64 Date = -1; // the eight digits read as a number (a leading 0 is lost)
    QString Text; // the line text; after an early stop, what was left
};

// Splits one "key=value" line (a line without "=" is taken whole as the value).
TBookmarkValue ParseBookmarkValue(const QString& keyValueLine);
// Splits a stored value, without its key: the line text may hold "=".
TBookmarkValue ParseBookmarkFields(QStringView value);
// The value written for a bookmark.
QString FormatBookmarkValue(qint64 line, qint64 position, qint64 column, const QDateTime& when, QString lineText);
// The text of a bookmark's node in the tree: "Line No. " + (Line + 1) + ":  " + text.
QString BookmarkNodeText(const TBookmarkValue& value);

// An editor of an open page.
struct TBookmarkEditorRef
{
    TBrnCustomMemo* Editor = nullptr;
    bool Split = false; // the second editor of a split view
};

// What the handler and the panel need of the program around them; a missing
// function does nothing (or finds nothing).
struct TBookmarkServices
{
    // Every editor of every page, in page order: the main editor, then the
    // split editor when the page has one.
    std::function<std::vector<TBookmarkEditorRef>()> OpenEditors;
    // The current page's main editor.
    std::function<TBrnCustomMemo*()> CurrentMainEditor;
    // Brings the page of the editor to the front.
    std::function<void(TBrnCustomMemo&)> BringToFront;
    // Opens the file in a page; the editor it is then in, or nullptr.
    std::function<TBrnCustomMemo*(const QString&)> OpenFile;
    // Gives the editor the keyboard focus.
    std::function<void(TBrnCustomMemo&)> FocusEditor;
    // Shows the current editor's gutter.
    std::function<void()> ShowGutter;
    // Whether the main window is closing.
    std::function<bool()> WindowClosing;
    // The clock the stored dates come from.
    std::function<QDateTime()> Now;
};

class TBookMarkHandler : public IBookmarkHandler
{
public:
    // Reads <data folder>System/BookMarks.ini (an absent file is an empty one).
    explicit TBookMarkHandler(TBookmarkServices services = {});
    // As above with the file given.
    TBookMarkHandler(const QString& fileName, TBookmarkServices services);
    ~TBookMarkHandler() override;
    TBookMarkHandler(const TBookMarkHandler&) = delete;
    TBookMarkHandler& operator=(const TBookMarkHandler&) = delete;

    void SetServices(TBookmarkServices services) { m_services = std::move(services); }
    TBookmarkServices& Services() { return m_services; }
    // The panel whose tree the handler fills; nullptr: none.
    void SetPanel(TBookmarker* panel);
    TBookmarker* Panel() const { return m_panel; }

    // --- IBookmarkHandler -------------------------------------------------
    // The place is taken from position: the line and column stored are the
    // ones the restore reads (the display line under word wrap), whatever
    // the caller counted them in.
    void StoreBookmark(TBrnCustomMemo& editor, int index, int paragraph, int position, int column,
                       bool rewriteAll) override;
    void SetActiveMemo(TBrnCustomMemo* editor) override;
    // An entry keeps its date while its place and line text stay the same.
    void StoreMovedBookmarks(TBrnCustomMemo& editor) override;

    // The Unicode and ANSI twins of SetActiveMemo: each sets its kind and
    // clears the other.
    void SetActiveMemoAnsi(TBrnCustomMemo* editor) { SetActiveMemo(editor); }
    TBrnCustomMemo* ActiveMemo() const { return m_activeAlive ? m_active : nullptr; }

    // Sets the gutter's bookmarks from the file's section. A key that is no
    // integer ends the restore with std::runtime_error (bookmarks set before
    // it stay); a value that cannot be applied shows "Bookmark Parse ERROR!"
    // and the next key is restored.
    void RestoreBookmarks(const QString& fileName, TBrnCustomPlusGutter* gutter);

    // The gutter's menu: the two numbering items, then the bookmarks or
    // "[No Bookmarks]". The editor becomes the current one.
    void BuildBookmarkMenu(TBrnCustomMemo* editor, QMenu* popup, std::function<void()> onShowLineNumbers,
                           std::function<void()> onShowParagraphNumbers);
    // A bookmark item of that menu was chosen (its "hint" property is the number).
    void OnBookMarkClick(QObject* sender);

    // Scope 0 the current document, 1 the open documents, 2 the whole file,
    // 3 the scope stored last.
    void FillBookmarkTree(int scope);
    void RefreshBookmarkTree(int scope);
    int StoredScope = 2;

    // Removes the ten bookmarks of the editor's gutter.
    void ClearBookmarks(TBrnCustomMemo* editor);
    // The Delete key in the panel: asks (OK only) and deletes the bookmarks
    // of the file selected there.
    void DeleteSelectedFileBookmarks();
    // Deletes a file's bookmarks: the gutter of its open editor, its node
    // and its section; the file is written.
    void DeleteFileBookmarks(const QString& fileName);

    // The open editor holding the file (exact name, either kind), not the
    // second editor of a split view.
    TBrnCustomMemo* OpenEditorOf(const QString& fileName) const;

    // The tree text of bookmark index where the editor's gutter holds it now,
    // its line and line text after the edits since it was stored, and its
    // position; empty when it is not set. Nothing is stored.
    QString CurrentNodeText(TBrnCustomMemo& editor, int index, qint64& position) const;

    // The bookmark file as held in memory.
    TMemIniFile& IniFile() const { return *m_ini; }
    // Reads the file again into a fresh copy (the panel's Init).
    void ReloadIniFile();
    // Writes the file; a failure is reported to the user, once per problem.
    bool UpdateFile();
    // Lets the file go without writing it.
    void ReleaseIniFile();

private:
    void LoadIni(const QString& fileName);
    QString ValueFor(TBrnCustomMemo& editor, qint64 position) const;
    bool Write(const QString& section, const QString& key, const QString& value);
    void ReportProblem(const QString& text);
    // Brings the tree up to date for one file without refilling it.
    void RefreshFileNode(const QString& section);
    void RefreshAfterStore(const QString& section);
    // The file's bookmark node with its children; nullptr when it has none.
    QTreeWidgetItem* MakeFileNode(const QString& section);
    void ExpandOnly(const QString& section);
    // The names of the files that a scope lists.
    QStringList ScopeFiles(int scope) const;

    TBookmarkServices m_services;
    std::unique_ptr<TMemIniFile> m_ini;
    QString m_fileName;
    QString m_loadProblem; // the file could not be read: it is never written
    bool m_loadProblemShown = false;
    QString m_refused; // why a write of the running store was refused
    TBrnCustomMemo* m_active = nullptr;
    QPointer<QObject> m_activeAlive; // the active editor's widget, to know it still lives
    QPointer<TBookmarker> m_panel;
    int m_filledScope = -1; // the scope the tree shows, -1 none
};

// The program's one bookmark handler; nullptr while there is none.
extern TBookMarkHandler* BookMarkHandler;

// The images of the bookmarks 0-9 and, at 10, of a document.
QIcon BookmarkImage(int index);
