// The macro buttons' commands in the whole program: typing recorded into a
// macro file and played back into the editor, the file questions and dialogs
// with scripted answers, and the buttons' states.

#include "ProgramFixture.h"

#include "app/dialogs/DialogHandlerU.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "tools/macros/BrnMacroRecorder.h"

#include <QDir>
#include <QFile>
#include <QToolButton>

namespace {

using enum TEventId;

class MacroCommandsTest : public ProgramTest
{
protected:
    MacroCommandsTest()
    {
        Recorder = Window->GetMacroRecorder();
        Editor()->Memo().setFocus();
        QCoreApplication::processEvents();
        // What the program's start asked is no concern here.
        Dialogs.Clear();
    }

    int Send(TEventId id, TMainArgs args = {}) { return Services->Dispatcher().HandleEvent(nullptr, id, args); }
    bool Enabled(const char* name) const { return Window->Bars().IsEnabled(QString::fromLatin1(name)); }
    // Record, play, stop.
    std::tuple<bool, bool, bool> Buttons() const
    {
        return {Enabled("MacroRecordBtn"), Enabled("MacroPlayBtn"), Enabled("MacroStopBtn")};
    }
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString MacroFolder() const { return Folders().DataDir() + QStringLiteral("Macros/"); }
    // The Stop button as the window shows it.
    QToolButton* StopButton() const
    {
        // The strip shows shortly after the window's first activation.
        EXPECT_TRUE(QTest::qWaitFor([this] { return Window->findChild<QWidget*>(QStringLiteral("SeparatorPanel"))->isVisible(); }, 2000));
        for (auto* button : Window->findChildren<QToolButton*>(QStringLiteral("MacroStopBtn")))
            if (button->isVisible())
                return button;
        return nullptr;
    }
    bool WaitForPlayback()
    {
        return QTest::qWaitFor([this] { return !Recorder->Playing(); }, 5000);
    }

    TMacroRecorder* Recorder = nullptr;
};

} // namespace

TEST_F(MacroCommandsTest, TypingIsRecordedAndPlayedBackIntoTheEditor)
{
    EXPECT_EQ(Buttons(), std::make_tuple(true, false, false));
    EXPECT_FALSE(Recorder->FilterInstalled()) << "nothing costs while nothing runs";
    const QString chosen = MacroFolder() + QStringLiteral("typing");
    Dialogs.QueueFileAnswer({chosen});
    // No file yet: no question, the save dialog straight away.
    ASSERT_EQ(Send(evMacroRecord), 0);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Kind, TFakeDialogService::dkFile);
    EXPECT_EQ(Dialogs.Shown()[0].File.Filter, u"Macro (*.mcr)|*.mcr");
    EXPECT_EQ(QDir::cleanPath(Dialogs.Shown()[0].File.InitialDir), QDir::cleanPath(MacroFolder()));
    EXPECT_EQ(Recorder->FileName(), chosen + QStringLiteral(".mcr"));
    EXPECT_TRUE(Recorder->Recording());
    EXPECT_EQ(Buttons(), std::make_tuple(false, false, true));

    Type(QStringLiteral("ab"));
    Key(Qt::Key_Pause, Qt::ControlModifier);
    EXPECT_FALSE(Recorder->Recording());
    EXPECT_EQ(Buttons(), std::make_tuple(true, true, false));
    const QByteArray file = Read(Recorder->FileName());
    EXPECT_TRUE(file.contains("\r\nKEYDOWN=256,ParamL=a,ParamH=1,")) << file.constData();
    EXPECT_EQ(Editor()->Memo().Text(), u"ab");

    Editor()->Memo().SetText(u"");
    ASSERT_EQ(Send(evMacroPlay), 0);
    EXPECT_EQ(Dialogs.Shown().size(), 1u) << "a file is chosen: no load dialog";
    EXPECT_EQ(Buttons(), std::make_tuple(false, false, true));
    ASSERT_TRUE(WaitForPlayback());
    EXPECT_EQ(Editor()->Memo().Text(), u"ab") << "the last Ctrl press is not played";
    EXPECT_EQ(Buttons(), std::make_tuple(true, true, false));
    EXPECT_FALSE(Recorder->FilterInstalled());
    EXPECT_EQ(Read(Recorder->FileName()), file);
}

