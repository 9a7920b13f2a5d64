// The project commands (open projects in the Projects panel, a document
// added to or removed from its project, the Pascal parse and its block
// marks) and the procedure bar (its list, search box and keys).

#include "app/commands/ProjectCommands.h"
#include "app/commands/PanelCommands.h"
#include "app/shared/DockSites.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/OpenDecision.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ThemeIcons.h"
#include "tools/procedures/ProcListModel.h"
#include "tools/procedures/ProcParserU.h"
#include "tools/projects/ProjectGUIClassU.h"
#include "tools/projects/ProjectIntf.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using enum TEventId;

namespace {

// A project as the events send it: QObject with the project's file name.
class TProjectHandle : public QObject
{
public:
    // The project must not be null, as the body reads it; HandleOf turns null away before it makes
    // a handle.
    explicit TProjectHandle(TProjectPtr project) : Project(std::move(project))
    {
        // Read from the member, because the parameter is empty after the move. The property is a
        // copy taken now and does not follow a later change of the project's name.
        setProperty("ProjectFileName", Project->ProjectFileName);
    }
    // A shared owner: the project stays alive as long as its handle, even after the collection has
    // dropped it.
    TProjectPtr Project;
};

// Null when the dispatcher works with another kind of project access, so callers test the answer
// before using it.
TProjectAccess* AccessOf(TOvEventHandler& d)
{
    return dynamic_cast<TProjectAccess*>(&d.Projects());
}

// The text now in panel 6, empty without a status bar. Commands keep it before they show
// "Parsing..." and put it back afterwards.
QString StatusText(TOvEventHandler& d)
{
    IStatusBar* bar = d.MainWindow().StatusBar();
    return bar ? bar->PanelText(6) : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// The open projects

TProjectAccess::TProjectAccess(TOvEventHandler& dispatcher) : m_dispatcher(dispatcher) {}

TProjectAccess::~TProjectAccess()
{
    // The GUI object was built on m_collection and its callbacks use this object, so it goes
    // first, while the other members still exist, whatever order they are declared in.
    m_gui.reset();
}

int TProjectAccess::AddProject(const QString& fileName)
{
    return m_collection.AddProject(fileName);
}

// The second half of opening: AddProject lists the project, this reads its file. A failed read
// takes the project off the list again, so a false answer leaves nothing half open. An index
// without a project is false too, without a message.
bool TProjectAccess::LoadProject(int index)
{
    // This shared pointer also keeps the project alive in the error branch, where its name is
    // still needed for the message after the collection has let it go.
    const TProjectPtr project = m_collection.Project(index);
    if (!project)
        return false;
    try {
        project->LoadFromFile(project->ProjectFileName, false);
        return true;
    } catch (const EProjectFileError& error) {
        // The tree stays as it was: the project is not listed.
        m_collection.RemoveProject(project->ProjectFileName);
        ShowMessageDlg(QStringLiteral("The project \"%1\" could not be read:\r\n%2")
                           .arg(project->ProjectFileName, error.Message),
                       mtError, mbOK);
        return false;
    }
}

// Gives one QObject per project: a second call for the same project finds the handle made before.
// Old handles are dropped only when a new one has to be made, so a pointer handed out can end at a
// later call for another project once its own project has left the collection.
QObject* TProjectAccess::HandleOf(const TProjectPtr& project)
{
    if (!project)
        return nullptr;
    for (const auto& handle : m_handles)
        if (static_cast<TProjectHandle*>(handle.get())->Project == project)
            return handle.get();
    // Handles of projects no longer listed or shown go.
    std::erase_if(m_handles, [this](const std::unique_ptr<QObject>& h) {
        const TProjectPtr& p = static_cast<TProjectHandle*>(h.get())->Project;
        // Being listed under the same name is not enough. RewriteProject closes a project and
        // opens its file again, which can put a different object under the old name; the handle of
        // the earlier object must go then.
        return !m_collection.Find(p->ProjectFileName) || m_collection.Find(p->ProjectFileName) != p;
    });
    // Added after the clearing, so a project that is not in the collection still gets its handle
    // here.
    m_handles.push_back(std::make_unique<TProjectHandle>(project));
    return m_handles.back().get();
}

// The way back from an event's sender to its project. A null sender or one of another class gives
// null.
TProjectPtr TProjectAccess::ProjectOfHandle(QObject* handle)
{
    auto* h = dynamic_cast<TProjectHandle*>(handle);
    return h ? h->Project : nullptr;
}

QObject* TProjectAccess::ProjectObject(int index)
{
    return HandleOf(m_collection.Project(index));
}

void TProjectAccess::CloseProject(const QString& fileName)
{
    // With a tree the closing is left to the GUI object, which works on the same collection;
    // without one the collection is changed directly.
    if (m_gui)
        m_gui->CloseProject(fileName);
    else
        m_collection.RemoveProject(fileName);
}

QString TProjectAccess::SelectedProjectFile()
{
    const TProjectPtr project = ActiveProject();
    return project ? project->ProjectFileName : QString();
}

// An empty list can mean two things: the project is not open, or it has no files.
QStringList TProjectAccess::ProjectFiles(const QString& fileName)
{
    const TProjectPtr project = m_collection.Find(fileName);
    return project ? project->Files() : QStringList();
}

void TProjectAccess::CloseAllProjects()
{
    if (m_gui)
        m_gui->CloseAllProjects();
    // Runs with or without a tree, so the collection is cleared in both cases.
    m_collection.Clear();
}

int TProjectAccess::ProjectCount() const
{
    return m_collection.Count();
}

// Takes ownership of the GUI object and connects it to the dispatcher; the one set before is
// destroyed. The callbacks hold this object and are stored in the GUI object it owns. Null just
// removes the tree, after which ActiveProject answers null.
void TProjectAccess::SetGui(std::unique_ptr<TProjectGUIClass> gui)
{
    m_gui = std::move(gui);
    if (!m_gui)
        return;
    // The lambdas capture d by reference, which binds them to the dispatcher itself and not to
    // this local name, so they stay valid after the function returns.
    TOvEventHandler& d = m_dispatcher;
    m_gui->OnActiveProjectChanged = [this, &d](const TProjectPtr& project) {
        // With no active project HandleOf gives null, and the event still goes out, so the buttons
        // hear of that change as well.
        d.HandleViewEvent(HandleOf(project), evUpdateProjectButtons);
    };
    m_gui->OnOpenFile = [&d](const QString& path, int mode) {
        d.HandleEvent(nullptr, evOpenFile, {.S = path, .J1 = -1, .J2 = mode, .J3 = -1});
    };
    m_gui->OnProjectMenu = [&d](const TProjectPtr&, bool canAddFiles, const QPoint& pos) {
        TBarManager* bars = d.MainWindow().Bars();
        if (!bars)
            return;
        // The items are set just before the menu opens, because the answer depends on the node
        // clicked and on the projects open now. Closing all needs at least two projects: with one
        // open, 1 > 1 is false and the item is disabled.
        bars->SetVisible(QStringLiteral("AddFilesToProjectPopupItem"), canAddFiles);
        bars->SetEnabled(QStringLiteral("CloseAllProjectsMenuItem"), d.Projects().ProjectCount() > 1);
        if (QMenu* menu = bars->Popup(QStringLiteral("ProjectPopup")))
            menu->popup(pos);
    };
    m_gui->OnFileMenu = [&d](const TProjectPtr&, const QPoint& pos) {
        TBarManager* bars = d.MainWindow().Bars();
        if (QMenu* menu = bars ? bars->Popup(QStringLiteral("ProjectFilePopup")) : nullptr)
            menu->popup(pos);
    };
}

// Which project is active is known to the tree alone. Until the Projects panel has been made there
// is no active project, even when the collection holds some.
TProjectPtr TProjectAccess::ActiveProject() const
{
    return m_gui ? m_gui->ActiveProject() : nullptr;
}

std::unique_ptr<IProjectAccess> NewProjectAccess(TOvEventHandler& dispatcher)
{
    // The editors' code completion parses with projects of the same kind.
    if (!EditorServices().NewPascalProject)
        EditorServices().NewPascalProject = [] { return std::make_shared<TProjectClass>(); };
    return std::make_unique<TProjectAccess>(dispatcher);
}

// ---------------------------------------------------------------------------
// Block marks

namespace {

// The whole text must be a number, blanks around it aside: " 12 " gives 12, while "12a" and an
// empty text throw. ParseDocument catches this, logs it and answers 2.
int Number(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString());
    return value;
}

} // namespace

// Reads the part between the first two percent signs, written line:column#line:column with lines
// counted from 1. For "x%5:3#9:1%y" the part is "5:3#9:1": marks[5] becomes the start with column
// 3, marks[9] the end with column 1, and marks[8] the line before the end. All three carry
// BlockFirst 4 and BlockLast 8, which are paragraphs counted from 0.
void SetBlockMarks(std::vector<TLineProcData>& marks, const QString& parseResult)
{
    const qsizetype first = parseResult.indexOf(u'%');
    const qsizetype second = first < 0 ? -1 : parseResult.indexOf(u'%', first + 1);
    // Without a second percent sign the length is -1, which makes mid take the rest of the text.
    const QString position = first < 0 ? QString()
                                        : parseResult.mid(first + 1, second < 0 ? -1 : second - first - 1);
    // Splitting an empty text still gives one empty element, so pairs[0] exists; it then fails the
    // size test below and throws.
    const QStringList pairs = position.split(u'#');
    const QStringList start = pairs[0].split(u':');
    const QStringList end = pairs.size() > 1 ? pairs[1].split(u':') : start;
    // Malformed text throws and so ends the caller's whole parse, while a well-formed position
    // that does not fit the marks is passed over quietly further down.
    if (start.size() != 2 || end.size() != 2)
        throw std::invalid_argument(QStringLiteral("'%1' is not a block position").arg(position).toStdString());
    const int l1 = Number(start[0]), c1 = Number(start[1]), l2 = Number(end[0]), c2 = Number(end[1]);
    // A position outside the document's lines, or a block that ends before
    // it starts, marks nothing.
    const int count = int(marks.size());
    // Past this test 1 <= l1 <= l2 < count holds, so the indexes l1, l2 and l2 - 1 used below all
    // lie inside the vector.
    if (l1 < 1 || l2 < l1 || l2 >= count)
        return;
    marks[size_t(l1)] = {.BlockFirst = l1 - 1, .BlockLast = l2 - 1, .Column = c1, .IsStart = true};
    marks[size_t(l2)] = {.BlockFirst = l1 - 1, .BlockLast = l2 - 1, .Column = c2};
    if (!IsBlockMark(marks[size_t(l2 - 1)]))
        marks[size_t(l2 - 1)] = {.BlockFirst = l1 - 1, .BlockLast = l2 - 1, .Column = c1, .BeforeEnd = 1};
}

std::vector<TLineProcData> NoBlockMarks(size_t count)
{
    // BlockFirst is -1 for a line without a mark; SetBlockMarks writes 0 or more there, since its
    // lines begin at 1.
    return std::vector<TLineProcData>(count, TLineProcData{.BlockFirst = -1});
}

namespace {

// 147: the document's Pascal parse gives its procedure-block marks.
int ParseDocument(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TDispatcherState& state = d.State();
    // From here on each way out must run finish, or Parsing and StatusHold would stay set after
    // the command has ended.
    state.Parsing = true;
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    const QString kept = StatusText(d);
    d.HandleViewEvent(nullptr, evSetStatusText, {.I2 = 1, .S1 = QStringLiteral("Parsing...")});
    // The hold begins after "Parsing..." is shown, and finish ends it before the kept text
    // returns, so neither of the two changes is made under the hold.
    state.StatusHold = true;
    const auto finish = [&] {
        state.Parsing = false;
        state.StatusHold = false;
        d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = kept});
    };
    try {
        if (!editor || editor->Memo().ParagraphCount() == 0 || editor->Memo().Text().isEmpty()) {
            finish();
            return 0;
        }
        TProjectAccess* access = AccessOf(d);
        // The active project is preferred; without one a fresh project serves this parse alone and
        // then lives on through the editor it is given to. Its results are read from the project
        // object, so the local pointer must hold it throughout.
        TProjectPtr project = access ? access->ActiveProject() : nullptr;
        if (!project)
            project = std::make_shared<TProjectClass>();
        // Taken before the parse, because an editor that has gone could no longer be asked for its
        // object.
        const QPointer<QObject> alive(SenderOf(editor));
        const QString text = editor->Memo().Text();
        project->ParsePascalSource(QString(), text);
        // The wait let other commands run: the editor may be gone.
        if (!alive) {
            finish();
            return 0;
        }
        editor->SetProject(project);
        editor->ClearParseItems();
        // The marks are indexed by line from 1, so one entry more than the paragraphs is the least
        // needed; the rest is spare room. A document of 200 paragraphs gets 10201 entries, indexes
        // 0 to 10200.
        std::vector<TLineProcData> marks = NoBlockMarks(size_t(editor->Memo().ParagraphCount() + 10001));
        for (const QString& result : project->ParseResult3)
            if (!result.isEmpty())
                SetBlockMarks(marks, result);
        // Handed over only after every result has been read, so a malformed one that throws cannot
        // leave the editor with part of the new marks.
        editor->ParseObjects = std::move(marks);
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogException(error, QStringLiteral("TOvEventHandler"), QStringLiteral("evParseDocument"));
        finish();
        return 2;
    }
    finish();
    return 0;
}

