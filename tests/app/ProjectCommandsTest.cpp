// The project commands on real project files: a project opened into the
// Projects panel, the tree's open paths, menus and closes, a document added
// to and removed from its project, the block marks of a Pascal parse, and
// the procedure bar's list and keys.

#include "DocumentsFixture.h"

#include "app/commands/OpenDecision.h"
#include "app/shared/DockSites.h"
#include "app/commands/ProjectCommands.h"
#include "tools/projects/ProjectGUIClassU.h"
#include "tools/projects/ParseWait.h"
#include "tools/projects/ProjectIntf.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

using enum TEventId;

class ProjectCommandsTest : public DocumentsTest
{
protected:
    ProjectCommandsTest()
    {
        // The program's own projects in place of the fake.
        TDispatchServices services = Fakes.Services();
        services.Pages = &Pages;
        services.Projects = nullptr;
        D = std::make_unique<TOvEventHandler>(services);
        Pages.SetDispatcher(D.get());
        auto* site = new TDockSite(QStringLiteral("dxRightDockSite"), QStringLiteral("dxTabContainerDockSiteRight"),
                                   Qt::RightDockWidgetArea, &Window);
        site->AddPanel(QStringLiteral("dxProjectDockPanel"), QStringLiteral("Projects"));
        Fakes.MainWindow.WindowWidget = &Window;
        TProjectClass::SetParseTimeoutForTests(20);
    }
    ~ProjectCommandsTest() override { TProjectClass::SetParseTimeoutForTests(-1); }

    TProjectAccess& Access() { return dynamic_cast<TProjectAccess&>(D->Projects()); }
    QTreeWidget* Tree() { return Window.findChild<QTreeWidget*>(QStringLiteral("ProjectTree")); }
    QString Path(const QString& name) { return Folders().Path(name); }

    QString WriteProject(const QString& name, const QStringList& files)
    {
        const QString path = Path(name);
        WriteProjectFile(path, files);
        return path;
    }
    QStringList Listed(const QString& project) { return LoadProjectFile(project).Paths; }
    // Shows the procedure bar and finds its box and search box, in the window
    // or, when the bar moved there, in the page.
    std::pair<QComboBox*, QLineEdit*> ShowProcedureBar()
    {
        D->HandleViewEvent(nullptr, evToggleProcedureBar, {.I1 = 1});
        for (QWidget* holder : {static_cast<QWidget*>(&Window), static_cast<QWidget*>(&Container)}) {
            auto* box = holder->findChild<QComboBox*>(QStringLiteral("ProcBox"));
            auto* search = holder->findChild<QLineEdit*>(QStringLiteral("ProcSearchEdit"));
            if (box && search)
                return {box, search};
        }
        return {nullptr, nullptr};
    }

    QMainWindow Window;
};

TEST_F(ProjectCommandsTest, AnOwnProjectFillsThePanelAndOpensItsFiles)
{
    const QStringList files = {WriteFile(QStringLiteral("a.txt"), "a"), WriteFile(QStringLiteral("b.txt"), "b"),
                               WriteFile(QStringLiteral("c.txt"), "c")};
    const QString project = WriteProject(QStringLiteral("three.ovp"), files);
    EXPECT_EQ(Open(project), 0);
    EXPECT_EQ(Pages.Count(), 0);
    ASSERT_NE(Tree(), nullptr);
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* node = Tree()->topLevelItem(0);
    EXPECT_EQ(node->text(0), QStringLiteral("three.ovp"));
    EXPECT_EQ(node->childCount(), 3);
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(Access().SelectedProjectFile(), project);
    EXPECT_EQ(Access().ProjectFiles(project), files);

    Spy(evOpenFile);
    Access().Gui()->DoubleClickNode(node->child(1));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].S, files[1]);
    EXPECT_EQ(Calls()[0].J1, -1);
    EXPECT_EQ(Calls()[0].J2, OpenFromProjectTree);
    // A double click on the project node activates it and leaves it open.
    Access().Gui()->DoubleClickNode(node);
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(Calls().size(), 1u);
}

