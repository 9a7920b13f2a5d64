// The whole program in this process (its single instances, the main window
// with its bars and key filter) with keys sent through the window as the
// window system would send them: typing reaches the editor, the program's
// shortcuts run their commands wherever the focus is, and edit boxes keep
// their own keys.

#include "support/TempFolders.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/WindowLinks.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/mainwindow/MessageHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/routines/BrnRoutines.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

namespace {

using enum TEventId;

class ProgramKeysTest : public TempFoldersTest
{
protected:
    ProgramKeysTest()
    {
        ClearDataFolderCache();
        TAppServicesOptions options;
        options.SeedDataFolder = true;
        Services = std::make_unique<TAppServices>(std::move(options));
        TMainFormContext context;
        context.Dispatcher = &Services->Dispatcher();
        context.Tabs = &Services->Tabs();
        context.Pages = &Services->Pages();
        context.Flags = &Services->WindowLink().Flags();
        context.Attach = [this](TBrnMainForm* window) {
            Services->WindowLink().Attach(window);
            Services->PagesWindowLink().SetTarget(window);
        };
        Window = std::make_unique<TBrnMainForm>(context);
        Window->resize(900, 600);
        Window->show();
        QApplication::setActiveWindow(Window.get());
        // The first activation opens a new document.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(Window.get(), &activate);
        QCoreApplication::processEvents();
    }

    ~ProgramKeysTest() override
    {
        Services->WindowLink().Attach(nullptr);
        if (MessageHandler)
            MessageHandler->Remove();
        Window.reset();
        Services.reset();
        ClearDataFolderCache();
    }

    TBrnCustomMemo* Editor() const { return Services->Pages().GetMainMemo(); }

    // Keys reach the window's QWindow first, as real ones do.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Window->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(Window->windowHandle(), c.toLatin1());
        QCoreApplication::processEvents();
    }

    TFakeDialogService Dialogs;
    TScopedDialogService UseDialogs{&Dialogs};
    std::unique_ptr<TAppServices> Services;
    std::unique_ptr<TBrnMainForm> Window;
};

} // namespace

TEST_F(ProgramKeysTest, TypingUndoAndTheClipboardKeysWorkInTheEditor)
{
    ASSERT_TRUE(Editor());
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Editor()->Memo().hasFocus() || Editor()->Memo().viewport()->hasFocus());

    Type(QStringLiteral("hello"));
    EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("hello"));

    Key(Qt::Key_A, Qt::ControlModifier); // select all (the Edit menu's shortcut)
    EXPECT_EQ(Editor()->Memo().SelLength() != 0, true);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier); // the filter's key: the Paste item
    EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("hellohello"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("hello"));

    // The edit menu follows: the document is modified.
    EXPECT_TRUE(Window->Bars().IsEnabled(QStringLiteral("SaveToolBtn")));
}

TEST_F(ProgramKeysTest, AnEditBoxKeepsItsOwnClipboardKeys)
{
    QLineEdit edit(Window.get());
    edit.setText(QStringLiteral("box"));
    edit.show();
    edit.setFocus();
    edit.selectAll();
    QCoreApplication::processEvents();
    const QString before = Editor()->Memo().Text();
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("pasted"));
    EXPECT_EQ(Editor()->Memo().Text(), before);
    edit.selectAll();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pasted"));
}

TEST_F(ProgramKeysTest, InsertSwitchesOverwriteForEveryEditorAndShowsIt)
{
    Editor()->Memo().setFocus();
    Key(Qt::Key_Insert);
    EXPECT_TRUE(Services->Dispatcher().State().Overwrite);
    EXPECT_TRUE(Editor()->Memo().Overwrite());
    Key(Qt::Key_Insert);
    EXPECT_FALSE(Editor()->Memo().Overwrite());
}