// 148: from a block's first line to its last, and back.
int JumpToMatchingBlock(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    if (!editor || editor->ParseObjects.empty())
        return 0;
    const std::vector<TLineProcData>& marks = editor->ParseObjects;
    const qsizetype par = editor->Memo().CaretPar();
    // The caret's paragraph counts from 0 and the marks from 1, so par + 1 is the caret's own
    // line. It is limited to the last entry, as the document may have grown since the parse.
    qsizetype at = qMin<qsizetype>(par + 1, qsizetype(marks.size()) - 1);
    if (!IsBlockMark(marks[size_t(at)])) {
        // No mark on the caret's line: the search starts one line above it and goes up to the
        // nearest mark, or to index 0, which the test after the loop checks again.
        at = qMin<qsizetype>(par, qsizetype(marks.size()) - 1);
        while (at > 0 && !IsBlockMark(marks[size_t(at)]))
            --at;
    }
    if (!IsBlockMark(marks[size_t(at)]))
        return 0;
    const TLineProcData mark = marks[size_t(at)];
    if (mark.BeforeEnd)
        return 0;
    editor->Memo().SetParBackground(par, editor->GetClearLineColor());
    // The jump stays inside the document.
    const qsizetype last = editor->Memo().ParagraphCount() - 1;
    // The marks date from the last parse and may name paragraphs that the document no longer has.
    const qsizetype target = qBound<qsizetype>(0, qsizetype(par == mark.BlockFirst ? mark.BlockLast : mark.BlockFirst), last);
    editor->Memo().SetCaretPar(target);
    editor->Memo().SetCaretCol(qMax(0, mark.Column));
    if (target != par)
        editor->ScrollToMiddle();
    return 0;
}

