#pragma once

#include "app/dispatch/OneShotTimer.h"
#include "core/dispatch/Services.h"

#include <QObject>

#include <vector>

// Scripted stand-ins for the dispatcher's services, for running commands
// headless in tests. Each records what it was asked to do.

class TFixedClock : public IClock
{
public:
    explicit TFixedClock(QDateTime now = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))) : m_now(std::move(now)) {}
    QDateTime Now() const override { return m_now; }
    void Set(const QDateTime& now) { m_now = now; }
    void Advance(int milliseconds) { m_now = m_now.addMSecs(milliseconds); }

private:
    QDateTime m_now;
};

class TFakeShellService : public IShellService
{
public:
    enum TKind { skUrl, skFile, skFolder };
    struct TCall
    {
        TKind Kind = skUrl;
        QString Target; // the URL as text, or the path
    };

    bool OpenFile(const QString& fileName) override;
    bool OpenFolder(const QString& folder) override;

    // What every call that reached the desktop answers (a refused scheme
    // never gets this far and is not recorded).
    bool Result = true;
    const std::vector<TCall>& Calls() const { return m_calls; }

protected:
    bool DoOpenUrl(const QUrl& url) override;

private:
    std::vector<TCall> m_calls;
};

class TFakeMainWindow : public IMainWindow
{
public:
    TMainWindowFlags& Flags() override { return m_flags; }
    bool CreationFinished() const override { return Created; }
    void RequestClose() override { ++CloseRequests; }
    void CloseWithoutQuery() override { ++ClosesWithoutQuery; }
    void PopupTabMenu() override { ++TabMenuPopups; }
    QStackedWidget* TopPanel() override { return Panel; }
    bool AttachSplitDown() const override { return AttachSplit; }
    void SetAttachSplitDown(bool down) override { AttachSplit = down; }
    bool LineNumbersDown() const override { return LineNumbers; }
    bool BookmarkPanelShown() const override { return BookmarkPanel; }
    void SelectSyntaxItem(int tag) override { SyntaxItems.push_back(tag); }
    void ShowSyntaxButton(int classIndex, const QString& className) override
    {
        SyntaxButtons.push_back({classIndex, className});
    }
    void ReleaseAtShutdown(TShutdownStep step) override { ShutdownSteps.push_back(step); }
    TBarManager* Bars() override { return BarsOf; }
    IStatusBar* StatusBar() override { return StatusOf; }
    void SetCaption(const QString& caption) override { CaptionText = caption; }
    QString Caption() const override { return CaptionText; }
    void SetTrayTip(const QString& tip) override { TrayTip = tip; }
    void SetDropEditor(QObject* editor) override { DropEditor = editor; }
    QMainWindow* Widget() override { return WindowWidget; }

    struct TSyntaxButton
    {
        int ClassIndex = 0;
        QString ClassName;
    };

    bool Created = true;
    int CloseRequests = 0;
    int ClosesWithoutQuery = 0;
    int TabMenuPopups = 0;
    QStackedWidget* Panel = nullptr;
    bool AttachSplit = false;
    bool LineNumbers = false;
    bool BookmarkPanel = false;
    std::vector<int> SyntaxItems;
    std::vector<TSyntaxButton> SyntaxButtons;
    std::vector<TShutdownStep> ShutdownSteps;
    // The window's named controls and status bar, when a test gives them.
    TBarManager* BarsOf = nullptr;
    IStatusBar* StatusOf = nullptr;
    QString CaptionText;
    QString TrayTip;
    QObject* DropEditor = nullptr;
    // The window the bars are laid out in, when a test gives one.
    QMainWindow* WindowWidget = nullptr;

private:
    TMainWindowFlags m_flags;
};

// An editor as far as commands see one.
class TFakeEditor : public QObject, public IEditorAccess
{
    Q_OBJECT

public:
    explicit TFakeEditor(int kind = 1, int tag = 0, QObject* parent = nullptr);