// A "\" in a Linux file name is part of the name the panel shows; the path
// the project keeps, and opens, is the whole of it.
TEST_F(ProjectCommandsTest, ANameWithABackslashShowsWhole)
{
    const QString odd = WriteFile(QStringLiteral("odd\\.c"), "odd");
    const QString project = WriteProject(QStringLiteral("odd.ovp"), {odd});
    EXPECT_EQ(Open(project), 0);
    ASSERT_NE(Tree(), nullptr);
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    QTreeWidgetItem* node = Tree()->topLevelItem(0);
    ASSERT_EQ(node->childCount(), 1);
    EXPECT_EQ(node->child(0)->text(0), QStringLiteral("odd\\.c"));
    Spy(evOpenFile);
    Access().Gui()->DoubleClickNode(node->child(0));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].S, odd);
}

// A named pipe under a project's name is said to be one and never read:
// reading it would hold the program until another wrote to it.
TEST_F(ProjectCommandsTest, ANamedPipeIsNoProjectAndIsNotRead)
{
    const QString pipe = Path(QStringLiteral("pipe.ovp"));
    const TPipeReaderWatch watch({pipe});
    EXPECT_EQ(Open(pipe), 2);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message,
              QStringLiteral("Error opening \"%1\"\r\nThis is a named pipe (FIFO), not a regular file!").arg(pipe));
    EXPECT_TRUE(!Tree() || Tree()->topLevelItemCount() == 0);
    // Nor does the project model read one it is handed.
    TProjectClass model;
    model.LoadFromFile(pipe, false);
    EXPECT_TRUE(model.NameList.isEmpty());
    EXPECT_FALSE(watch.ReaderSeen()) << "the pipe was opened for reading";
}

TEST_F(ProjectCommandsTest, TheHiddenOwnEntryDoesNotShiftTheOthers)
{
    const QString project = Path(QStringLiteral("self.ovp"));
    WriteProjectFile(project, {Path(QStringLiteral("x.txt")), project, Path(QStringLiteral("y.txt"))});
    EXPECT_EQ(Open(project), 0);
    QTreeWidgetItem* node = Tree()->topLevelItem(0);
    ASSERT_EQ(node->childCount(), 2);
    Spy(evOpenFile);
    Access().Gui()->DoubleClickNode(node->child(0));
    Access().Gui()->DoubleClickNode(node->child(1));
    ASSERT_EQ(Calls().size(), 2u);
    EXPECT_EQ(Calls()[0].S, Path(QStringLiteral("x.txt")));
    EXPECT_EQ(Calls()[1].S, Path(QStringLiteral("y.txt")));
}

TEST_F(ProjectCommandsTest, ACppProjectGroupsItsFilesAndOpensThemRelatively)
{
    const QString project = WriteFile(
        QStringLiteral("x.vcproj"),
        "<VisualStudioProject><Files><Filter Name=\"Source Files\"><File RelativePath=\".\\src\\main.cpp\"/>"
        "</Filter><Filter Name=\"Resource Files\"><File RelativePath=\"x.rc\"/></Filter></Files>"
        "</VisualStudioProject>");
    EXPECT_EQ(Open(project), 0);
    QTreeWidgetItem* node = Tree()->topLevelItem(0);
    ASSERT_EQ(node->childCount(), 2);
    EXPECT_EQ(node->child(0)->text(0), QStringLiteral("Resource Files"));
    QTreeWidgetItem* sources = node->child(1);
    EXPECT_EQ(sources->text(0), QStringLiteral("Source Files"));

    Spy(evOpenFile);
    Access().Gui()->DoubleClickNode(sources->child(0));
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].S, Folders().Root() + QStringLiteral("/./src/main.cpp"));
    EXPECT_EQ(Calls()[0].J2, -1);
    // A group toggles on a double click.
    const bool expanded = sources->isExpanded();
    Access().Gui()->DoubleClickNode(sources);
    EXPECT_NE(sources->isExpanded(), expanded);

    // Menus: none for a file of a C++ project; the project menu without "Add Files".
    int fileMenus = 0;
    std::vector<bool> projectMenus;
    Access().Gui()->OnFileMenu = [&](const TProjectPtr&, const QPoint&) { ++fileMenus; };
    Access().Gui()->OnProjectMenu = [&](const TProjectPtr&, bool add, const QPoint&) { projectMenus.push_back(add); };
    Access().Gui()->RightClickNode(sources->child(0), {});
    Access().Gui()->RightClickNode(node, {});
    EXPECT_EQ(fileMenus, 0);
    EXPECT_EQ(projectMenus, std::vector<bool>{false});
}