// ---------------------------------------------------------------------------
// A document added to or removed from the active project

QString StripSeparators(QString folder)
{
    // Lets two spellings of a folder compare as equal. With '/' as separator "/src//" becomes
    // "/src", while a lone "/" stays, because one character is always kept.
    const QChar separator = ProjectPathSeparator(folder);
    while (folder.size() > 1 && folder.endsWith(separator))
        folder.chop(1);
    return folder;
}

// Writes the project's files and reads the project again from its file.
int RewriteProject(TOvEventHandler& d, const TProjectPtr& project)
{
    // A copy, since the name is needed again after the project has been closed.
    const QString file = project->ProjectFileName;
    try {
        WriteProjectFile(file, project->Files());
    } catch (const EProjectFileError& error) {
        ShowMessageDlg(error.Message, mtError, mbOK);
        return 2;
    }
    // Only after a successful write: the project is read back from the file, so closing it first
    // would risk losing the change. Afterwards the caller's pointer refers to the closed object,
    // no longer to the open project.
    d.Projects().CloseProject(file);
    d.HandleEvent(nullptr, evOpenProject, {.S = file});
    return 0;
}

// 177: the current document joins the active project.
int AddFileToProject(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TProjectAccess* access = AccessOf(d);
    // The page's document, also while its split view has the focus.
    TBrnCustomMemo* editor = MainMemo(d);
    const TProjectPtr project = access ? access->ActiveProject() : nullptr;
    // Where nothing can be added the user is told why, as the button gives
    // no other sign.
    if (!project) {
        ShowMessageDlg(QStringLiteral("There is no active project to add the document to."), mtInformation, mbOK);
        return 0;
    }
    if (!editor) {
        ShowMessageDlg(QStringLiteral("There is no document to add to the project."), mtInformation, mbOK);
        return 0;
    }
    if (editor->FileName.isEmpty()) {
        ShowMessageDlg(QStringLiteral("Please save the document to disk before adding it to the project."),
                       mtInformation, mbOK);
        return 0;
    }
    // Written as the program's own format, any other kind of project would
    // be lost.
    if (!IsOwnProjectFile(project->ProjectFileName)) {
        ShowMessageDlg(NotOwnProjectMessage(project->ProjectFileName), mtWarning, mbOK);
        return 2;
    }
    if (!IsStorableProjectPath(editor->FileName)) {
        ShowMessageDlg(RefusedAdditionMessage({.Unstorable = {editor->FileName}}), mtWarning, mbOK);
        return 2;
    }
    QString folder, name;
    SplitProjectPath(editor->FileName, folder, name);
    // Folder and name of a file share one index in two parallel lists, so the loop stops at the
    // shorter one. Names must match exactly; folders may differ in trailing separators.
    for (qsizetype i = 0; i < project->NameList.size() && i < project->FolderList.size(); ++i)
        if (project->NameList[i] == name && StripSeparators(project->FolderList[i]) == StripSeparators(folder)) {
            ShowMessageDlg(RefusedAdditionMessage({.Listed = {editor->FileName}}), mtInformation, mbOK);
            return 0;
        }
    // Both lists grow together, or each later index would pair a name with the wrong folder.
    project->FolderList << folder;
    project->NameList << name;
    editor->OpenedFromProject = true;
    return RewriteProject(d, project);
}