    QObject* Object() override { return this; }
    int EditorKind() const override { return Kind; }
    int Tag() const override { return PageTag; }
    bool IsSplitEditor() const override { return Split; }
    QString DocClassName() const override { return ClassName; }
    std::optional<TXMLSyntaxDoc> SyntaxDoc() const override { return Doc; }
    bool HighlightingApplied() const override { return Applied; }
    void SetHighlightingApplied(bool applied) override { Applied = applied; }

    int Kind = 1;
    int PageTag = 0;
    bool Split = false;
    QString ClassName = QStringLiteral("TXT");
    std::optional<TXMLSyntaxDoc> Doc;
    bool Applied = false;
};

// One current page with a main editor and perhaps a split view.
class TFakePageAccess : public IPageAccess
{
public:
    int CurrentPageKind() const override { return PageKind; }
    IEditorAccess* ActiveEditor() override;
    IEditorAccess* MainEditor() override;
    IEditorAccess* SplitEditor() override;
    IEditorAccess* EditorOf(QObject* object) override;
    void EnablePageTimer() override { ++PageTimerStarts; }

    // Makes an editor page of the editor's kind current, with the editor as
    // its main view.
    void ShowEditorPage(TFakeEditor* main, TFakeEditor* split = nullptr);
    // Makes an extension page (no editors) current.
    void ShowExtensionPage();

    int PageKind = pkNone;
    TFakeEditor* Main = nullptr;
    TFakeEditor* Split = nullptr;
    bool SplitHasFocus = false;
    // Editors of other pages, still known to EditorOf.
    std::vector<TFakeEditor*> OtherEditors;
    int PageTimerStarts = 0;
};

class TFakeHighlightingManager : public IHighlightingManager
{
public:
    struct TReplaced
    {
        QString ClassName;
        TXMLSyntaxDoc Doc;
    };
    void ReplaceSyntaxDoc(const QString& className, const TXMLSyntaxDoc& doc) override;
    const std::vector<TReplaced>& Replaced() const { return m_replaced; }

    // Records the editor's object and, like the real one, sets its flag
    // unless it was set.
    void SetMemoHighlight(IEditorAccess& editor) override;
    void RemoveMemoHighlight(IEditorAccess& editor, bool reapply) override;
    // The editors given the highlighting, in order (their objects).
    std::vector<QObject*> Applied;
    struct TRemoved
    {
        QObject* Editor = nullptr;
        bool Reapply = false;
    };
    std::vector<TRemoved> Removed;

private:
    std::vector<TReplaced> m_replaced;
};

// Projects kept as a list of file names, each with the files it lists.
class TFakeProjects : public IProjectAccess
{
public:
    int AddProject(const QString& fileName) override;
    bool LoadProject(int index) override;
    QObject* ProjectObject(int index) override;
    void CloseProject(const QString& fileName) override;
    QString SelectedProjectFile() override { return Selected; }
    QStringList ProjectFiles(const QString& fileName) override;
    void CloseAllProjects() override;
    int ProjectCount() const override { return int(Projects.size()); }

    struct TProject
    {
        QString FileName;
        QStringList Files;
        bool Loaded = false;
    };
    std::vector<TProject> Projects;
    QString Selected;
    // What LoadProject answers.
    bool LoadResult = true;
    // Makes ProjectObject answer something to compare against.
    QObject Object;
    int ClosedAll = 0;
};

// Every fake at once:
//
//   TFakeServices fakes;
//   TOvEventHandler dispatcher(fakes.Services());
//   fakes.Timers.Advance(100);
struct TFakeServices
{
    TFixedClock Clock;
    TFakeShellService Shell;
    TManualTimerFactory Timers;
    TFakeMainWindow MainWindow;
    TFakePageAccess Pages;
    TFakeHighlightingManager Highlighting;
    TFakeProjects Projects;

    TDispatchServices Services()
    {
        return {.Clock = &Clock,
                .Shell = &Shell,
                .Timers = &Timers,
                .MainWindow = &MainWindow,
                .Pages = &Pages,
                .Highlighting = &Highlighting,
                .Projects = &Projects};
    }
};
