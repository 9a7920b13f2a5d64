// The macro file's format and reader, and recording and playing input on
// offscreen windows.

#include "support/FileSizeLimit.h"
#include "support/TempFolders.h"

#include "platform/posix/WholeFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "platform/ui/KeyTable.h"
#include "platform/ui/LoopGuard.h"
#include "tools/macros/BrnMacroRecorder.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Ends every line with CR and LF, the line ends FormatMacroFile writes, so the tests can list bare
// lines.
QByteArray Lines(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* line : lines)
        out += QByteArray(line) + "\r\n";
    return out;
}

// A failed open ends only this helper; the test that called it goes on with the failure noted.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened reads as empty, so a comparison with expected content fails instead
// of stopping the test.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A key file of count key presses and releases of the letter a.
QByteArray KeyMacro(int pairs)
{
    std::vector<TMacroEvent> events;
    for (int i = 0; i < pairs; ++i) {
        // The code 7745 is 30 * 256 + 65: the scan code of the A key in the high byte and its
        // virtual key in the low byte. Press and release share the time i, so pairs follow each
        // other at a distance of one.
        events.push_back({MacroMsg::KeyDown, 7745, 1, std::uint32_t(i), 0});
        events.push_back({MacroMsg::KeyUp, 7745, 1, std::uint32_t(i), 0});
    }
    return FormatMacroFile(events);
}

} // namespace

// ---------------------------------------------------------------------------
// The file

TEST(MacroFile, WritesAndReadsTheFormat)
{
    struct TCase
    {
        TMacroEvent Event;
        const char* Line;
    };
    // Key codes with a letter are written as that letter: 12354 is 48 * 256 + 66 and becomes b.
    // Enter, 28 * 256 + 13, stays the number 7181. ParamL is stored unsigned but written signed,
    // so a point left of the origin reads -15, while Time and hwnd stay unsigned up to 4294967295.
    const TCase cases[] = {
        {{256, 7745, 1, 5000, 920}, "KEYDOWN=256,ParamL=a,ParamH=1,Time=5000,hwnd=920"},
        {{257, 12354, 1, 5001, 920}, "KEYUP=257,ParamL=b,ParamH=1,Time=5001,hwnd=920"},
        // Enter is no letter: its number.
        {{256, 7181, 1, 7, 0}, "KEYDOWN=256,ParamL=7181,ParamH=1,Time=7,hwnd=0"},
        {{1000, 3, 4, 0, 0}, "UnKnown=1000,ParamL=3,ParamH=4,Time=0,hwnd=0"},
        // Time beyond the signed range, and signed points.
        {{513, std::uint32_t(-15), -5, 4000000000u, 4294967295u},
         "LBUTTONDOWN=513,ParamL=-15,ParamH=-5,Time=4000000000,hwnd=4294967295"},
        {{522, 1, 2, 3, 4}, "MOUSEWHEEL=522,ParamL=1,ParamH=2,Time=3,hwnd=4"},
    };
    std::vector<TMacroEvent> events;
    // The count is the number of events, without the count line itself.
    QByteArray expected = "MessageCount=" + QByteArray::number(int(std::size(cases))) + "\r\n";
    for (const TCase& c : cases) {
        events.push_back(c.Event);
        expected += QByteArray(c.Line) + "\r\n";
    }
    const QByteArray text = FormatMacroFile(events);
    EXPECT_EQ(text, expected);
    std::vector<TMacroEvent> back;
    // The same text is read back and compared event by event, so whatever the writer puts out the
    // reader must also accept.
    ASSERT_TRUE(ParseMacroFile(text, back));
    EXPECT_EQ(back, events);

    // Item names without regard to case; the first item's name is a label;
    // LF line ends.
    ASSERT_TRUE(ParseMacroFile("messagecount=1\nAnything=256,time=9,PARAML=z,hWnd=2,paramh=-1\n", back));
    // Checked before the element is used, and fatal, since an empty list has no first element. The
    // z in the text stands for 11354, which is 44 * 256 + 90.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], (TMacroEvent{256, 11354, -1, 9, 2}));
}