TEST_F(ProjectCommandsTest, MenusByKindAndClosingAll)
{
    const QString own = WriteProject(QStringLiteral("own.ovp"), {Path(QStringLiteral("f.txt"))});
    const QString empty = WriteProject(QStringLiteral("empty.ovp"), {});
    EXPECT_EQ(Open(own), 0);
    EXPECT_EQ(Open(empty), 0);
    ASSERT_EQ(Tree()->topLevelItemCount(), 2);
    int fileMenus = 0;
    std::vector<bool> projectMenus;
    TProjectGUIClass& gui = *Access().Gui();
    gui.OnFileMenu = [&](const TProjectPtr&, const QPoint&) { ++fileMenus; };
    gui.OnProjectMenu = [&](const TProjectPtr&, bool add, const QPoint&) { projectMenus.push_back(add); };
    QTreeWidgetItem* first = Tree()->topLevelItem(0);
    gui.RightClickNode(first->child(0), {});
    EXPECT_EQ(fileMenus, 1);
    EXPECT_EQ(gui.ActiveNode(), first);
    gui.RightClickNode(first, {});
    EXPECT_EQ(projectMenus, std::vector<bool>{true});

    // Closing a project that is not the active one leaves none active.
    gui.CloseProject(empty);
    EXPECT_EQ(gui.ActiveNode(), nullptr);
    EXPECT_EQ(Access().ProjectCount(), 1);
    EXPECT_EQ(Open(empty), 0);
    Access().CloseAllProjects();
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Access().ProjectCount(), 0);
    // A project without files is gone too, so it opens again.
    EXPECT_EQ(Open(empty), 0);
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);
}

TEST_F(ProjectCommandsTest, ABadProjectFileNamesTheFileAndLeavesTheTree)
{
    const QString good = WriteProject(QStringLiteral("good.ovp"), {});
    EXPECT_EQ(Open(good), 0);
    const QString bad = WriteFile(QStringLiteral("bad.ovp"), "<Project><Files Count=\"2\">");
    Dialogs.QueueMessageAnswer(1);
    EXPECT_EQ(Open(bad), 0);
    ASSERT_FALSE(Dialogs.Shown().empty());
    EXPECT_TRUE(Dialogs.Shown().back().Message.Message.contains(bad));
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Access().ProjectCount(), 1);
}

TEST_F(ProjectCommandsTest, TheCurrentDocumentJoinsAndLeavesItsProject)
{
    const QString a = WriteFile(QStringLiteral("a.txt"), "a");
    QDir().mkpath(Path(QStringLiteral("one")));
    QDir().mkpath(Path(QStringLiteral("two")));
    const QString inOne = WriteFile(QStringLiteral("one/n.txt"), "1");
    const QString inTwo = WriteFile(QStringLiteral("two/n.txt"), "2");
    const QString project = WriteProject(QStringLiteral("p.ovp"), {a, inOne});

    EXPECT_EQ(Open(project), 0);
    EXPECT_EQ(Open(inTwo), 0);
    EXPECT_EQ(D->HandleEvent(nullptr, evAddFileToProject), 0);
    EXPECT_EQ(Listed(project), QStringList({a, inOne, inTwo}));
    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Tree()->topLevelItem(0)->childCount(), 3);
    // Added twice: listed once.
    Dialogs.QueueMessageAnswer(mrOk);
    EXPECT_EQ(D->HandleEvent(nullptr, evAddFileToProject), 0);
    EXPECT_EQ(Listed(project).size(), 3);
    // The same name in another folder stays when this one leaves.
    EXPECT_EQ(D->HandleEvent(nullptr, evRemoveFileFromProject), 0);
    EXPECT_EQ(Listed(project), QStringList({a, inOne}));
    const QByteArray bytes = ReadFile(project);
    EXPECT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_TRUE(bytes.endsWith(QByteArray("\x0D\x00\x0A\x00", 4)));
}