// 178: I2 set removes the tree's selected file, else the current document.
int RemoveFileFromProject(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    TProjectAccess* access = AccessOf(d);
    const TProjectPtr project = access ? access->ActiveProject() : nullptr;
    if (!project)
        return 0;
    if (!IsOwnProjectFile(project->ProjectFileName)) {
        ShowMessageDlg(NotOwnProjectMessage(project->ProjectFileName), mtWarning, mbOK);
        return 2;
    }
    qsizetype index = -1;
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (a.I2) {
        QTreeWidget* tree = access->Gui() ? access->Gui()->Tree() : nullptr;
        QTreeWidgetItem* node = tree ? tree->currentItem() : nullptr;
        // The selected file counts only when its parent node belongs to the active project. A file
        // of another project leaves index at -1, and nothing is removed.
        if (node && access->Gui()->ProjectOf(node->parent()) == project)
            index = TProjectGUIClass::EntryIndexOf(node);
    } else if (editor && !editor->FileName.isEmpty()) {
        for (qsizetype i = 0; i < project->NameList.size() && i < project->FolderList.size(); ++i)
            // Exactly: a.txt and A.txt are two files.
            if (JoinProjectPath(project->FolderList[i], project->NameList[i]) == editor->FileName) {
                index = i;
                break;
            }
    }
    // One test for both ways of choosing: no file found, or an index beyond either list.
    if (index < 0 || index >= project->NameList.size() || index >= project->FolderList.size())
        return 0;
    project->FolderList.removeAt(index);
    project->NameList.removeAt(index);
    // A file picked in the tree need not be the current document, so the editor's flag changes
    // only when the document itself was the one removed.
    if (!a.I2 && editor)
        editor->OpenedFromProject = false;
    return RewriteProject(d, project);
}

