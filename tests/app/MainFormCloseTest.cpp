// The main window closed the way the user closes it, with the real close
// question, save and shutdown behind it.

#include "DocumentsFixture.h"

#include "app/commands/DocumentRoutines.h"
#include "app/entry/WindowLinks.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/mainwindow/SessionEnd.h"
#include "core/settings/RegistryHandlerU.h"

#include <QScreen>
#include <QFileInfo>

namespace {

using enum TEventId;

class TRefusingSession : public ISessionEnd
{
public:
    bool AllowsInteraction() override { return true; }
    void Cancel() override { ++Cancels; }
    int Cancels = 0;
};

// A real main window over the real document and window commands.
class MainFormCloseTest : public DocumentsTest
{
protected:
    MainFormCloseTest()
    {
        TDispatchServices services = Fakes.Services();
        services.MainWindow = &Link;
        services.Pages = &Pages;
        D = std::make_unique<TOvEventHandler>(services);
        Pages.SetDispatcher(D.get());
        // The window's other start-up events are not what is tested here.
        for (TEventId id : {evLoadToolbarLayout, evApplyLayoutStyle, evHookSpellChecker, evLoadResourceLibrary,
                            evSetNewMenuIcons, evFillSyntaxMenu, evApplyTheme})
            Spy(id);
        GeneralPrefs->SaveGUIpos = true;

        TMainFormContext context;
        context.Dispatcher = D.get();
        context.Tabs = &Tabs;
        context.Pages = &Pages;
        context.Flags = &Link.Flags();
        context.Attach = [this](TBrnMainForm* window) { Link.Attach(window); };
        Form = std::make_unique<TBrnMainForm>(context);
        Link.Flags().FirstActivation = false;
        Form->show();
    }

    ~MainFormCloseTest() override
    {
        Link.Attach(nullptr);
        Form.reset();
    }

    TMainWindowLink Link;
    std::unique_ptr<TBrnMainForm> Form;
};

} // namespace

TEST_F(MainFormCloseTest, ClosingAsksAboutTheModifiedDocumentAndKeepsItUntilItIsSaved)
{
    // The window opened where nothing stored put it, moved in only as far as
    // its frame needs to stay on the screen (800 pixels wide here).
    EXPECT_EQ(Form->size(), QSize(781, 495));
    EXPECT_EQ(Form->y(), 50);
    const QRect room = Form->screen()->availableGeometry();
    EXPECT_EQ(Form->x(), std::min(50, room.right() + 1 - (781 + 8)));

    const QString path = WriteFile(QStringLiteral("letter.txt"), "Dear");
    ASSERT_EQ(Open(path), 0);
    ASSERT_EQ(Main()->Memo().parentWidget()->window(), Form.get());
    Type(QStringLiteral(" friend"));
    const QString temporary = TempFolder(*D) + QStringLiteral("scratch.tmp");
    WriteFile(QStringLiteral("scratch"), "x");
    QFile::copy(Folders().Path(QStringLiteral("scratch")), temporary);
    D->GetTempFileList() << temporary;

    // Cancel: the window, the page and the edit stay.
    Dialogs.QueueTaskAnswer(2);
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_FALSE(Form->Closed());
    EXPECT_FALSE(Link.Flags().Closing);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Task.Caption, u"Modified Documents");
    EXPECT_EQ(Pages.Count(), 1);
    EXPECT_TRUE(DocumentModified(*Main()));
    EXPECT_EQ(ReadFile(path), "Dear");
    EXPECT_FALSE(D->State().ShuttingDown);

    // The desktop session ends and the user keeps the document: the session
    // is asked to go on, and the window stays.
    TRefusingSession session;
    Dialogs.QueueTaskAnswer(2);
    Form->EndSession(&session);
    EXPECT_EQ(session.Cancels, 1);
    EXPECT_FALSE(Form->Closed());
    EXPECT_FALSE(Link.Flags().SystemShutdown);
    EXPECT_TRUE(DocumentModified(*Main()));

    // "Yes": saved, then the window goes and the program shuts down in order.
    Form->move(70, 80);
    Form->resize(900, 600);
    Dialogs.QueueTaskAnswer(0);
    EXPECT_TRUE(Form->close());
    EXPECT_TRUE(Form->Closed());
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Link.Flags().Closing);
    EXPECT_EQ(ReadFile(path), "Dear friend");
    EXPECT_TRUE(D->State().ShuttingDown);
    EXPECT_FALSE(QFileInfo::exists(temporary));
    TRegistryHandler registry;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    registry.LoadWindowBounds(left, top, width, height);
    EXPECT_EQ(QRect(left, top, width, height), QRect(70, 80, 900, 600));
    EXPECT_EQ(Dialogs.Pending(), 0u);
}