// Where the current document cannot join, the user is told why and the
// project file stays as it was.
TEST_F(ProjectCommandsTest, AddingTheCurrentDocumentSaysWhyNothingChanged)
{
    const QString a = WriteFile(QStringLiteral("a.txt"), "a");
    const QString project = Path(QStringLiteral("p.ovp"));
    struct TCase
    {
        const char* Name;
        std::function<void()> Setup;
        QString Told;
    } cases[] = {
        {"no active project", [] {}, QStringLiteral("no active project")},
        {"no document",
         [&] {
             WriteProject(QStringLiteral("p.ovp"), {a});
             EXPECT_EQ(Open(project), 0);
         },
         QStringLiteral("no document")},
        {"unsaved document", [&] { EXPECT_EQ(NewDocument(pkUnicode), 0); }, QStringLiteral("save the document")},
        {"listed already", [&] { EXPECT_EQ(Open(a), 0); }, QStringLiteral("in the project already")},
    };
    for (const TCase& c : cases) {
        c.Setup();
        const QByteArray before = ReadFile(project);
        Dialogs.Clear();
        Dialogs.QueueMessageAnswer(mrOk);
        EXPECT_EQ(D->HandleEvent(nullptr, evAddFileToProject), 0) << c.Name;
        ASSERT_EQ(Dialogs.Shown().size(), 1u) << c.Name;
        EXPECT_TRUE(Dialogs.Shown()[0].Message.Message.contains(c.Told)) << c.Name;
        EXPECT_EQ(ReadFile(project), before) << c.Name;
    }

    // While the split view has the focus, the page's document is the one added.
    const QString b = WriteFile(QStringLiteral("b.txt"), "b");
    EXPECT_EQ(Open(b), 0);
    auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
    ASSERT_NE(page, nullptr);
    page->ToggleSplit(1);
    Pages.OnEnterMemo(page->SplitEditor());
    Dialogs.Clear();
    EXPECT_EQ(D->HandleEvent(nullptr, evAddFileToProject), 0);
    EXPECT_TRUE(Dialogs.Shown().empty());
    EXPECT_EQ(Listed(project), QStringList({a, b}));
}

// Files join an own project once each, and only names a project file can
// give back; a project that failed to open is no recent project.
TEST_F(ProjectCommandsTest, FilesJoinOnceAndOnlyProjectsThatOpenAreRecent)
{
    const QString a = WriteFile(QStringLiteral("a.txt"), "a");
    const QString b = WriteFile(QStringLiteral("b.txt"), "b");
    const QString project = WriteProject(QStringLiteral("p.ovp"), {a});
    Spy(evFillRecentProjectsMenu);
    EXPECT_EQ(Open(project), 0);
    EXPECT_EQ(Calls().size(), 1u);

    const QString control = Path(QStringLiteral("c\x01.txt"));
    Dialogs.QueueFileAnswer({a, b, b, control});
    Dialogs.QueueMessageAnswer(mrOk);
    EXPECT_EQ(D->HandleEvent(nullptr, evAddFilesToProject), 0);
    EXPECT_EQ(Listed(project), QStringList({a, b}));
    EXPECT_EQ(Tree()->topLevelItem(0)->childCount(), 2);
    ASSERT_FALSE(Dialogs.Shown().empty());
    const QString told = Dialogs.Shown().back().Message.Message;
    EXPECT_TRUE(told.contains(QStringLiteral("<U+0001>")) && told.contains(a)) << told.toStdString();

    // The current document under a name no project file can hold.
    const QString odd = WriteFile(QStringLiteral("odd\x02.txt"), "o");
    EXPECT_EQ(Open(odd), 0);
    Dialogs.QueueMessageAnswer(mrOk);
    D->HandleEvent(nullptr, evAddFileToProject);
    EXPECT_EQ(Listed(project), QStringList({a, b}));

    // Another case is another file, joining and leaving on its own.
    const QString upper = WriteFile(QStringLiteral("A.txt"), "A");
    EXPECT_EQ(Open(upper), 0);
    D->HandleEvent(nullptr, evAddFileToProject);
    EXPECT_EQ(Listed(project), QStringList({a, b, upper}));
    D->HandleEvent(nullptr, evRemoveFileFromProject);
    EXPECT_EQ(Listed(project), QStringList({a, b}));

    // A project that does not read is not offered again.
    const QString bad = WriteFile(QStringLiteral("bad.ovp"), "<Project><Files Count=\"1\">");
    ClearCalls();
    Dialogs.QueueMessageAnswer(mrOk);
    EXPECT_EQ(Open(bad), 0);
    EXPECT_TRUE(Calls().empty());
}