// ---------------------------------------------------------------------------
// The Projects panel

// 255: I1 shows the Projects panel, its tree made on first use; I1 clear
// hides it. The right dock's rules are ShowRightDockPanel's.
int ShowProjectPanel(TOvEventHandler& d, QObject*, TEventId, TViewArgs& a)
{
    // Until this callback has run there is no GUI object and so no active project: adding,
    // removing and FillProjectTree have nothing to work on. Without a TProjectAccess the panel
    // still shows, with an empty tree.
    return ShowRightDockPanel(d, QStringLiteral("dxProjectDockPanel"), a.I1 != 0, [&d](TDockPanel& panel) {
        auto* tree = new QTreeWidget;
        tree->setObjectName(QStringLiteral("ProjectTree"));
        panel.SetContent(tree);
        if (TProjectAccess* access = AccessOf(d))
            access->SetGui(std::make_unique<TProjectGUIClass>(tree, access->Collection()));
    });
}

// 242: the project just loaded gets its node.
int FillProjectTree(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs&)
{
    TProjectAccess* access = AccessOf(d);
    const TProjectPtr project = TProjectAccess::ProjectOfHandle(sender);
    if (access && access->Gui() && project)
        access->Gui()->FillProject(project);
    return 0;
}

// ---------------------------------------------------------------------------
// The procedure bar

// The list box: a combo box whose drop-down is a four-column tree.
class TProcBoxView : public IProcListView
{
public:
    TProcBoxView(QComboBox* box, QLineEdit* search) : m_box(box), m_search(search)
    {
        // The model and the view are children of the combo box and go with it. m_box and m_model
        // are plain pointers, so this object must not be used once the box is gone; ProcBar drops
        // it then.
        m_model = new TProcListModel(box);
        auto* view = new QTreeView(box);
        view->setRootIsDecorated(false);
        view->setHeaderHidden(true);
        view->setAllColumnsShowFocus(true);
        view->setUniformRowHeights(true);
        box->setModel(m_model);
        box->setView(view);
        // The closed box shows the text of the second column, the widest one.
        box->setModelColumn(1);
        const int widths[] = {56, 225, 75, 25};
        for (int c = 0; c < 4; ++c)
            view->setColumnWidth(c, widths[c]);
        // 416 pixels, 35 more than the 381 the four columns take together.
        view->setMinimumWidth(56 + 225 + 75 + 60);
    }
    void BeginUpdate() override
    {
        // Painting stops before the model begins its change and resumes after the model has ended
        // it, so half-filled rows are not drawn. Calls must come in pairs, or the box stays
        // without painting.
        m_box->setUpdatesEnabled(false);
        m_model->BeginUpdate();
    }
    void EndUpdate() override
    {
        m_model->EndUpdate();
        m_box->setUpdatesEnabled(true);
    }
    void ClearRows() override { m_model->ClearRows(); }
    void AddRow(int entry, int picture, const QString& name, const QString& kind, const QString& line) override
    {
        m_model->AddRow(entry, picture, name, kind, line);
    }
    int RowCount() const override { return m_model->rowCount(); }
    // A row number is not enough, because filtering changes which rows there are. The model gives
    // back the entry number that AddRow stored with the row.
    int SelectedEntry() const override { return m_model->Entry(m_box->currentIndex()); }
    bool HasSelection() const override { return m_box->currentIndex() >= 0; }
    void SelectRow(int row) override { m_box->setCurrentIndex(row); }
    QString SearchText() const override { return m_search ? m_search->text() : QString(); }

private:
    QComboBox* m_box;
    QPointer<QLineEdit> m_search;
    TProcListModel* m_model;
};

// What the procedure bar's handlers share. The window owns the controls, so they are held by
// QPointer and can turn null at any time; the view and the parser are owned here.
struct TProcBar
{
    QPointer<QGroupBox> Bar;
    QPointer<QLineEdit> Search;
    QPointer<QComboBox> Box;
    QPointer<QToolButton> Rebuild;
    // Declared before Parser, which is built on it: members are destroyed in reverse order, so the
    // parser goes first.
    std::unique_ptr<TProcBoxView> View;
    std::unique_ptr<TProcParser> Parser;
    std::atomic<bool> Abort{false};
    // Counts the scans started, so that ParseProcedures can tell when a newer one has overtaken
    // it.
    int Generation = 0;
    // Set while typing refills the list, so that a choice signalled by the box meanwhile does not
    // move the caret.
    bool Typing = false;
};

// The bar of the main window; a window that went took its controls along,
// and the list and its parser go with them.
TProcBar& ProcBar()
{
    static TProcBar bar;
    // The box is gone but its view object is left: the window was destroyed. The parser is dropped
    // before the view it was given.
    if (!bar.Box && bar.View) {
        bar.Parser.reset();
        bar.View.reset();
    }
    return bar;
}