TEST(MacroFile, TheLetterTableFollowsTheKeyboard)
{
    std::set<std::uint32_t> codes;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        // The virtual key of a letter equals its upper case character, so a gives 65.
        const auto vk = std::uint16_t(letter - 'a' + 'A');
        const std::uint32_t code = TMacroRecorder::CodeForLetter(QString(QChar(letter)));
        EXPECT_EQ(code, VirtualKeyToScanCode(vk) * 256u + vk) << letter;
        EXPECT_EQ(TMacroRecorder::LetterForCode(code), QString(QChar(letter)));
        // Only the scan code goes into the set, 30 for a. The low byte differs for each letter
        // anyway and would hide two letters on the same key.
        codes.insert(code >> 8);
    }
    EXPECT_EQ(codes.size(), 26u) << "two letters share a scan code";
    EXPECT_EQ(TMacroRecorder::CodeForLetter(QStringLiteral("a")), 7745u);
    EXPECT_EQ(TMacroRecorder::CodeForLetter(QStringLiteral("z")), 11354u);
    // Text made of digits passes through as its number, and a code without a letter gives an empty
    // string. Together they let keys such as Enter be stored as numbers and read again.
    EXPECT_EQ(TMacroRecorder::CodeForLetter(QStringLiteral("7181")), 7181u);
    EXPECT_EQ(TMacroRecorder::LetterForCode(7181), QString());
}

TEST(MacroFile, TheReaderTakesNoMoreThanItParsedAndRefusesBadText)
{
    // The count line is true here, 20002 events in 20002 lines, so only the size of the buffer can
    // cut the result short.
    QByteArray full = "MessageCount=20002\r\n";
    for (int i = 0; i < 20002; ++i)
        full += "KEYDOWN=256,ParamL=a,ParamH=1,Time=" + QByteArray::number(i) + ",hwnd=0\r\n";
    // A megabyte of zeros is still the number 0, so it is the length of the line that must lead to
    // the refusal and not its value.
    const QByteArray longLine = "MessageCount=1\r\nKEYDOWN=256,ParamL=a,ParamH=1,Time=1,hwnd=" +
                                QByteArray(1024 * 1024, '0') + "\r\n";
    struct TCase
    {
        const char* Name;
        QByteArray Text;
        int Events; // -1: refused
    };
    // The declared count is an upper limit: five declared with three lines present gives three
    // events, and with one declared the rubbish on the next line is never looked at. Within the
    // lines that are read a single bad item refuses the whole file. 4294967296 is the first number
    // that no longer fits in 32 bits. The binary text is given with its length, because it holds a
    // NUL at which a plain conversion would stop.
    const TCase cases[] = {
        {"beyond the buffer", full, MacroBufferSize},
        {"fewer lines than declared",
         Lines({"MessageCount=5", "KEYDOWN=256,ParamL=a,ParamH=1,Time=1,hwnd=0",
                "KEYUP=257,ParamL=a,ParamH=1,Time=2,hwnd=0", "KEYDOWN=256,ParamL=b,ParamH=1,Time=3,hwnd=0"}),
         3},
        {"more lines than declared, a bad one among the rest",
         Lines({"MessageCount=1", "KEYDOWN=256,ParamL=a,ParamH=1,Time=1,hwnd=0", "rubbish"}), 1},
        {"no event declared", Lines({"MessageCount=0", "KEYDOWN=256,ParamL=a,ParamH=1,Time=1,hwnd=0"}), -1},
        {"no event line", Lines({"MessageCount=3"}), -1},
        {"a value that is no number", Lines({"MessageCount=1", "KEYDOWN=256,ParamL=a,ParamH=x1,Time=1,hwnd=0"}), -1},
        {"a key that is no letter", Lines({"MessageCount=1", "KEYDOWN=256,ParamL=ab,ParamH=1,Time=1,hwnd=0"}), -1},
        {"a time beyond 32 bits", Lines({"MessageCount=1", "KEYDOWN=256,ParamL=a,ParamH=1,Time=4294967296,hwnd=0"}),
         -1},
        {"four items", Lines({"MessageCount=1", "KEYDOWN=256,ParamL=a,ParamH=1,Time=1"}), -1},
        {"six items", Lines({"MessageCount=1", "KEYDOWN=256,ParamL=a,ParamH=1,Time=1,hwnd=0,x=1"}), -1},
        {"an item twice", Lines({"MessageCount=1", "KEYDOWN=256,ParamL=a,ParamL=1,Time=1,hwnd=0"}), -1},
        {"no count", Lines({"KEYDOWN=256,ParamL=a,ParamH=1,Time=1,hwnd=0"}), -1},
        {"a line of a megabyte", longLine, -1},
        {"binary bytes", QByteArray("MessageCount=1\r\n\x00\xff\x13,\x01=\x02\xfe,,,\r\n", 27), -1},
        {"empty", QByteArray(), -1},
    };
    for (const TCase& c : cases) {
        std::vector<TMacroEvent> events;
        const bool ok = ParseMacroFile(c.Text, events);
        EXPECT_EQ(ok, c.Events >= 0) << c.Name;
        // A refused text has to leave no events behind, not even those read before the bad line;
        // the -1 of such a case is raised to 0 for the comparison.
        EXPECT_EQ(int(events.size()), std::max(c.Events, 0)) << c.Name;
    }
}