// Another kind of project is never overwritten with the program's own
// format; the user is told why nothing happened.
TEST_F(ProjectCommandsTest, OtherKindsOfProjectAreLeftAsTheyAre)
{
    const QByteArray xml = "<VisualStudioProject><Files><Filter Name=\"Source Files\">"
                           "<File RelativePath=\"main.cpp\"/></Filter></Files></VisualStudioProject>";
    const QString project = WriteFile(QStringLiteral("x.vcproj"), xml);
    EXPECT_EQ(Open(project), 0);
    EXPECT_EQ(Access().SelectedProjectFile(), project);
    EXPECT_EQ(Open(WriteFile(QStringLiteral("doc.txt"), "d")), 0);
    for (const auto& [id, i2] : {std::pair{evAddFileToProject, 0}, std::pair{evRemoveFileFromProject, 0},
                                 std::pair{evRemoveFileFromProject, 1}, std::pair{evAddFilesToProject, 0}}) {
        Dialogs.Clear();
        Dialogs.QueueMessageAnswer(mrOk);
        D->HandleEvent(nullptr, id, {.I2 = i2});
        EXPECT_EQ(ReadFile(project), xml) << int(id);
        ASSERT_EQ(Dialogs.Shown().size(), 1u) << int(id);
        EXPECT_TRUE(Dialogs.Shown()[0].Message.Message.contains(QStringLiteral("not an Orvanta project file")));
    }
}

TEST_F(ProjectCommandsTest, BlockMarksFromPositions)
{
    std::vector<TLineProcData> marks = NoBlockMarks(40);
    SetBlockMarks(marks, QStringLiteral("TFoo.Run%12:3#20:5%"));
    EXPECT_TRUE(IsBlockMark(marks[12]) && marks[12].IsStart);
    EXPECT_EQ(marks[12].Column, 3);
    EXPECT_EQ(marks[20].Column, 5);
    EXPECT_FALSE(marks[20].IsStart);
    EXPECT_TRUE(marks[19].BeforeEnd);
    EXPECT_EQ(marks[19].Column, 3);
    EXPECT_EQ(marks[19].BlockFirst, 11);
    EXPECT_EQ(marks[19].BlockLast, 19);

    std::vector<TLineProcData> one = NoBlockMarks(40);
    SetBlockMarks(one, QStringLiteral("X%7:2%"));
    EXPECT_TRUE(IsBlockMark(one[7]) && !one[7].IsStart && !one[7].BeforeEnd);
    EXPECT_TRUE(one[6].BeforeEnd);

    std::vector<TLineProcData> outside = NoBlockMarks(40);
    for (const char* text : {"X%0:1#5:2%", "X%3:1#40:2%", "X%-5:1#2000000000:2%", "X%9:1#4:0%"})
        SetBlockMarks(outside, QString::fromLatin1(text));
    for (size_t i = 0; i < outside.size(); ++i)
        EXPECT_FALSE(IsBlockMark(outside[i])) << i;
    EXPECT_THROW(SetBlockMarks(outside, QStringLiteral("X%x:y%")), std::invalid_argument);
}