// Also serves as a state: a search box holding exactly this text counts as not yet used. Code that
// sets or tests the hint has to use this constant.
const QString kSearchHint = QStringLiteral("Search...");

// Takes the hint away and replaces its italic font with the one for typing. Does nothing when the
// box holds other text, so it can be called again at will.
void ClearProcSearchHint()
{
    TProcBar& bar = ProcBar();
    if (!bar.Search || bar.Search->text() != kSearchHint)
        return;
    QSignalBlocker block(bar.Search);
    bar.Search->clear();
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    bar.Search->setFont(font);
    bar.Search->setFixedHeight(22);
}

// The selected routine: the caret goes to its line, in the middle of the view.
void GotoSelected(TOvEventHandler& d)
{
    TProcBar& bar = ProcBar();
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!bar.Parser || !editor)
        return;
    const int line = bar.Parser->GotoSelectedProc();
    if (line <= 0)
        return;
    editor->ClearLineMarker();
    const qsizetype last = editor->Memo().ParagraphCount() - 1;
    editor->Memo().SetCaretPar(qBound<qsizetype>(0, qsizetype(line - 1), last));
    editor->Memo().SetCaretCol(0);
    editor->ScrollToMiddle();
    d.HandleEvent(nullptr, evFocusEditor);
    d.HandleViewEvent(SenderOf(editor), evGotoLine, {.J1 = int(editor->GetCurrentLineColor())});
}

class TProcKeys : public QObject
{
public:
    explicit TProcKeys(TOvEventHandler& d, QObject* parent) : QObject(parent), m_d(d) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        TProcBar& bar = ProcBar();
        if (!bar.Box || watched != bar.Search)
            return false;
        try {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The filter sees the key before the search box does, so the first character typed
            // does not land behind the hint.
            if (bar.Search && bar.Search->text() == kSearchHint)
                ClearProcSearchHint();
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Enter in the search box takes the first row, whatever row was selected before.
                if (bar.Box->count() > 0)
                    bar.Box->setCurrentIndex(0);
                bar.Box->hidePopup();
                GotoSelected(m_d);
                return true;
            case Qt::Key_Up:
            case Qt::Key_Down: {
                const int step = key->key() == Qt::Key_Up ? -1 : 1;
                // Stays within the rows: with nothing selected (-1) Down gives 0, and Up gives -2,
                // raised to 0. qMax keeps the upper limit at 0 for an empty list. Setting the
                // index from code does not emit activated, so the caret in the editor stays where
                // it is.
                bar.Box->setCurrentIndex(qBound(0, bar.Box->currentIndex() + step, qMax(0, bar.Box->count() - 1)));
                return true;
            }
            case Qt::Key_Escape:
                bar.Box->hidePopup();
                m_d.HandleEvent(nullptr, evFocusEditor);
                return true;
            case Qt::Key_Control:
                bar.Box->hidePopup();
                return false;
            case Qt::Key_Shift:
                return false;
            default:
                return false;
            }
        } catch (const std::exception& error) {
            // The exception ends here, because Qt does not support exceptions that leave an event
            // handler.
            if (BrnLogger)
                BrnLogger->LogException(error, QStringLiteral("TBrnMainForm"), QStringLiteral("ProcSearchEditKeyDown"));
        }
        return false;
    }

private:
    TOvEventHandler& m_d;
};

// The dropped-down list takes the keyboard, but the search box is where the
// user types: what edits text goes on to the box, which filters the list as
// it changes; moving in the list and closing it stay the list's. Enter
// chooses the row picked in the list (the first without one) here, on the
// key press itself: the list's own choice comes before the key press, which
// then reached the editor the choice had focused and broke its line.
class TProcPopupKeys : public QObject
{
public:
    TProcPopupKeys(TOvEventHandler& d, QComboBox* box, QLineEdit* search)
        : QObject(box->view()), m_d(d), m_box(box), m_search(search)
    {
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) || !m_search || !m_box)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Qt may send a ShortcutOverride before the key press; accepting it keeps Enter from
            // firing a shortcut. The choice itself waits for the KeyPress and so is made once.
            event->accept();
            if (event->type() == QEvent::KeyPress) {
                // The row highlighted in the open list can differ from the box's current row, so
                // it is read from the view. setCurrentIndex does not emit activated, which leaves
                // GotoSelected below as the one jump.
                const QModelIndex picked = m_box->view()->currentIndex();
                m_box->setCurrentIndex(picked.isValid() ? picked.row() : 0);
                m_box->hidePopup();
                GotoSelected(m_d);
            }
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Escape:
        case Qt::Key_F4:
            return false;
        default:
            // Shift is not among these modifiers, so capitals still reach the search box, while
            // combinations with Ctrl, Alt or Meta stay with the list.
            if (event->type() != QEvent::KeyPress ||
                (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                return false;
            break;
        }
        // Delivered at once and through the search box's own filter, so TProcKeys clears the hint
        // here too before the character is entered.
        QCoreApplication::sendEvent(m_search, event);
        return true;
    }