// The macro dialogs come after the document dialogs: they offer a macro's
// name in the macro folder, never the last document's, and no line-break or
// encoding lists, which a macro has none of.
TEST_F(MacroCommandsTest, TheMacroDialogsOfferAMacroInTheMacroFolder)
{
    TDialogHandler& dialogs = Services->Dispatcher().GetDialogHandler();
    dialogs.PrepareFileDialog(fdkSaveAs, 0, 0);
    dialogs.SaveDialog()->FileName = QStringLiteral("/elsewhere/notes.txt");
    dialogs.OpenDialog()->FileName = QStringLiteral("/elsewhere/notes.txt");
    Write(MacroFolder() + QStringLiteral("Macro1.mcr"), "MessageCount=0\r\n");

    Dialogs.QueueFileCancel();
    EXPECT_EQ(Send(evMacroSave), 2);
    Dialogs.QueueFileCancel();
    EXPECT_EQ(Send(evMacroLoad), 2);
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    const TFileDialogRequest& save = Dialogs.Shown()[0].File;
    EXPECT_EQ(save.Title, u"Save Macro...");
    EXPECT_EQ(QDir::cleanPath(save.InitialDir), QDir::cleanPath(MacroFolder()));
    EXPECT_EQ(save.FileName, u"Macro2.mcr") << "Macro1.mcr is taken";
    EXPECT_TRUE(save.Combos.isEmpty());
    const TFileDialogRequest& load = Dialogs.Shown()[1].File;
    EXPECT_EQ(load.Title, u"Open Macro");
    EXPECT_EQ(QDir::cleanPath(load.InitialDir), QDir::cleanPath(MacroFolder()));
    EXPECT_TRUE(load.FileName.isEmpty());
    EXPECT_TRUE(load.Combos.isEmpty());

    // The document's Save As shows its lists again.
    dialogs.PrepareFileDialog(fdkSaveAs, 0, 0);
    EXPECT_TRUE(dialogs.SaveDialog()->ShowLists);
}

TEST_F(MacroCommandsTest, AShortcutKeyIsRecordedAndPlayedAsAShortcut)
{
    Recorder->SetFileName(MacroFolder() + QStringLiteral("select.mcr"));
    Dialogs.QueueMessageAnswer(mrNo);
    ASSERT_EQ(Send(evMacroRecord), 0);
    Key(Qt::Key_A, Qt::ControlModifier); // select all: a menu shortcut
    Type(QStringLiteral("x"));
    Key(Qt::Key_Pause, Qt::ControlModifier);
    EXPECT_EQ(Editor()->Memo().Text(), u"x");

    Editor()->Memo().SetText(u"some text");
    ASSERT_EQ(Send(evMacroPlay), 0);
    ASSERT_TRUE(WaitForPlayback());
    EXPECT_EQ(Editor()->Memo().Text(), u"x");
}