// Open: the parse command ends with an error here (result 2, no marks); the
// marks themselves are covered by BlockMarksFromPositions.
TEST_F(ProjectCommandsTest, APascalParseMarksBlocksAndTheJumpFollowsThem)
{
    const QString unit = WriteFile(QStringLiteral("u.pas"),
                                   "unit u;\r\ninterface\r\nimplementation\r\nprocedure A;\r\nbegin\r\n  x;\r\nend;\r\nend.\r\n");
    EXPECT_EQ(Open(unit), 0);
    ASSERT_NE(Main(), nullptr);
    Spy(evSetStatusText);
    EXPECT_EQ(D->HandleEvent(nullptr, evParseDocument), 0);
    ASSERT_GE(Main()->ParseObjects.size(), 8u);
    EXPECT_TRUE(Main()->ParseObjects[4].IsStart);
    EXPECT_TRUE(IsBlockMark(Main()->ParseObjects[7]));
    EXPECT_TRUE(Main()->ParseObjects[6].BeforeEnd);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().front().S, QStringLiteral("Parsing..."));
    EXPECT_EQ(Calls().back().S, QString()); // the kept text again
    EXPECT_NE(Main()->Project, nullptr);

    Main()->Memo().SetCaretPar(3);
    D->HandleEvent(nullptr, evJumpToMatchingBlock);
    EXPECT_EQ(Main()->Memo().CaretPar(), 6);
    D->HandleEvent(nullptr, evJumpToMatchingBlock);
    EXPECT_EQ(Main()->Memo().CaretPar(), 3);
    // On the line before the end nothing happens.
    Main()->Memo().SetCaretPar(5);
    D->HandleEvent(nullptr, evJumpToMatchingBlock);
    EXPECT_EQ(Main()->Memo().CaretPar(), 5);
}

TEST_F(ProjectCommandsTest, TheProcedureBarListsFiltersAndJumps)
{
    QByteArray text = "unit u;\r\ninterface\r\nimplementation\r\n";
    text += "procedure TForm1.FormCreate(Sender: TObject);\r\nbegin\r\nend;\r\n";
    for (int i = 0; i < 20; ++i)
        text += "\r\n";
    text += "procedure TForm1.Button1Click(Sender: TObject);\r\nbegin\r\nend;\r\nend.\r\n";
    EXPECT_EQ(Open(WriteFile(QStringLiteral("form.pas"), text)), 0);
    ASSERT_NE(Main(), nullptr);
    auto [box, search] = ShowProcedureBar();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(search, nullptr);
    D->HandleEvent(nullptr, evParseProcedures);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("TForm1.FormCreate"));

    QTest::keyClicks(search, QStringLiteral("click"));
    EXPECT_EQ(search->text(), QStringLiteral("click"));
    ASSERT_EQ(box->count(), 2); // the match and the closing empty row
    EXPECT_EQ(box->itemText(0), QStringLiteral("TForm1.Button1Click"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(Main()->Memo().CaretPar(), 26);
    // The line jumped to is marked as the current line.
    EXPECT_EQ(Main()->Memo().ParBackground(26), Main()->GetCurrentLineColor());
    box->hidePopup();
}

// Typed as the window system delivers keys, to whatever has the keyboard:
// the list drops down after the first character, and the rest still reaches
// the search box, which filters the list as it changes.
TEST_F(ProjectCommandsTest, EveryKeyReachesTheSearchBoxWhileTheListIsDown)
{
    QByteArray text = "unit u;\r\ninterface\r\nimplementation\r\n";
    for (int i = 1; i <= 12; ++i)
        text += "procedure func_" + QByteArray::number(199990 + i) + ";\r\nbegin\r\nend;\r\n";
    text += "procedure multiply;\r\nbegin\r\nend;\r\nend.\r\n";
    EXPECT_EQ(Open(WriteFile(QStringLiteral("many.pas"), text)), 0);
    ASSERT_NE(Main(), nullptr);
    auto [box, search] = ShowProcedureBar();
    ASSERT_NE(box, nullptr);
    D->HandleEvent(nullptr, evParseProcedures);
    ASSERT_EQ(box->count(), 13);
    search->setFocus();
    QWindow* window = search->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const auto type = [&](const QString& keys) {
        for (QChar c : keys)
            QTest::keyClick(window, c.toLatin1());
    };

    type(QStringLiteral("mul"));
    EXPECT_EQ(search->text(), QStringLiteral("mul"));
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("multiply"));
    box->hidePopup();

    search->clear();
    search->setFocus();
    type(QStringLiteral("199999"));
    EXPECT_EQ(search->text(), QStringLiteral("199999"));
    ASSERT_EQ(box->count(), 2);
    QTest::keyClick(window, Qt::Key_Backspace);
    EXPECT_EQ(search->text(), QStringLiteral("19999"));
    type(QStringLiteral("9"));
    const QString before = Main()->Memo().Text();
    QTest::keyClick(window, Qt::Key_Return);
    // func_199999 is the ninth routine, on line 4 + 8 * 3; choosing it
    // leaves the text alone.
    EXPECT_EQ(Main()->Memo().CaretPar(), 27);
    EXPECT_EQ(Main()->Memo().Text(), before);
    box->hidePopup();
}