private:
    TOvEventHandler& m_d;
    QPointer<QComboBox> m_box;
    QPointer<QLineEdit> m_search;
};

// 235: the bar's controls, made once with the main window as owner.
int BuildProcedureBar(TOvEventHandler& d, QObject*, TEventId, TViewArgs&)
{
    QMainWindow* window = d.MainWindow().Widget();
    TProcBar& bar = ProcBar();
    // Compares the top-level window and not the parent, because ToggleProcedureBar moves the bar
    // into an editor's page.
    if (!window || (bar.Bar && bar.Bar->window() == window))
        return 0;
    bar.Parser.reset();
    bar.View.reset();
    auto* group = new QGroupBox(window);
    group->setObjectName(QStringLiteral("ProcBar"));
    group->setFlat(true);
    group->setFixedHeight(28);
    group->hide();
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* close = new QToolButton(group);
    close->setObjectName(QStringLiteral("CloseProcBarBtn"));
    close->setToolTip(QStringLiteral("Close Procedure Bar"));
    close->setIcon(ThemeIcon(QStringLiteral("window-close")));
    auto* search = new QLineEdit(group);
    search->setObjectName(QStringLiteral("ProcSearchEdit"));
    QFont font(QStringLiteral("Arial"));
    font.setItalic(true);
    font.setPixelSize(11);
    search->setFont(font);
    search->setFixedSize(153, 22);
    search->setText(kSearchHint);
    auto* rebuild = new QToolButton(group);
    rebuild->setObjectName(QStringLiteral("RefreshProcBoxBtn"));
    rebuild->setToolTip(QStringLiteral("Rebuild Procedure List"));
    rebuild->setIcon(ThemeIcon(QStringLiteral("view-refresh")));
    auto* box = new QComboBox(group);
    box->setObjectName(QStringLiteral("ProcBox"));
    box->setMinimumWidth(300);
    layout->addWidget(close);
    layout->addWidget(search);
    layout->addWidget(rebuild);
    layout->addWidget(box, 1);
    bar.Bar = group;
    bar.Search = search;
    bar.Box = box;
    bar.Rebuild = rebuild;
    // Must come before the filters: the constructor gives the box a new list view, and a filter
    // installed on the earlier one would never see a key.
    bar.View = std::make_unique<TProcBoxView>(box, search);
    search->installEventFilter(new TProcKeys(d, search));
    box->view()->installEventFilter(new TProcPopupKeys(d, box, search));
    // textEdited comes from the user's typing alone, not from setText or clear, so setting or
    // clearing the hint starts no filtering. The existing parser refills the list without a new
    // scan.
    QObject::connect(search, &QLineEdit::textEdited, group, [&d](const QString&) {
        TProcBar& b = ProcBar();
        if (!b.Parser || !b.Search || b.Search->text() == kSearchHint)
            return;
        const QString kept = StatusText(d);
        d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QStringLiteral("Parsing...")});
        b.Typing = true;
        b.Parser->FillProcBox();
        b.Typing = false;
        if (b.Box && !b.Search->text().isEmpty())
            b.Box->showPopup();
        // The opened list takes the focus; it is given back so that typing can go on.
        if (b.Search)
            b.Search->setFocus();
        d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = kept});
    });
    QObject::connect(box, QOverload<int>::of(&QComboBox::activated), group, [&d](int) {
        if (!ProcBar().Typing)
            GotoSelected(d);
    });
    QObject::connect(close, &QToolButton::clicked, group,
                     [&d] { d.HandleViewEvent(nullptr, evToggleProcedureBar, {.I1 = 0, .I2 = 1}); });
    QObject::connect(rebuild, &QToolButton::clicked, group, [&d] { d.HandleEvent(nullptr, evParseProcedures); });
    return 0;
}

// 230: shows the bar over the editor's page, or hides it.
int ToggleProcedureBar(TOvEventHandler& d, QObject* sender, TEventId, TViewArgs& a)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    TProcBar& bar = ProcBar();
    TBarManager* bars = d.MainWindow().Bars();
    const auto press = [bars](bool down) {
        if (bars)
            bars->SetDown(QStringLiteral("ProcedureBarMenuItem"), down);
    };
    QMainWindow* window = d.MainWindow().Widget();
    const auto hideBar = [&] {
        if (!bar.Bar)
            return;
        bar.Bar->hide();
        press(false);
        // Back under the window, because the bar would otherwise be destroyed together with the
        // page that holds it.
        if (window && bar.Bar->parentWidget() != window)
            bar.Bar->setParent(window);
    };
    // Such a document hides the bar but leaves its ProcedureBarShown untouched, as the command
    // returns before I2 is looked at.
    if (!editor || !IsProcListSupported(editor->DocClass, editor->FileName)) {
        hideBar();
        return 0;
    }
    if (!bar.Bar && a.I1)
        d.HandleViewEvent(nullptr, evBuildProcedureBar);
    bool shown = false;
    if (!a.I1) {
        hideBar();
        if (bar.Bar)
            d.HandleEvent(nullptr, evFocusEditor);
    } else if (editor->ProcedureBarShown && bar.Bar && bar.Bar->isVisible()) {
        // I1 set works as a toggle: a visible bar that this editor has recorded as shown is
        // hidden. When the editor has no such record, the bar is moved to its page and shown
        // instead.
        hideBar();
        d.HandleEvent(bar.Search, evFocusControlDeferred);
    } else if (bar.Bar) {
        // Above the editor, inside its page.
        if (QWidget* page = PageOfMemo(d, *editor)) {
            bar.Bar->setParent(page);
            // In a box layout the bar gets room of its own at the top; in a page with another
            // layout or none it is laid over the page's top 28 pixels.
            if (auto* box = qobject_cast<QBoxLayout*>(page->layout()))
                box->insertWidget(0, bar.Bar);
            else
                bar.Bar->setGeometry(0, 0, page->width(), 28);
        }
        bar.Bar->show();
        press(true);
        shown = true;
    }
    if (a.I2)
        editor->ProcedureBarShown = bar.Bar && bar.Bar->isVisible();
    if (shown)
        d.HandleEvent(nullptr, evParseProceduresDeferred);
    return 0;
}

