// The whole program in this process (its single instances, the main window
// with its bars, tab strip and status bar): new documents made by the key and
// the File menu get their names on the tab and in the title, and the status bar
// follows the page that is left when a tab closes.

#include "ProgramFixture.h"

#include "app/mainwindow/StatusBarU.h"
#include "app/pages/TabSetHandlerU.h"

#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>

#include <functional>

namespace {

using enum TEventId;

class DocumentTabsWindowTest : public ProgramTest
{
protected:
    QTabBar& TabBar() const { return *Window->oTabSet; }
    QString CurrentTab() const { return TabBar().tabText(TabBar().currentIndex()); }
    QString Position() const { return Window->dxMainStatusBar->PanelText(3); }
    QString LineCount() const { return Window->dxMainStatusBar->PanelText(4); }

    // Clicks a File menu item as the user does: the menu opens first, which
    // brings its items' states up to date.
    void Click(const char* item)
    {
        if (QMenu* file = Window->Bars().Popup(QStringLiteral("FileMenu"))) {
            file->popup(QPoint(0, 0));
            file->hide();
            QApplication::setActiveWindow(Window.get());
        }
        Window->Bars().Click(QString::fromLatin1(item));
        QCoreApplication::processEvents();
    }
    // Opens a file of lines as the command line would.
    void OpenLines(const QString& name, int lines)
    {
        const QString path = Folders().Path(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 1; i <= lines; ++i)
            file.write(QByteArray("line ") + QByteArray::number(i) + (i < lines ? "\n" : ""));
        file.close();
        Services->Dispatcher().HandleEvent(nullptr, evOpenFile, {.S = path});
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST_F(DocumentTabsWindowTest, NewDocumentsAreNumberedOnTheTabAndInTheTitle)
{
    ASSERT_EQ(TabBar().count(), 1);
    EXPECT_EQ(CurrentTab(), QStringLiteral("Document1"));
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Orvanta - { Document1 }"));

    const struct
    {
        const char* how;
        std::function<void()> make;
        int kind;
    } ways[] = {
        {"Ctrl+N", [this] { Key(Qt::Key_N, Qt::ControlModifier); }, -1},
        {"Ctrl+N", [this] { Key(Qt::Key_N, Qt::ControlModifier); }, -1},
        {"Ctrl+N", [this] { Key(Qt::Key_N, Qt::ControlModifier); }, -1},
        {"File > New > Unicode Document", [this] { Click("dxBarButton36"); }, pkUnicode},
        {"File > New > Ansi Document", [this] { Click("AnsiDocumentMenuItem"); }, pkAnsi},
    };
    int number = 2;
    for (const auto& way : ways) {
        way.make();
        const QString name = QStringLiteral("Document%1").arg(number);
        ASSERT_EQ(TabBar().count(), number) << way.how;
        EXPECT_EQ(CurrentTab(), name) << way.how;
        EXPECT_EQ(TabBar().tabToolTip(TabBar().currentIndex()), name) << way.how;
        EXPECT_EQ(Window->windowTitle(), QStringLiteral("Orvanta - { ") + name + QStringLiteral(" }")) << way.how;
        ASSERT_TRUE(Editor()) << way.how;
        EXPECT_EQ(Editor()->DisplayName, name) << way.how;
        if (way.kind != -1) {
            EXPECT_EQ(Services->Pages().CurrentPage()->PageKind, way.kind) << way.how;
        }
        ++number;
    }
    // The earlier tabs keep their names.
    for (int i = 0; i < TabBar().count(); ++i)
        EXPECT_EQ(TabBar().tabText(i), QStringLiteral("Document%1").arg(i + 1));

    // The number of a closed tab is free again.
    Click("CloseCurrentMenuItem");
    ASSERT_EQ(TabBar().count(), number - 2);
    Click("dxBarButton36");
    EXPECT_EQ(CurrentTab(), QStringLiteral("Document%1").arg(number - 1));
}

TEST_F(DocumentTabsWindowTest, TheStatusBarFollowsThePageLeftWhenATabClosesAndClearsWithTheLast)
{
    // The new document at start is closed, so two files remain.
    Click("CloseCurrentMenuItem");
    ASSERT_EQ(TabBar().count(), 0);
    OpenLines(QStringLiteral("fifteen.txt"), 15);
    ASSERT_TRUE(Editor());
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();
    Key(Qt::Key_End, Qt::ControlModifier); // the caret to the last line's end
    Key(Qt::Key_Up);
    EXPECT_EQ(Position(), QStringLiteral("14:  8"));
    EXPECT_EQ(LineCount(), QStringLiteral(" 15 Lines"));

    OpenLines(QStringLiteral("two.txt"), 2);
    ASSERT_EQ(TabBar().count(), 2);
    EXPECT_EQ(CurrentTab(), QStringLiteral("two.txt"));
    EXPECT_EQ(Position(), QStringLiteral("1:  1"));
    EXPECT_EQ(LineCount(), QStringLiteral(" 2 Lines"));
    Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Position(), QStringLiteral("2:  7"));

    // Closing the two-line file shows the fifteen-line file where its caret was.
    Click("CloseCurrentMenuItem");
    ASSERT_EQ(TabBar().count(), 1);
    EXPECT_EQ(CurrentTab(), QStringLiteral("fifteen.txt"));
    EXPECT_EQ(Position(), QStringLiteral("14:  8"));
    EXPECT_EQ(LineCount(), QStringLiteral(" 15 Lines"));

    // Closing the last tab leaves no document to describe.
    Click("CloseCurrentMenuItem");
    ASSERT_EQ(TabBar().count(), 0);
    EXPECT_EQ(Position(), QStringLiteral("0: 0"));
    EXPECT_EQ(LineCount(), QStringLiteral(" 0"));
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Orvanta"));
}

// A Save All stopped at a new document whose name the user did not give
// leaves that document in front: the title and the status bar name it, as
// its tab does.
TEST_F(DocumentTabsWindowTest, AfterACancelledSaveAllTheTitleAndStatusNameTheActiveTab)
{
    Click("CloseCurrentMenuItem");
    OpenLines(QStringLiteral("three.txt"), 3);
    ASSERT_TRUE(Editor());
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();
    Type(QStringLiteral("x"));
    for (const char* text : {"one", "two"}) {
        Click("dxBarButton36"); // File > New > Unicode Document
        Type(QString::fromLatin1(text));
    }
    ASSERT_EQ(TabBar().count(), 3);

    Dialogs.QueueFileCancel(); // the save as of the first new document
    Click("SaveAllMenuItem");
    ASSERT_FALSE(Dialogs.Shown().empty());
    EXPECT_EQ(Dialogs.Shown().back().File.FileName, QStringLiteral("Document1.txt"));
    EXPECT_EQ(TabBar().tabText(0), QStringLiteral("three.txt"));
    EXPECT_EQ(CurrentTab(), QStringLiteral("Document1 *"));
    EXPECT_EQ(Window->windowTitle(), QStringLiteral("Orvanta - { Document1 * }"));
    EXPECT_EQ(LineCount(), QStringLiteral(" 1 Line"));
    EXPECT_EQ(Position(), QStringLiteral("1:  4"));
}

// The encoding and the line breaks of the page shown stay in sight at the
// right end of the status bar: they follow a tab switch and a change of
// either, and go with the last page.
TEST_F(DocumentTabsWindowTest, TheStatusBarKeepsTheEncodingAndLineBreaksInSight)
{
    Click("CloseCurrentMenuItem");
    ASSERT_EQ(TabBar().count(), 0);
    const auto open = [this](const QString& name, const QByteArray& bytes) {
        const QString path = Folders().Path(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        Services->Dispatcher().HandleEvent(nullptr, evOpenFile, {.S = path});
        QCoreApplication::processEvents();
    };
    const auto kind = [this] { return Window->dxMainStatusBar->PanelText(12); };
    open(QStringLiteral("dos.txt"), "caf\xC3\xA9\r\nline\r\n");
    open(QStringLiteral("wide.txt"), QByteArray("\xFF\xFE" "a\0\n\0b\0", 8));
    ASSERT_EQ(TabBar().count(), 2);
    EXPECT_EQ(kind(), QStringLiteral("UTF-16LE  LF"));
    EXPECT_EQ(Window->dxMainStatusBar->PanelHint(12), QStringLiteral("Encoding: UTF-16LE\nLine breaks: Unix (LF)"));

    QTest::mouseClick(&TabBar(), Qt::LeftButton, {}, TabBar().tabRect(0).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(kind(), QStringLiteral("UTF-8  CRLF"));
    Click("CloseCurrentMenuItem");
    EXPECT_EQ(kind(), QStringLiteral("UTF-16LE  LF"));
    Click("CloseCurrentMenuItem");
    ASSERT_EQ(TabBar().count(), 0);
    EXPECT_TRUE(kind().isEmpty());

    open(QStringLiteral("dos.txt"), "caf\xC3\xA9\r\nline\r\n");
    EXPECT_EQ(kind(), QStringLiteral("UTF-8  CRLF"));
    Window->Bars().Click(QStringLiteral("EncodeinUTF16BEMenuItem"));
    EXPECT_EQ(kind(), QStringLiteral("UTF-16BE  CRLF"));
    Window->Bars().Click(QStringLiteral("UnixLFMenuItem"));
    EXPECT_EQ(kind(), QStringLiteral("UTF-16BE  LF"));
}

// The window's bars describe the page a tab switch shows, not the one it
// leaves: the Split Bar shows exactly over a split page, whether the tab is
// clicked or reached by the keys.
TEST_F(DocumentTabsWindowTest, TheBarsFollowThePageATabSwitchShows)
{
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(TabBar().count(), 2);
    Window->Bars().Click(QStringLiteral("SplitVerToolBtn"));
    QCoreApplication::processEvents();
    QToolBar* splitBar = Window->Bars().Bar(QStringLiteral("Split Bar"));
    ASSERT_TRUE(splitBar);
    ASSERT_TRUE(splitBar->isVisible());

    const struct {
        const char* How;
        std::function<void()> Switch;
        int Tab;
    } steps[] = {
        {"a click on the plain page's tab", [this] { QTest::mouseClick(&TabBar(), Qt::LeftButton, {}, TabBar().tabRect(0).center()); }, 0},
        {"a click on the split page's tab", [this] { QTest::mouseClick(&TabBar(), Qt::LeftButton, {}, TabBar().tabRect(1).center()); }, 1},
        {"Ctrl+Tab to the plain page", [this] { Key(Qt::Key_Tab, Qt::ControlModifier); }, 0},
        {"Ctrl+Tab to the split page", [this] { Key(Qt::Key_Tab, Qt::ControlModifier); }, 1},
    };
    for (const auto& step : steps) {
        step.Switch();
        QCoreApplication::processEvents();
        ASSERT_EQ(TabBar().currentIndex(), step.Tab) << step.How;
        EXPECT_EQ(splitBar->isVisible(), step.Tab == 1) << step.How;
    }
}