// ---------------------------------------------------------------------------
// The recorder

class MacroRecorderTest : public TempFoldersTest
{
protected:
    // The window has to be shown, active and with the focus in Edit before a test sends a key, or
    // the key would reach no field. The wait is checked without ending anything, since a fatal
    // assertion can't be used in a constructor.
    MacroRecorderTest()
    {
        Window.resize(300, 200);
        auto* layout = new QVBoxLayout(&Window);
        Edit = new QLineEdit;
        layout->addWidget(Edit);
        Window.show();
        QApplication::setActiveWindow(&Window);
        Edit->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        // The value passed is kept for each call, so comparing the list checks both how often a
        // playback finished and with what value.
        Recorder.OnPlaybackFinished = [this](int appData) { Finished.push_back(appData); };
        Recorder.OnPlaybackCancelled = [this](QObject*) { ++PlaybackCancelled; };
        Recorder.OnRecordFinished = [this](QObject*) { ++RecordFinished; };
        Recorder.OnRecordCancelled = [this](QObject*) { ++RecordCancelled; };
        File = Folders().Path(QStringLiteral("test.mcr"));
    }
    // A test that ends early on a failed assertion can leave a recording or a playback running. It
    // is stopped here, while the window and the counters its callbacks use still exist.
    ~MacroRecorderTest() override { Recorder.StopRecording(); }

    // There is no window handle before the first show, which the constructor takes care of. Input
    // sent to it takes the way real input does through the application, past event filters and
    // shortcuts, which input sent to a widget directly would miss.
    QWindow* Win() { return Window.windowHandle(); }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(Win(), key, modifiers); }
    // Plays the file to its end.
    bool PlayAll()
    {
        // A refused start returns at once, without the wait. Otherwise the events run until the
        // playback is over, because it proceeds only while they do; after five seconds the result
        // is false.
        if (!Recorder.StartPlayback())
            return false;
        return QTest::qWaitFor([this] { return !Recorder.Playing(); }, 5000);
    }

    // The order of the members matters: the fake outlives the scope object that holds its address,
    // and Recorder, declared after Window, is destroyed before the widgets it works on.
    TFakeDialogService Dialogs;
    TScopedDialogService UseDialogs{&Dialogs};
    QWidget Window;
    // Owned by Window once it is in the layout, so it is never deleted here.
    QLineEdit* Edit = nullptr;
    TMacroRecorder Recorder;
    QString File;
    std::vector<int> Finished;
    int PlaybackCancelled = 0, RecordFinished = 0, RecordCancelled = 0;
};

TEST_F(MacroRecorderTest, PropertiesAndTheirErrors)
{
    // A recorder without a file name, for the defaults and the errors. It later serves as the
    // second recorder that tries to start while the fixture's own is recording.
    TMacroRecorder fresh;
    EXPECT_EQ(fresh.FileName(), QString());
    EXPECT_EQ(fresh.PlaybackSpeed(), pbNormal);
    EXPECT_EQ(fresh.RecordingRange(), rrSystem);
    EXPECT_EQ(fresh.Options(), roMouseMove | roMouseRelative);
    // Setting the version is accepted but has no effect; it still reads as empty afterwards.
    fresh.SetVersion(QStringLiteral("2.0"));
    EXPECT_EQ(fresh.Version(), QString());
    // Without a file name neither a recording nor a playback can start, and the failed attempts
    // must not leave the event filter behind.
    EXPECT_THROW(fresh.StartRecording(), EMacroError);
    EXPECT_THROW(fresh.StartPlayback(), EMacroError);
    EXPECT_FALSE(fresh.FilterInstalled());

    Recorder.SetFileName(File);
    ASSERT_TRUE(Recorder.StartRecording());
    EXPECT_TRUE(Recorder.FilterInstalled());
    // Written out as a try block because the text of the exception is checked, not only its type.
    // The failure line is reached only if nothing was thrown.
    try {
        Recorder.SetFileName(QStringLiteral("other.mcr"));
        ADD_FAILURE();
    } catch (const EMacroError& e) {
        EXPECT_STREQ(e.what(), "Cannot change the file name while recording a macro.");
    }
    try {
        Recorder.SetRecordingRange(rrApplication);
        ADD_FAILURE();
    } catch (const EMacroError& e) {
        EXPECT_STREQ(e.what(), "Cannot change a property while recording a macro.");
    }
    // The refused changes must have left the old values in place.
    EXPECT_EQ(Recorder.FileName(), File);
    EXPECT_EQ(Recorder.RecordingRange(), rrSystem);

    // A second start, of this recorder or another, is refused with a word;
    // a playback meanwhile silently.
    EXPECT_FALSE(Recorder.StartRecording());
    fresh.SetFileName(File);
    EXPECT_FALSE(fresh.StartRecording());
    // One message for each of the two refused starts. The check is fatal because the first message
    // is read next.
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message, u"A macro is already being recorded; cannot start another");
    EXPECT_FALSE(fresh.StartPlayback());
    EXPECT_FALSE(fresh.Playing());

    // Nothing recorded: no file, and the filter is gone.
    Recorder.StopRecording();
    EXPECT_EQ(RecordFinished, 1);
    EXPECT_FALSE(QFile::exists(File));
    EXPECT_FALSE(Recorder.FilterInstalled());
}