TEST_F(ProjectCommandsTest, TheSearchBoxKeysAndASecondScanDuringTheWait)
{
    QByteArray text = "unit u;\r\ninterface\r\nimplementation\r\n";
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        text += QByteArray("procedure ") + name + "(Sender: TObject);\r\nbegin\r\nend;\r\n";
    text += "end.\r\n";
    EXPECT_EQ(Open(WriteFile(QStringLiteral("keys.pas"), text)), 0);
    ASSERT_NE(Main(), nullptr);
    auto [box, search] = ShowProcedureBar();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(search, nullptr);

    // A second scan asked for while the first waits for its worker: the
    // first gives way and the list is the second's, filled once. The first
    // worker is held back until the second scan is over, so that the first
    // is still waiting whatever the machine's load.
    bool outerReturned = false;
    bool nestedDuringWait = false;
    // Shared with the workers, which may outlive a failed test.
    const auto held = std::make_shared<std::atomic<bool>>(true);
    const auto workers = std::make_shared<std::atomic<int>>(0);
    ParseWorkHook() = [held, workers] {
        if ((*workers)++ == 0)
            while (*held)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const auto unhook = qScopeGuard([held] {
        *held = false;
        ParseWorkHook() = nullptr;
    });
    QTimer::singleShot(0, [&] {
        nestedDuringWait = !outerReturned;
        D->HandleEvent(nullptr, evParseProcedures);
        *held = false;
    });
    EXPECT_EQ(D->HandleEvent(nullptr, evParseProcedures), 0);
    outerReturned = true;
    QCoreApplication::processEvents();
    EXPECT_TRUE(nestedDuringWait);
    ASSERT_EQ(box->count(), 3);
    EXPECT_TRUE(box->isEnabled());

    int focused = 0;
    D->Commands().ReplaceMain(evFocusEditor, [&](TOvEventHandler&, QObject*, TEventId, TMainArgs&) {
        ++focused;
        return 0;
    });
    box->setCurrentIndex(0);
    // Up and Down move the selection and stop at the ends.
    const struct
    {
        Qt::Key Key;
        int Index;
    } steps[] = {{Qt::Key_Down, 1}, {Qt::Key_Down, 2}, {Qt::Key_Down, 2}, {Qt::Key_Up, 1},
                 {Qt::Key_Up, 0},   {Qt::Key_Up, 0}};
    for (const auto& step : steps) {
        QTest::keyClick(search, step.Key);
        EXPECT_EQ(box->currentIndex(), step.Index) << step.Key;
    }
    // Esc gives the focus back to the editor and leaves the text alone.
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(Main()->Memo().CaretPar(), 0);
    // A key while the box shows its hint clears the hint first.
    search->setText(QStringLiteral("Search..."));
    QTest::keyClicks(search, QStringLiteral("g"));
    EXPECT_EQ(search->text(), QStringLiteral("g"));
    box->hidePopup();
}

} // namespace