TEST_F(MacroCommandsTest, TheQuestionAndTheFileDialogs)
{
    const QString present = MacroFolder() + QStringLiteral("present.mcr");
    Recorder->SetFileName(present);

    // Cancel: nothing records.
    Dialogs.QueueMessageAnswer(mrCancel);
    EXPECT_EQ(Send(evMacroRecord), 2);
    EXPECT_EQ(Dialogs.Shown().back().Message.Message, u"Do you want to start a new Macro?");
    EXPECT_FALSE(Recorder->Recording());
    EXPECT_EQ(Buttons(), std::make_tuple(true, false, false));

    // No: the present file.
    Dialogs.Clear();
    Dialogs.QueueMessageAnswer(mrNo);
    EXPECT_EQ(Send(evMacroRecord), 0);
    EXPECT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_TRUE(Recorder->Recording());
    EXPECT_EQ(Recorder->FileName(), present);
    Type(QStringLiteral("q"));
    // A click on the Stop button stops; it is the program's input, not the
    // macro's.
    QToolButton* stop = StopButton();
    ASSERT_TRUE(stop);
    QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {}, stop->mapTo(Window.get(), stop->rect().center()));
    EXPECT_FALSE(Recorder->Recording());
    const QByteArray q = Read(present);
    EXPECT_TRUE(q.startsWith("MessageCount=3\r\nKEYDOWN=256,ParamL=q,")) << q.constData();
    EXPECT_FALSE(q.contains("BUTTON")) << q.constData();

    // Save: the chosen name takes ".mcr"; an existing file is asked about,
    // and No keeps the old name.
    Dialogs.Clear();
    Dialogs.QueueFileAnswer({MacroFolder() + QStringLiteral("other.txt")});
    EXPECT_EQ(Send(evMacroSave), 0);
    EXPECT_EQ(Recorder->FileName(), MacroFolder() + QStringLiteral("other.mcr"));
    Dialogs.QueueFileAnswer({MacroFolder() + QStringLiteral("present")});
    Dialogs.QueueMessageAnswer(mrNo);
    EXPECT_EQ(Send(evMacroSave), 2);
    EXPECT_EQ(Dialogs.Shown().back().Message.Caption, u"File Overwrite Warning!");
    EXPECT_EQ(Recorder->FileName(), MacroFolder() + QStringLiteral("other.mcr"));
    Dialogs.QueueFileCancel();
    EXPECT_EQ(Send(evMacroSave), 2);

    // Play without a file opens the load dialog; a cancel plays nothing.
    Recorder->SetFileName(QString());
    Dialogs.Clear();
    Dialogs.QueueFileCancel();
    EXPECT_EQ(Send(evMacroPlay), 2);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].File.Title, u"Open Macro");
    EXPECT_FALSE(Recorder->Playing());
    EXPECT_FALSE(Enabled("MacroStopBtn"));

    // A file that is no macro: told, nothing plays, the buttons come back.
    const QString bad = MacroFolder() + QStringLiteral("bad.mcr");
    Write(bad, "MessageCount=2\r\nKEYDOWN=256\r\n");
    Dialogs.Clear();
    Dialogs.QueueFileAnswer({bad});
    EXPECT_EQ(Send(evMacroPlay), 0);
    EXPECT_EQ(Recorder->FileName(), bad);
    EXPECT_EQ(Dialogs.Shown().back().Message.Message, u"The macro file could not be read.");
    EXPECT_FALSE(Recorder->Playing());
    EXPECT_EQ(Buttons(), std::make_tuple(true, true, false));
}

TEST_F(MacroCommandsTest, StopAndCtrlEscEndAPlaybackAndCtrlEscCancelsARecording)
{
    const QString file = MacroFolder() + QStringLiteral("long.mcr");
    QByteArray text = "MessageCount=4000\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "KEYDOWN=256,ParamL=a,ParamH=1,Time=0,hwnd=0\r\nKEYUP=257,ParamL=a,ParamH=1,Time=0,hwnd=0\r\n";
    Write(file, text);
    Recorder->SetFileName(file);

    ASSERT_EQ(Send(evMacroPlay), 0);
    QTest::qWait(5);
    ASSERT_TRUE(Recorder->Playing());
    EXPECT_EQ(Send(evMacroStop), 0);
    EXPECT_FALSE(Recorder->Playing());
    EXPECT_EQ(Read(file), text);
    EXPECT_EQ(Buttons(), std::make_tuple(true, true, false));

    ASSERT_EQ(Send(evMacroPlay), 0);
    QTest::qWait(5);
    Key(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(Recorder->Playing());
    EXPECT_FALSE(Recorder->FilterInstalled());
    EXPECT_EQ(Buttons(), std::make_tuple(true, true, false));

    // During a recording the program's message filter passes Ctrl+Esc on.
    Dialogs.QueueMessageAnswer(mrNo);
    ASSERT_EQ(Send(evMacroRecord), 0);
    Type(QStringLiteral("w"));
    Key(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_FALSE(Recorder->Recording());
    // Cancelled, then finished: the keys so far are in the file to play.
    EXPECT_EQ(Buttons(), std::make_tuple(true, true, false));
    EXPECT_TRUE(Read(file).startsWith("MessageCount=3\r\nKEYDOWN=256,ParamL=w,")) << "the keys so far are kept";
}