TEST_F(MacroRecorderTest, TypedKeysAreRecordedAndPlayedBackWithoutTheLastEvent)
{
    // Without the option for mouse moves, so that a stray move can't add a line and upset the
    // count below.
    Recorder.SetOptions(roMouseRelative);
    Recorder.SetPlaybackSpeed(pbFast);
    Recorder.SetFileName(File);
    ASSERT_TRUE(Recorder.StartRecording());
    Key(Qt::Key_A);
    Key(Qt::Key_B);
    // Pause with Ctrl is the Break key, which stops a recording from the keyboard.
    Key(Qt::Key_Pause, Qt::ControlModifier);
    EXPECT_EQ(RecordFinished, 1) << "Ctrl+Break ends the recording";
    EXPECT_FALSE(Recorder.Recording());
    EXPECT_FALSE(Recorder.FilterInstalled());
    EXPECT_EQ(Edit->text(), u"ab");

    const QString text = QString::fromLatin1(Read(File));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // count, a down/up, b down/up, and for the stop Break in place of the
    // Ctrl held for it
    ASSERT_EQ(lines.size(), 6) << text.toStdString();
    // Five events in six lines, since the count line does not count itself.
    EXPECT_EQ(lines[0], u"MessageCount=5");
    EXPECT_TRUE(lines[1].startsWith(u"KEYDOWN=256,ParamL=a,ParamH=1,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(u"KEYUP=257,ParamL=a,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(u"KEYDOWN=256,ParamL=b,"));
    // 17923 is 70 * 256 + 3, and 32769 is 0x8001.
    EXPECT_TRUE(lines[5].startsWith(u"KEYDOWN=256,ParamL=17923,ParamH=32769,")) << "Break: scan 0x46, key 0x03";

    Edit->clear();
    ASSERT_TRUE(PlayAll());
    // Playback leaves out the last event of a file. Here that is the Break, so all the typed
    // letters come back and nothing more.
    EXPECT_EQ(Edit->text(), u"ab");
    EXPECT_EQ(Finished, std::vector<int>{0});
    EXPECT_FALSE(Recorder.FilterInstalled());
    EXPECT_EQ(Recorder.EventCount(), 0);
    // The Ctrl held for the stop is not in the macro: a typed key is plain again.
    Key(Qt::Key_C);
    EXPECT_EQ(Edit->text(), u"abc");
    EXPECT_EQ(Read(File), text.toLatin1()) << "playing leaves the file as it is";
}

// Letters without a key code of their own arrive as a key with its text
// (é on a key of its own) or from the input method (中, and composed keys);
// both are recorded as the text typed and played back as typed text.
TEST_F(MacroRecorderTest, TextBeyondTheKeyCodesIsRecordedAndPlayedAsTyped)
{
    // Delivers text as an input method does, straight to the field and without any key event, so
    // it can't be recorded as a key.
    const auto commit = [this](const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QCoreApplication::sendEvent(Edit, &event);
    };
    Recorder.SetPlaybackSpeed(pbFast);
    Recorder.SetFileName(File);
    ASSERT_TRUE(Recorder.StartRecording());
    Key(Qt::Key_A);
    QTest::sendKeyEvent(QTest::Click, Win(), Qt::Key_Eacute, QStringLiteral("é"), Qt::NoModifier);
    commit(QStringLiteral("中"));
    commit(QStringLiteral("😀"));
    Key(Qt::Key_B);
    Key(Qt::Key_Pause, Qt::ControlModifier);
    ASSERT_EQ(RecordFinished, 1);
    const QString typed = QStringLiteral("aé中😀b");
    ASSERT_EQ(Edit->text(), typed);

    const QString text = QString::fromLatin1(Read(File));
    // ParamL is the Unicode code point: 233 for é, 20013 for 中 and 128512 for the emoji. The last
    // takes two units in a QString, so a recorder that went unit by unit would write two lines for
    // it.
    EXPECT_TRUE(text.contains(QStringLiteral("CHAR=258,ParamL=233,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CHAR=258,ParamL=20013,"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CHAR=258,ParamL=128512,"))) << "one line for the whole character";

    // Emptied first, because the field still holds the text typed while recording, which would
    // satisfy the comparison by itself.
    Edit->clear();
    ASSERT_TRUE(PlayAll());
    EXPECT_EQ(Edit->text(), typed);
}

TEST_F(MacroRecorderTest, ThreeEventsPlayTwoAndShiftedKeysTypeTheirCharacters)
{
    // 10768 is 42 * 256 + 16, the Shift key. No release follows it, so Shift is still down when a
    // is played and the letter comes out in upper case.
    Write(File, Lines({"MessageCount=3", "KEYDOWN=256,ParamL=10768,ParamH=1,Time=1,hwnd=0",
                       "KEYDOWN=256,ParamL=a,ParamH=1,Time=2,hwnd=0", "KEYDOWN=256,ParamL=b,ParamH=1,Time=3,hwnd=0"}));
    Recorder.SetPlaybackSpeed(pbFast);
    Recorder.SetFileName(File);
    ASSERT_TRUE(PlayAll());
    EXPECT_EQ(Edit->text(), u"A") << "Shift held, a typed, b not played";
}

TEST_F(MacroRecorderTest, AClickPlaysAtTheSameWidgetPointAndMovesOnlyWithTheOption)
{
    // Notes each press in its own coordinates. Qt reports the second press of a double click
    // through mouseDoubleClickEvent in place of mousePressEvent, so that handler adds its point
    // too, and one double click gives two entries.
    struct TProbe : QWidget
    {
        std::vector<QPoint> Presses;
        int DoubleClicks = 0;
        void mousePressEvent(QMouseEvent* e) override { Presses.push_back(e->position().toPoint()); }
        void mouseDoubleClickEvent(QMouseEvent* e) override
        {
            ++DoubleClicks;
            Presses.push_back(e->position().toPoint());
        }
    };
    auto* probe = new TProbe;
    probe->setMinimumSize(200, 100);
    Window.layout()->addWidget(probe);
    QCoreApplication::processEvents();
    const QPoint at(37, 21);
    // The macro stores points relative to the window, while the probe reports points relative to
    // itself. The two are compared in different places, so both forms are kept.
    const QPoint inWindow = probe->mapTo(&Window, at);

    // Both rounds record into the same file. The one with moves comes last, so that is the file
    // the playback further down uses.
    for (bool moves : {false, true}) {
        Recorder.SetOptions(moves ? roMouseMove | roMouseRelative : TRecordOptions(roMouseRelative));
        Recorder.SetFileName(File);
        ASSERT_TRUE(Recorder.StartRecording());
        // Starts from a point outside the probe, so that going to the click position is a real
        // change of place and leaves something to record when moves are wanted.
        QTest::mouseMove(Win(), QPoint(2, 2));
        QTest::mouseMove(Win(), inWindow);
        QTest::mouseDClick(Win(), Qt::LeftButton, {}, inWindow);
        Key(Qt::Key_Pause, Qt::ControlModifier);
        const QByteArray text = Read(File);
        EXPECT_EQ(text.contains("MOUSEMOVE=512"), moves) << text.constData();
        EXPECT_EQ(text.count("LBUTTONDOWN=513"), 2) << "a double click is its two presses";
        EXPECT_FALSE(text.contains("DBLCLK"));
        const QByteArray down = "LBUTTONDOWN=513,ParamL=" + QByteArray::number(inWindow.x()) + ",ParamH=" +
                                QByteArray::number(inWindow.y());
        EXPECT_TRUE(text.contains(down))
            << text.constData();
    }

    // The recorded double clicks reached the probe as well, so its notes are emptied before the
    // playback is judged.
    probe->Presses.clear();
    probe->DoubleClicks = 0;
    Recorder.SetPlaybackSpeed(pbFast);
    ASSERT_TRUE(PlayAll());
    ASSERT_EQ(probe->Presses.size(), 2u);
    for (const QPoint& p : probe->Presses)
        EXPECT_EQ(p, at);
    EXPECT_EQ(probe->DoubleClicks, 1) << "the double click is made again from its presses";
}

// With a document window set, a macro is the input that reaches it between
// the start and the stop: not the release of the Enter that closed the file
// dialog, not the keys of another field, not the click on the Stop button.
// Its file ends with an entry for the stop, so the last real event plays.
TEST_F(MacroRecorderTest, OnlyTheDocumentWindowsInputIsRecorded)
{
    auto* other = new QLineEdit;
    auto* stop = new QPushButton(QStringLiteral("Stop"));
    Window.layout()->addWidget(other);
    Window.layout()->addWidget(stop);
    // The recording is stopped from inside the click it is watching, so the button's own press and
    // release pass while the recorder is still active.
    QObject::connect(stop, &QPushButton::clicked, &Recorder, [this] { Recorder.StopRecording(); });
    QCoreApplication::processEvents();
    Recorder.SetDocumentWindow(Edit);
    Recorder.SetOptions(roMouseRelative);
    Recorder.SetPlaybackSpeed(pbFast);
    Recorder.SetFileName(File);

    // Pressed before the start and released after it, so the recorder sees a release whose press
    // it never saw.
    QTest::keyPress(Win(), Qt::Key_Return);
    ASSERT_TRUE(Recorder.StartRecording());
    QTest::keyRelease(Win(), Qt::Key_Return);
    Key(Qt::Key_A);
    other->setFocus();
    // Typed into another field, once as a key and below as text from an input method, because the
    // recorder has to leave out both.
    Key(Qt::Key_Z);
    QInputMethodEvent elsewhere;
    elsewhere.setCommitString(QStringLiteral("y"));
    QCoreApplication::sendEvent(other, &elsewhere);
    Edit->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QCoreApplication::sendEvent(Edit, &commit);
    QTest::mouseClick(Win(), Qt::LeftButton, {}, stop->mapTo(&Window, stop->rect().center()));
    ASSERT_EQ(RecordFinished, 1) << "the Stop button ends the recording";
    // Leaving input out of the macro must not keep it from its field: each field has the text that
    // was sent to it.
    ASSERT_EQ(Edit->text(), u"a中");
    ASSERT_EQ(other->text(), u"zy");

    const QString text = QString::fromLatin1(Read(File));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The release of Enter, z, y and the click on the button would each add a line if the recorder
    // let them in.
    ASSERT_EQ(lines.size(), 5) << text.toStdString(); // count, a down/up, 中, the stop
    EXPECT_TRUE(lines[1].startsWith(u"KEYDOWN=256,ParamL=a,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(u"KEYUP=257,ParamL=a,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(u"CHAR=258,ParamL=20013,")) << lines[3].toStdString();
    EXPECT_TRUE(lines[4].startsWith(u"KEYDOWN=256,ParamL=17923,")) << "Break: scan 0x46, key 0x03";

    Edit->clear();
    other->clear();
    Edit->setFocus(); // as the Play command does
    ASSERT_TRUE(PlayAll());
    EXPECT_EQ(Edit->text(), u"a中") << "every recorded event plays";
    // Nothing sent to the other field was recorded, so nothing may turn up in it during playback.
    EXPECT_EQ(other->text(), QString());
}

// A playback leaves nothing held and gives the focus back: here a file of
// an older recording, whose last played event is the press on a button
// that takes the focus.
TEST_F(MacroRecorderTest, PlaybackEndsWithNothingHeldAndTheFocusWhereItStarted)
{
    auto* other = new QLineEdit;
    Window.layout()->addWidget(other);
    QCoreApplication::processEvents();
    // The middle of the other field in window coordinates, the form in which macro files hold
    // mouse points.
    const QPoint at = other->mapTo(&Window, other->rect().center());
    // Four events, of which the last is not played. That is the release of the button, so the
    // played part ends with the left button down and the focus in the other field, and the
    // recorder has to undo both.
    std::vector<TMacroEvent> events = {
        {MacroMsg::KeyDown, 7745, 1, 2, 0},
        {MacroMsg::KeyUp, 7745, 1, 3, 0},
        {MacroMsg::LButtonDown, std::uint32_t(at.x()), at.y(), 4, 0},
        {MacroMsg::LButtonUp, std::uint32_t(at.x()), at.y(), 5, 0},
    };
    Write(File, FormatMacroFile(events));
    Recorder.SetPlaybackSpeed(pbFast);
    Recorder.SetFileName(File);
    ASSERT_TRUE(Edit->hasFocus());
    ASSERT_TRUE(PlayAll());
    EXPECT_EQ(Edit->text(), u"a");
    EXPECT_TRUE(Edit->hasFocus()) << "the played click took the focus away";
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton) << "the played press is let go";
    // A real key after the playback shows that the focus is truly back: the b has to land behind
    // the a in Edit.
    Key(Qt::Key_B);
    EXPECT_EQ(Edit->text(), u"ab");
}

TEST_F(MacroRecorderTest, StopDuringPlaybackEndsItAndLeavesTheFile)
{
    // Played to its end, this would type 200 letters: only the last of the 400 events is left out,
    // and that is a release.
    const QByteArray bytes = KeyMacro(200);
    Write(File, bytes);
    Recorder.SetPlaybackSpeed(pbFast);
    Recorder.SetFileName(File);
    ASSERT_TRUE(Recorder.StartPlayback());
    // Lets the playback begin, but is too short for it to get through all the events.
    QTest::qWait(5);
    EXPECT_TRUE(Recorder.Playing());
    // The same call that ends a recording ends a playback. It is reported as a finished playback
    // and not as a finished recording, and the file is not written again.
    Recorder.StopRecording();
    EXPECT_FALSE(Recorder.Playing());
    EXPECT_FALSE(Recorder.FilterInstalled());
    EXPECT_EQ(Finished, std::vector<int>{0});
    EXPECT_EQ(RecordFinished, 0);
    EXPECT_EQ(Read(File), bytes);
    const int typed = int(Edit->text().size());
    EXPECT_LT(typed, 199);
    // The events run once more, so that a step still waiting in the queue would get its chance and
    // show up as another letter.
    QTest::qWait(20);
    EXPECT_EQ(Edit->text().size(), typed) << "nothing plays after the stop";
}

TEST_F(MacroRecorderTest, UserInputWaitsAndCtrlEscCancels)
{
    // Ten thousand events, enough for the playback to be still running when the keys below are
    // sent.
    Write(File, KeyMacro(5000));
    Recorder.SetPlaybackSpeed(pbFast);
    Recorder.SetFileName(File);
    ASSERT_TRUE(Recorder.StartPlayback());
    QTest::qWait(5);
    Key(Qt::Key_Z);
    EXPECT_FALSE(Edit->text().contains(u'z')) << "the user's keys are held back";
    // Ctrl with Escape has to get through although other keys are held back. It is reported as
    // cancelled and not as finished.
    Key(Qt::Key_Escape, Qt::ControlModifier);
    EXPECT_EQ(PlaybackCancelled, 1);
    EXPECT_TRUE(Finished.empty());
    EXPECT_FALSE(Recorder.Playing());
    EXPECT_FALSE(Recorder.FilterInstalled());
    EXPECT_EQ(Recorder.EventCount(), 0) << "the buffer is released at once";
    // So a new playback starts at once.
    Write(File, KeyMacro(1));
    Edit->clear();
    ASSERT_TRUE(PlayAll());
    EXPECT_EQ(Edit->text(), u"a");
}

// A played key that starts work which lets the events run (a change in
// parts, a replace) holds the played keys behind it until the work is over,
// as it holds the keys a user types meanwhile: they would act inside it, on
// a text it is about to change.
TEST_F(MacroRecorderTest, APlayedKeyThatStartsWorkHoldsThePlayedKeysBehindIt)
{
    QAction work(&Window);
    work.setShortcut(Qt::Key_F12);
    Window.addAction(&work);
    // Starts with a text of its own, because the expected result is an empty string, which would
    // otherwise also be there if the shortcut had never fired.
    QString duringWork = QStringLiteral("not run");
    QObject::connect(&work, &QAction::triggered, [&] {
        const TLoopGuard guard(QStringLiteral("Change of the text"));
        // Thirty rounds of events with short pauses, about 60 milliseconds. At the fast speed the
        // keys behind F12 would come in during this time if they were not held.
        for (int turn = 0; turn < 30; ++turn) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        duringWork = Edit->text();
    });
    // 123 is the virtual key of F12, with no scan code, and it triggers the action above. Of the
    // seven events the last, the press of d, is not played, so b and c are what must arrive once
    // the work is over.
    Write(File, Lines({"MessageCount=7", "KEYDOWN=256,ParamL=123,ParamH=1,Time=1,hwnd=0",
                       "KEYUP=257,ParamL=123,ParamH=1,Time=2,hwnd=0", "KEYDOWN=256,ParamL=b,ParamH=1,Time=3,hwnd=0",
                       "KEYUP=257,ParamL=b,ParamH=1,Time=4,hwnd=0", "KEYDOWN=256,ParamL=c,ParamH=1,Time=5,hwnd=0",
                       "KEYUP=257,ParamL=c,ParamH=1,Time=6,hwnd=0", "KEYDOWN=256,ParamL=d,ParamH=1,Time=7,hwnd=0"}));
    Recorder.SetPlaybackSpeed(pbFast);
    Recorder.SetFileName(File);
    ASSERT_TRUE(PlayAll());
    EXPECT_EQ(duringWork, QString());
    EXPECT_EQ(Edit->text(), u"bc");
}

TEST_F(MacroRecorderTest, TheCancellationMessageEndsARecordingAndSavesIt)
{
    Recorder.SetFileName(File);
    ASSERT_TRUE(Recorder.StartRecording());
    Key(Qt::Key_A);
    // Starts as true, so the check after the first call shows that the recorder itself sets it to
    // false.
    bool handled = true;
    // An ordinary key message must not touch the recording; only the cancellation message below
    // ends it.
    Recorder.HandleAppMessage({MacroMsg::KeyDown, 7745, 1, 0, 0}, handled);
    EXPECT_FALSE(handled);
    EXPECT_TRUE(Recorder.Recording());
    Recorder.HandleAppMessage({MacroMsg::CancelJournal, 0, 0, 0, 0}, handled);
    EXPECT_FALSE(handled);
    // Both callbacks run: the recording counts as cancelled and, because its events are still
    // saved, as finished too.
    EXPECT_EQ(RecordCancelled, 1);
    EXPECT_EQ(RecordFinished, 1);
    EXPECT_FALSE(Recorder.Recording());
    // Three events: the press and the release of a, and one more entry after them.
    EXPECT_TRUE(Read(File).startsWith("MessageCount=3\r\nKEYDOWN=256,ParamL=a,"));
}

// A recording into an existing macro file on a disk without room: the old
// file stays byte for byte and the user is told why.
TEST_F(MacroRecorderTest, ARecordingTheDiskHasNoRoomForKeepsTheOldFileAndSaysWhy)
{
    const QByteArray old = Lines({"MessageCount=1", "KEYDOWN=256,ParamL=a,ParamH=1,Time=0,Hwnd=0"});
    Write(File, old);
    Recorder.SetFileName(File);
    ASSERT_TRUE(Recorder.StartRecording());
    Key(Qt::Key_A);
    Key(Qt::Key_B);
    // The count line alone takes 16 bytes, so a limit of 20 is passed within the first event. The
    // lambda returns the messages as one text, and the checks are made on that text.
    const QString answer = RunWithFileSizeLimit(20, [&]() -> QString {
        // Drops whatever was shown before, so the answer holds only what the failed write reports.
        Dialogs.Clear();
        Recorder.StopRecording();
        QStringList said;
        for (const TFakeDialogService::TShown& shown : Dialogs.Shown())
            said << shown.Message.Message;
        return said.join(u'\n');
    });
    EXPECT_TRUE(answer.startsWith(QStringLiteral("The macro could not be written to ") + File)) << answer.toStdString();
    // EFBIG is the error a write past the file size limit gives, so the message has to end with
    // the system's text for that error.
    EXPECT_TRUE(answer.endsWith(SystemErrorText(EFBIG))) << answer.toStdString();
    EXPECT_EQ(Read(File), old);
}

TEST_F(MacroRecorderTest, AFileThatCannotBeReadPlaysNothing)
{
    // The file begins with a proper count line and is then stretched to 100 megabytes of zeros.
    // Being sparse, it takes up hardly any room on the disk.
    const QString big = Folders().Path(QStringLiteral("big.mcr"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("MessageCount=1\r\n");
        ASSERT_TRUE(file.resize(100 * 1024 * 1024)); // sparse
    }
    // The only event has two of the five items a line needs.
    const QString bad = Folders().Path(QStringLiteral("bad.mcr"));
    Write(bad, Lines({"MessageCount=1", "KEYDOWN=256,ParamL=a"}));
    for (const QString& name : {Folders().Path(QStringLiteral("missing.mcr")), big, bad}) {
        // Each of the three files has to bring up exactly one message of its own, so the list is
        // emptied for each round.
        Dialogs.Clear();
        Recorder.SetFileName(name);
        EXPECT_FALSE(Recorder.StartPlayback()) << name.toStdString();
        EXPECT_FALSE(Recorder.Playing());
        EXPECT_FALSE(Recorder.FilterInstalled());
        ASSERT_EQ(Dialogs.Shown().size(), 1u);
        EXPECT_EQ(Dialogs.Shown()[0].Message.Message, u"The macro file could not be read.");
    }
    // Gives a playback that had started in spite of the refusal time to type something before the
    // field is checked.
    QTest::qWait(5);
    EXPECT_EQ(Edit->text(), QString());
    EXPECT_TRUE(Finished.empty());
}