// 129: a new scan of the current document fills the list.
int ParseProcedures(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    TProcBar& bar = ProcBar();
    const QString kept = StatusText(d);
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QStringLiteral("Parsing...")});
    // The first scan gets 1; if a second starts while it waits, the counter becomes 2. The first
    // then finds 1 != 2 and drops its own parser in favour of the newer list.
    const int generation = ++bar.Generation;
    bar.Parser.reset();
    const auto enable = [&bar](bool on) {
        if (bar.Box)
            bar.Box->setEnabled(on);
        if (bar.Search)
            bar.Search->setEnabled(on);
    };
    enable(false);
    // Stays disabled after the scan as well, since the list is then up to date;
    // MarkProcedureBarStale enables it again.
    if (bar.Rebuild)
        bar.Rebuild->setEnabled(false);
    try {
        QString ext;
        QString text;
        if (editor) {
            const QString suffix = QFileInfo(editor->FileName).suffix();
            // A file "unit1.pas" gives ".PAS". Without a name or suffix the document class stands
            // in: "abc" gives ".ABC".
            ext = editor->FileName.isEmpty() || suffix.isEmpty() ? u'.' + editor->DocClass.toUpper()
                                                                 : u'.' + suffix.toUpper();
            text = editor->Memo().Text();
        }
        auto parser = std::make_unique<TProcParser>(text, ext, bar.View.get(), &bar.Abort);
        // Another scan ran while this one waited: its list is the newer one.
        if (generation != bar.Generation)
            return 0;
        bar.Parser = std::move(parser);
        bar.Abort = false;
        enable(true);
        if (bar.Box) {
            QPalette palette = bar.Box->palette();
            // Takes back the gray that MarkProcedureBarStale gave the list.
            palette.setColor(QPalette::Text, bar.Box->palette().color(QPalette::WindowText));
            bar.Box->view()->setPalette(palette);
        }
        if (bar.Search && bar.Search->isVisible())
            bar.Search->setFocus();
        if (bar.Search && bar.Box && TProcParser::HasFilter(bar.Search->text()))
            bar.Box->showPopup();
    } catch (const std::exception& error) {
        // When the scan throws, Parser is still empty from the reset above, so typing and choosing
        // do nothing; the disabled controls show this.
        enable(false);
        if (BrnLogger)
            BrnLogger->LogException(error, QStringLiteral("TOvEventHandler"), QStringLiteral("evParseProcedures"));
    }
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = kept});
    return 0;
}

} // namespace

void MarkProcedureBarStale(QWidget*)
{
    TProcBar& bar = ProcBar();
    if (bar.Rebuild)
        bar.Rebuild->setEnabled(true);
    if (bar.Box) {
        // Only the drop-down's palette turns gray: the old list remains usable until it is
        // rebuilt, and the closed box keeps its look.
        QPalette palette = bar.Box->view()->palette();
        palette.setColor(QPalette::Text, Qt::gray);
        bar.Box->view()->setPalette(palette);
    }
}

void RegisterProjectCommands(TCommandTable& table)
{
    // A direct hook and not an event. Handlers that take TMainArgs are added with AddMain, those
    // that take TViewArgs with AddView.
    table.Window.MarkProcedureBarStale = MarkProcedureBarStale;
    table.AddMain(evParseProcedures, ParseProcedures);
    table.AddMain(evParseDocument, ParseDocument);
    table.AddMain(evJumpToMatchingBlock, JumpToMatchingBlock);
    table.AddMain(evAddFileToProject, AddFileToProject);
    table.AddMain(evRemoveFileFromProject, RemoveFileFromProject);
    table.AddView(evToggleProcedureBar, ToggleProcedureBar);
    table.AddView(evBuildProcedureBar, BuildProcedureBar);
    table.AddView(evFillProjectTree, FillProjectTree);
    table.AddView(evShowProjectPanel, ShowProjectPanel);
}
