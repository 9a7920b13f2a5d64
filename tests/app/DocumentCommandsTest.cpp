// Opening and closing documents: where a file goes (the decision alone and
// through the dispatcher), a file already open, the highlight level by size,
// a file that does not decode, a batch of files, and closing pages.

#include "DocumentsFixture.h"

#include "app/commands/OpenDecision.h"
#include "app/commands/SplitAttachment.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/mainwindow/StatusBarU.h"
#include "core/codec/TextEncoding.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "platform/posix/WholeFile.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QtTest/QTest>

#include <unistd.h>

namespace {

using enum TEventId;

// What the open command decides for a file whose encoding it detected.
struct TDecided
{
    bool NewPage = false;
    int Kind = 0;
    bool IntoSplit = false;
    bool Asks = false;
};

TDecided Decide(const TOpenPageState& page, int encoding, int j1 = -1, int j2 = -1)
{
    TOpenChoice choice = ChooseOpenPage(page, j1, j2);
    if (j1 != OpenAsAnsi && j2 != OpenKeepKind)
        AdjustForEncoding(choice, encoding);
    return {choice.NewPage, choice.NewPage ? NewPageKind(choice, encoding, j1) : choice.PageKind, choice.IntoSplit,
            choice.AskReplaceSplit};
}

TEST(OpenDecisionTest, WhereAFileGoes)
{
    const TOpenPageState none{};
    const TOpenPageState emptyAnsi{pkAnsi, true, true};
    const TOpenPageState emptyUnicode{pkUnicode, true, true};
    const TOpenPageState namedUnicode{pkUnicode, false, false};
    const TOpenPageState emptySplit{pkUnicode, false, false, true, true};
    const TOpenPageState fullSplit{pkUnicode, false, false, true, false};
    struct Row
    {
        const char* Name;
        TOpenPageState Page;
        int Encoding;
        int J1;
        int J2;
        TDecided Expected;
    };
    const Row rows[] = {
        {"no page, UTF-8", none, ekUTF8, -1, -1, {true, pkUnicode}},
        {"no page, ANSI", none, ekAnsi, -1, -1, {true, pkAnsi}},
        {"UTF-8 on an empty unnamed ANSI page", emptyAnsi, ekUTF8, -1, -1, {true, pkUnicode}},
        {"ANSI on an empty unnamed ANSI page", emptyAnsi, ekAnsi, -1, -1, {false, pkAnsi}},
        {"ANSI on an empty unnamed Unicode page", emptyUnicode, ekAnsi, -1, -1, {true, pkAnsi}},
        {"UTF-16BE on an empty unnamed Unicode page", emptyUnicode, ekUTF16BE, -1, -1, {false, pkUnicode}},
        {"UTF-8 on a named Unicode page", namedUnicode, ekUTF8, -1, -1, {true, pkUnicode}},
        {"the kind kept", emptyUnicode, ekAnsi, -1, OpenKeepKind, {false, pkUnicode}},
        {"a new ANSI page whatever the encoding", emptyUnicode, ekUTF8, OpenAsAnsi, -1, {true, pkAnsi}},
        {"a new ANSI page from an ANSI page", namedUnicode, ekUTF8, OpenAsAnsi, -1, {true, pkAnsi}},
        {"a reload stays in the page", namedUnicode, ekUTF8, OpenReload, -1, {false, pkUnicode}},
        {"dropped onto an empty split view", emptySplit, ekUTF8, -1, OpenDroppedOnSplit, {false, pkUnicode, true}},
        {"dropped onto a split view with text", fullSplit, ekUTF8, -1, OpenDroppedOnSplit, {true, pkUnicode, false, true}},
        {"an ANSI file dropped onto a Unicode split", emptySplit, ekAnsi, -1, OpenDroppedOnSplit, {true, pkAnsi}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const TDecided decided = Decide(row.Page, row.Encoding, row.J1, row.J2);
        EXPECT_EQ(decided.NewPage, row.Expected.NewPage);
        EXPECT_EQ(decided.Kind, row.Expected.Kind);
        EXPECT_EQ(decided.IntoSplit, row.Expected.IntoSplit);
        EXPECT_EQ(decided.Asks, row.Expected.Asks);
    }
}

TEST(OpenDecisionTest, TheSplitQuestionAndTheEncodingMismatch)
{
    const TOpenPageState fullSplit{pkUnicode, false, false, true, false};
    TOpenChoice yes = ChooseOpenPage(fullSplit, -1, OpenDroppedOnSplit);
    ApplyReplaceSplitAnswer(yes, TReplaceSplitAnswer::Yes);
    EXPECT_TRUE(yes.IntoSplit && yes.ReplaceSplit && !yes.NewPage);
    TOpenChoice no = ChooseOpenPage(fullSplit, -1, OpenDroppedOnSplit);
    ApplyReplaceSplitAnswer(no, TReplaceSplitAnswer::No);
    EXPECT_TRUE(no.NewPage && !no.IntoSplit);

    // A drop into an empty document that the encoding sends elsewhere asks.
    TOpenChoice dropped = ChooseOpenPage({pkAnsi, true, true}, -1, OpenDropped);
    AdjustForEncoding(dropped, ekUTF8);
    EXPECT_TRUE(EncodingMismatchApplies(dropped, OpenDropped, 1));
    EXPECT_FALSE(EncodingMismatchApplies(dropped, -1, 1));
    TOpenChoice named = ChooseOpenPage({pkAnsi, false, false}, -1, OpenDropped);
    AdjustForEncoding(named, ekUTF8);
    EXPECT_FALSE(EncodingMismatchApplies(named, OpenDropped, 1));
    // Replacing the split view's text with a file of the other kind asks too.
    AdjustForEncoding(yes, ekAnsi);
    EXPECT_TRUE(EncodingMismatchApplies(yes, OpenDroppedOnSplit, 1));
}

// ---------------------------------------------------------------------------
// Through the dispatcher

const QByteArray kUtf8 = QByteArray("\xEF\xBB\xBF") + "gr\xC3\xBC\xC3\x9F dich\r\nzwei";
const QByteArray kAnsi = "caf\xE9\r\nzwei";

TEST_F(DocumentsTest, OpenTable)
{
    enum TSetup { None, EmptyAnsi, EmptyUnicode, NamedUnicode };
    struct Row
    {
        const char* Name;
        TSetup Setup;
        QByteArray Bytes;
        TMainArgs Args;
        QString DialogEncoding; // the open dialog's encoding choice, for J1 -104
        int Pages;
        int Kind;
        QString Text;
    };
    const Row rows[] = {
        {"UTF-8 with no page", None, kUtf8, {}, {}, 1, pkUnicode, QStringLiteral("grüß dich\r\nzwei")},
        {"UTF-8 on an empty ANSI page", EmptyAnsi, kUtf8, {}, {}, 2, pkUnicode, QStringLiteral("grüß dich\r\nzwei")},
        {"ANSI on an empty ANSI page", EmptyAnsi, kAnsi, {}, {}, 1, pkAnsi, QStringLiteral("café\r\nzwei")},
        {"ANSI on an empty Unicode page", EmptyUnicode, kAnsi, {}, {}, 2, pkAnsi, QStringLiteral("café\r\nzwei")},
        {"UTF-8 on an empty Unicode page", EmptyUnicode, kUtf8, {}, {}, 1, pkUnicode,
         QStringLiteral("grüß dich\r\nzwei")},
        {"UTF-8 beside a named page", NamedUnicode, kUtf8, {}, {}, 2, pkUnicode, QStringLiteral("grüß dich\r\nzwei")},
        {"ANSI kept in the Unicode page", EmptyUnicode, kAnsi, {.J2 = OpenKeepKind}, {}, 1, pkUnicode,
         QStringLiteral("café\r\nzwei")},
        {"UTF-8 forced into a new ANSI page", EmptyUnicode, kUtf8, {.J1 = OpenAsAnsi}, {}, 2, pkAnsi,
         QStringLiteral("ï»¿grÃ¼ÃŸ dich\r\nzwei")},
        {"ANSI chosen in the dialog for UTF-8 bytes", None, kUtf8, {.J1 = OpenEncodingFromDialog},
         QStringLiteral("ansi"), 1, pkAnsi, QStringLiteral("ï»¿grÃ¼ÃŸ dich\r\nzwei")},
        {"Default chosen in the dialog detects", None, kUtf8, {.J1 = OpenEncodingFromDialog},
         QStringLiteral("Default"), 1, pkUnicode, QStringLiteral("grüß dich\r\nzwei")},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        D->HandleEvent(nullptr, evCloseAllPages);
        ASSERT_EQ(Pages.Count(), 0);
        if (row.Setup == EmptyAnsi) {
            NewDocument(pkAnsi);
        } else if (row.Setup == EmptyUnicode) {
            NewDocument(pkUnicode);
        } else if (row.Setup == NamedUnicode) {
            ASSERT_EQ(Open(WriteFile(QStringLiteral("named%1.txt").arg(serial), kUtf8)), 0);
        }
        D->GetDialogHandler().OpenDialog()->Combo2Choice = row.DialogEncoding;

        const QString path = WriteFile(QStringLiteral("file%1.txt").arg(serial++), row.Bytes);
        EXPECT_EQ(Open(path, row.Args), 0);
        EXPECT_EQ(Pages.Count(), row.Pages);
        EXPECT_EQ(Pages.CurrentPageKind(), row.Kind);
        ASSERT_TRUE(Main());
        EXPECT_EQ(Main()->FileName, path);
        EXPECT_EQ(Main()->Memo().Text(), row.Text);
        EXPECT_FALSE(Main()->IsModified());
        EXPECT_FALSE(Main()->ModifiedMarkShown);
    }
    EXPECT_EQ(Dialogs.Unscripted(), 0);
}

TEST_F(DocumentsTest, AFileAlreadyOpenIsShownAndAReloadReadsItAgain)
{
    QDir().mkpath(Folders().Path(QStringLiteral("sub")));
    const QString path = WriteFile(QStringLiteral("a.txt"), "first");
    ASSERT_EQ(Open(path), 0);
    const int tag = Pages.CurrentPage()->PageTag;
    NewDocument(pkUnicode);
    ASSERT_NE(Pages.CurrentPage()->PageTag, tag);

    // Another spelling of the same path finds the page.
    EXPECT_EQ(Open(Folders().Path(QStringLiteral("sub/../a.txt"))), 0);
    EXPECT_EQ(Pages.Count(), 2);
    EXPECT_EQ(Pages.CurrentPage()->PageTag, tag);
    EXPECT_EQ(Bar.currentIndex(), Tabs.GetTabIndex_via_Tag(tag));

    WriteFile(QStringLiteral("a.txt"), "second");
    EXPECT_EQ(Open(path, {.J1 = OpenReload}), 0);
    EXPECT_EQ(Pages.Count(), 2);
    EXPECT_EQ(Main()->Memo().Text(), u"second");

    EXPECT_EQ(D->HandleEvent(nullptr, evIsFileOpen, {.S = path}), 0);
    EXPECT_EQ(D->HandleEvent(nullptr, evIsFileOpen, {.S = Folders().Path(QStringLiteral("b.txt"))}), 2);
    EXPECT_EQ(D->HandleEvent(nullptr, evActivateFile, {.S = Folders().Path(QStringLiteral("b.txt"))}), 1);
    EXPECT_EQ(D->HandleEvent(nullptr, evActivateFile, {.J1 = 99}), 1);
}

TEST_F(DocumentsTest, AMissingFileOrLinkIsReportedAndOpensNothing)
{
    EXPECT_EQ(Open(Folders().Path(QStringLiteral("gone.txt"))), 2);
    EXPECT_EQ(Open(WriteFile(QStringLiteral("old.lnk"), "L")), 2);
    EXPECT_EQ(Open(Folders().Path(QStringLiteral("gone/"))), 2);
    EXPECT_EQ(Pages.Count(), 0);
    ASSERT_EQ(Dialogs.Shown().size(), 3u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message,
              QStringLiteral("Error opening \"%1\"\r\nFile does not exist!").arg(Folders().Path(QStringLiteral("gone.txt"))));
    EXPECT_EQ(Dialogs.Shown()[1].Message.Message, u"Link does not exist!");
    EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, mtError);
}

// A name that exists but is no regular file is refused with what it is, and
// nothing reads it first: a named pipe opened for reading would hold the
// program until some other program wrote to it. A file that cannot be read
// says why.
TEST_F(DocumentsTest, ANameThatIsNoRegularFileSaysWhatItIs)
{
    const QString pipe = Folders().Path(QStringLiteral("pipe.txt"));
    const QString projectPipe = Folders().Path(QStringLiteral("pipe.ovp"));
    const TPipeReaderWatch pipes({pipe, projectPipe});
    const QString pipeLink = Folders().Path(QStringLiteral("link-to-pipe.txt"));
    ASSERT_TRUE(QFile::link(pipe, pipeLink));
    QDir().mkpath(Folders().Path(QStringLiteral("folder.txt")));
    const QString unreadable = WriteFile(QStringLiteral("unreadable.txt"), "secret");
    QFile::setPermissions(unreadable, QFile::WriteOwner);

    const struct
    {
        QString Name;
        QString Reason;
        bool RootReads; // root reads whatever the permissions say
    } rows[] = {
        {pipe, QStringLiteral("This is a named pipe (FIFO), not a regular file!")},
        {projectPipe, QStringLiteral("This is a named pipe (FIFO), not a regular file!")},
        {pipeLink, QStringLiteral("This is a named pipe (FIFO), not a regular file!")},
        {Folders().Path(QStringLiteral("folder.txt")), QStringLiteral("This is a folder, not a file!")},
        {QStringLiteral("/dev/zero"), QStringLiteral("This is a device, not a regular file!")},
        {unreadable, QStringLiteral("Permission denied"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name.toStdString());
        if (row.RootReads && ::geteuid() == 0)
            continue;
        Dialogs.Clear();
        EXPECT_EQ(Open(row.Name), 2);
        EXPECT_EQ(Pages.Count(), 0);
        EXPECT_EQ(Dialogs.Shown().size(), 1u);
        if (Dialogs.Shown().empty())
            continue;
        EXPECT_EQ(Dialogs.Shown()[0].Message.Message,
                  QStringLiteral("Error opening \"%1\"\r\n%2").arg(row.Name, row.Reason));
        EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, mtError);
    }
    // A batch, as from a command line or a drop, reports each and goes on.
    Dialogs.Clear();
    QStringList batch{pipe, WriteFile(QStringLiteral("plain.txt"), "plain"), Folders().Root()};
    EXPECT_EQ(D->HandleEvent(nullptr, evOpenFiles, {.I4 = &batch}), 0);
    EXPECT_EQ(Pages.Count(), 1);
    EXPECT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_FALSE(pipes.ReaderSeen()) << "a named pipe was opened for reading";
}

TEST_F(DocumentsTest, TheHighlightLevelFollowsTheSizeFromOneByteAboveTheLimit)
{
    EditorPrefs().HighlightLevelMax = 1; // 1000 bytes
    const struct
    {
        int Size;
        int Level;
    } rows[] = {{1000, 1 /* the class's: TXT */}, {1001, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Size);
        ASSERT_EQ(Open(WriteFile(QStringLiteral("size%1.txt").arg(row.Size), QByteArray(row.Size, 'x'))), 0);
        EXPECT_EQ(Main()->HighlightLevel, row.Level);
    }
    // Without the rule the class decides whatever the size.
    EditorPrefs().HighLightLevelMaxUsage = false;
    ASSERT_EQ(Open(WriteFile(QStringLiteral("big.pas"), QByteArray(5000, 'x'))), 0);
    EXPECT_EQ(Main()->DocClass, u"PAS");
    EXPECT_EQ(Main()->HighlightLevel, 3);
}

TEST_F(DocumentsTest, AFileThatDoesNotDecodeOpensAsAnsiAndSavesItsBytes)
{
    // A UTF-8 mark followed by bytes that are no UTF-8, past what detection
    // looks at: the load as UTF-8 fails and the file is opened again.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + QByteArray(20000, 'a') + "caf\xC3(\r\n\xFF\xFE end";
    const QString path = WriteFile(QStringLiteral("broken.txt"), bytes);
    NewDocument(pkUnicode); // an empty unnamed page the file first goes into

    EXPECT_EQ(Open(path), 0);
    EXPECT_EQ(Pages.Count(), 1);
    EXPECT_EQ(Pages.CurrentPageKind(), pkAnsi);
    EXPECT_EQ(Main()->FileName, path);
    EXPECT_TRUE(Dialogs.Shown().empty()); // the Unicode page closed without a question

    EXPECT_EQ(D->HandleEvent(MainSender(), evSaveDocument), 0);
    EXPECT_EQ(ReadFile(path), bytes);

    // A page whose split view holds text asks about that text before it
    // goes; Cancel keeps it (and the text) beside the new page.
    D->HandleEvent(nullptr, evCloseAllPages);
    ASSERT_EQ(Pages.Count(), 0);
    NewDocument(pkUnicode);
    TEditorParentFrm* page = TypeIntoSplitView(QStringLiteral("notes"));
    ASSERT_TRUE(page);
    Dialogs.Clear();
    Dialogs.QueueTaskAnswer(2);
    EXPECT_EQ(Open(path), 0);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Task.Instruction, u"Save the split window?");
    EXPECT_EQ(Pages.Count(), 2);
    EXPECT_EQ(Pages.CurrentPageKind(), pkAnsi);
    EXPECT_EQ(page->SplitEditor()->Memo().Text(), u"notes");
}

TEST_F(DocumentsTest, ThreeFilesOpenWithOneRefreshAfterTheLast)
{
    // The refresh of one file ends with the progress hidden and the recent
    // files filled again.
    Spy(evShowProgress);
    Spy(evFillRecentFilesMenu);
    QStringList files;
    for (int i = 0; i < 3; ++i)
        files << WriteFile(QStringLiteral("batch%1.txt").arg(i), QByteArray("file ") + QByteArray::number(i));

    EXPECT_EQ(D->HandleEvent(nullptr, evOpenFiles, {.I4 = &files}), 0);
    EXPECT_EQ(Pages.Count(), 3);
    EXPECT_EQ(Main()->FileName, files[2]);
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evShowProgress, evShowProgress, evFillRecentFilesMenu}));
    EXPECT_EQ(Calls()[0].S, u"Loading...");
    EXPECT_EQ(Calls()[1].S, u"");
    EXPECT_FALSE(D->State().OpeningFiles);

    // A batch of which nothing opens says so.
    QStringList missing = {Folders().Path(QStringLiteral("none.txt"))};
    EXPECT_EQ(D->HandleEvent(nullptr, evOpenFiles, {.I4 = &missing}), 2);
}

TEST_F(DocumentsTest, TheOpenDialogHandsOnOneFileWithItsEncodingOrSeveral)
{
    const QString one = WriteFile(QStringLiteral("one.txt"), kUtf8);
    const QString two = WriteFile(QStringLiteral("two.txt"), kAnsi);
    Dialogs.QueueFileAnswer({one}, 19, {QStringLiteral("ANSI")});
    Dialogs.QueueFileAnswer({one, two}, 18, {QStringLiteral("UTF-8")});

    D->HandleEvent(nullptr, evOpenFileDialog);
    EXPECT_EQ(Pages.CurrentPageKind(), pkAnsi); // the choice overrides the mark
    EXPECT_EQ(Dialogs.Shown()[0].File.FilterIndex, 19);
    EXPECT_EQ(Dialogs.Shown()[0].File.Title, u"Open File(s)");
    EXPECT_TRUE(Dialogs.Shown()[0].File.MultiSelect);

    D->HandleEvent(nullptr, evCloseAllPages);
    D->HandleEvent(nullptr, evOpenFileDialog);
    EXPECT_EQ(Pages.Count(), 2); // a batch detects each file's encoding
    EXPECT_EQ(Pages.GetPageKindAt(0), pkUnicode);
    EXPECT_EQ(Pages.GetPageKindAt(1), pkAnsi);
    // The project filter is not where the next dialog starts.
    EXPECT_EQ(D->GetDialogHandler().OpenFilterIndex, -1);
    EXPECT_FALSE(D->State().DialogOpen);
}

TEST_F(DocumentsTest, ADropIntoAnEmptyDocumentAsksAboutTheEncoding)
{
    const QString path = WriteFile(QStringLiteral("dropped.txt"), kUtf8);
    struct Row
    {
        const char* Name;
        bool Remembered;
        int Setting;
        int Answer;
        bool Ticked;
        bool Asked;
        int Pages;
        int Kind;
        int Stored; // the setting in the registry afterwards; -7 when none was written
    };
    const Row rows[] = {
        {"the current encoding", false, 0, 0, false, true, 1, pkAnsi, -7},
        {"the file's encoding for good", false, 0, 1, true, true, 2, pkUnicode, 1},
        {"closed", false, 0, TaskDialogDismissed, false, true, 2, pkUnicode, -7},
        {"remembered: the current encoding", true, 0, 0, false, false, 1, pkAnsi, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        D->HandleEvent(nullptr, evCloseAllPages);
        NewDocument(pkAnsi);
        TRegistryHandler registry;
        registry.WriteAutoEncodingMismatchSetting(-7);
        GeneralPrefs->AutoEncodingMismatchAnswer = row.Remembered;
        GeneralPrefs->AutoEncodingMismatchSetting = row.Setting;
        Dialogs.Clear();
        Dialogs.QueueTaskAnswer(row.Answer, row.Ticked);

        EXPECT_EQ(Open(path, {.J2 = OpenDropped}), 0);
        EXPECT_EQ(Dialogs.Shown().size(), row.Asked ? 1u : 0u);
        if (row.Asked) {
            EXPECT_EQ(Dialogs.Shown()[0].Task.Instruction, u"Encoding Mismatch!");
        }
        EXPECT_EQ(Pages.Count(), row.Pages);
        EXPECT_EQ(Pages.CurrentPageKind(), row.Kind);
        EXPECT_EQ(registry.ReadAutoEncodingMismatchSetting(), row.Stored);
    }
}

TEST_F(DocumentsTest, ADropOntoTheSplitViewAsksBeforeReplacingItsText)
{
    const QString path = WriteFile(QStringLiteral("drop.txt"), kUtf8);
    NewDocument(pkUnicode);
    auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
    page->ToggleSplit(1);
    page->SplitEditor()->Memo().SetText(u"split text");

    Dialogs.QueueMessageAnswer(mrCancel);
    EXPECT_EQ(Open(path, {.J2 = OpenDroppedOnSplit}), 2);
    EXPECT_EQ(page->SplitEditor()->Memo().Text(), u"split text");

    Dialogs.QueueMessageAnswer(mrYes);
    EXPECT_EQ(Open(path, {.J2 = OpenDroppedOnSplit}), 0);
    EXPECT_EQ(Pages.Count(), 1);
    EXPECT_EQ(page->SplitEditor()->Memo().Text(), u"grüß dich\r\nzwei");
    EXPECT_TRUE(Main()->FileName.isEmpty());
}

// The split view shows the page's document in its class: highlighted as the
// main view is, and the tab (whose icon follows the view in use) keeps the
// document's icon when the split view takes the focus.
TEST_F(DocumentsTest, TheSplitViewTakesTheDocumentsClassAndHighlighting)
{
    const QString path = WriteFile(QStringLiteral("a.c"), "int main(void)\n{\n    return 0;\n}\n");
    ASSERT_EQ(Open(path), 0);
    TBrnCustomMemo* main = Main();
    ASSERT_EQ(main->DocClass, QStringLiteral("C++"));
    ASSERT_GT(main->HighlightLevel, 0);
    Spy(evApplyHighlighting);
    auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
    page->ToggleSplit(1);
    TBrnCustomMemo* split = page->SplitEditor();
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->DocClass, main->DocClass);
    EXPECT_EQ(split->HighlightLevel, main->HighlightLevel);
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls()[0].Id, evApplyHighlighting);
    EXPECT_EQ(Calls()[0].Sender, Widget(split));

    PageFakes.ClassSelections.clear();
    Pages.OnEnterMemo(split);
    ASSERT_EQ(PageFakes.ClassSelections.size(), 1u);
    EXPECT_EQ(PageFakes.ClassSelections[0].ClassName, QStringLiteral("C++"));
}

TEST_F(DocumentsTest, AFileWithoutWriteBitsOpensReadOnly)
{
    const QString locked = WriteFile(QStringLiteral("locked.txt"), "locked");
    const QString open = WriteFile(QStringLiteral("open.txt"), "open");
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_EQ(Open(locked), 0);
    EXPECT_TRUE(Main()->Memo().ReadOnly());
    EXPECT_EQ(Main()->Memo().Text(), u"locked");
    ASSERT_EQ(Open(open), 0);
    EXPECT_FALSE(Main()->Memo().ReadOnly());
}

// What a save would change is said when the file opens, and the note stays
// until another message: a file with more than one kind of line break is
// written back with one kind, and a UTF-16 file of an odd length without its
// last byte, half a character that the text cannot hold.
TEST_F(DocumentsTest, WhatASaveWouldChangeIsSaidWhenTheFileOpens)
{
    TOvStatusBar bar;
    bar.resize(1000, 22);
    Fakes.MainWindow.StatusOf = &bar;
    const QString oddNote = QStringLiteral("Odd last byte: saves without it");
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString Note;
        QString Chosen; // the encoding chosen in the open dialog; none: detected
    } rows[] = {
        {"life.vim", "a\r\nb\rc\r\n", QStringLiteral("Mixed line breaks: saves as CR LF")},
        {"lf.vim", "a\nb\r\n", QStringLiteral("Mixed line breaks: saves as LF")},
        {"plain.txt", "a\r\nb\r\n", QString()},
        {"le.txt", QByteArray("\xFF\xFE" "a\0b\0c", 7), oddNote},
        {"be.txt", QByteArray("\xFE\xFF\0a\0b\0", 7), oddNote},
        {"le-nomark.txt", QByteArray("a\0b\0c", 5), oddNote, QStringLiteral("UTF-16LE")},
        {"be-nomark.txt", QByteArray("\0a\0b\0", 5), oddNote, QStringLiteral("UTF-16BE")},
        {"even.txt", QByteArray("\xFF\xFE" "a\0b\0", 6), QString()},
        {"both.txt", QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0\n\0c", 13),
         QStringLiteral("Mixed line breaks: saves as CR LF; ") + oddNote},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TMainArgs args;
        if (!row.Chosen.isEmpty()) {
            args.J1 = OpenEncodingFromDialog;
            D->GetDialogHandler().OpenDialog()->Combo2Choice = row.Chosen;
        }
        // The message panel is cleared first: a note left by the row before
        // must not pass for this one's.
        D->HandleViewEvent(nullptr, evSetStatusText, {.I2 = 1, .S1 = QString()});
        ASSERT_EQ(Open(WriteFile(QString::fromLatin1(row.Name), row.Bytes), args), 0);
        Fakes.Timers.RunAll();
        EXPECT_EQ(bar.PanelText(6), row.Note);
    }
    Fakes.MainWindow.StatusOf = nullptr;
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(DocumentsTest, CloseAllWithOneCancelKeepsOnlyThatPage)
{
    for (int i = 0; i < 4; ++i)
        NewDocument(pkUnicode);
    // Tags 1 and 3 are modified; 1 is kept by Cancel, 3 let go by No.
    for (const int tag : {1, 3}) {
        D->HandleEvent(nullptr, evActivateFile, {.J1 = tag});
        Type(QStringLiteral("changed"));
    }
    Dialogs.QueueTaskAnswer(2);
    Dialogs.QueueTaskAnswer(1);

    EXPECT_EQ(D->HandleEvent(nullptr, evCloseAllPages), 0); // the last answer
    EXPECT_EQ(PageTags(), QList<int>({1}));
    EXPECT_EQ(BarTags(), QList<int>({1}));
    EXPECT_EQ(Pages.CurrentPage()->PageTag, 1);
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[0].Task.Instruction, u"Save changes to disk?");
}

TEST_F(DocumentsTest, ClosingAPageAsksAndCancelKeepsIt)
{
    NewDocument(pkUnicode);
    NewDocument(pkAnsi);
    Type(QStringLiteral("changed"));
    Dialogs.QueueTaskAnswer(2);
    EXPECT_EQ(D->HandleEvent(nullptr, evClosePage), 2);
    EXPECT_EQ(Pages.Count(), 2);
    Dialogs.QueueTaskAnswer(TaskDialogDismissed);
    EXPECT_EQ(D->HandleEvent(nullptr, evClosePage), 2);
    Dialogs.QueueTaskAnswer(1);
    EXPECT_EQ(D->HandleEvent(nullptr, evClosePage), 0);
    EXPECT_EQ(PageTags(), QList<int>({0}));
    EXPECT_EQ(Pages.CurrentPage()->PageTag, 0);

}

// The split view's text is asked about while it is unsaved, also when Remove
// Split has hidden it (it shows again for the question); text the document's
// save attached to its file, or none at all, is not.
TEST_F(DocumentsTest, TheSplitViewIsAskedAboutOnlyWhileItHoldsUnsavedText)
{
    struct Row
    {
        const char* Name;
        bool Hidden;
        bool Attached; // the document is modified, saved on close, with the attach-split button down
        bool Emptied;
        bool Asked;
    };
    const Row rows[] = {
        {"hidden by Remove Split", true, false, false, true},
        {"attached by the document's save", false, true, false, false},
        {"typed and taken out again", false, false, true, false},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = WriteFile(QStringLiteral("page%1.txt").arg(serial++), "document");
        ASSERT_EQ(Open(path), 0);
        TEditorParentFrm* page = TypeIntoSplitView(QStringLiteral("split text"));
        ASSERT_TRUE(page);
        TBrnCustomMemo* split = page->SplitEditor();
        if (row.Emptied) {
            split->Memo().SelectAll();
            split->Memo().SetSelText(QString());
        }
        if (row.Hidden) {
            D->HandleViewEvent(nullptr, evSplitVertical);
            ASSERT_EQ(page->SplitMode, 0);
        }
        Fakes.MainWindow.AttachSplit = row.Attached;
        if (row.Attached)
            Type(QStringLiteral("+"));
        Dialogs.Clear();
        if (row.Attached)
            Dialogs.QueueTaskAnswer(0); // the document: saved
        if (row.Asked)
            Dialogs.QueueTaskAnswer(2); // the split view: Cancel

        EXPECT_EQ(D->HandleEvent(nullptr, evClosePage), row.Asked ? 2 : 0);
        const bool asked = std::any_of(Dialogs.Shown().begin(), Dialogs.Shown().end(), [](const auto& shown) {
            return shown.Task.Instruction == u"Save the split window?";
        });
        EXPECT_EQ(asked, row.Asked);
        EXPECT_EQ(Dialogs.Pending(), 0u);
        EXPECT_EQ(Pages.Count(), row.Asked ? 1 : 0);
        if (row.Asked) {
            EXPECT_NE(page->SplitMode, 0);
            EXPECT_EQ(split->Memo().Text(), u"split text");
            Dialogs.QueueTaskAnswer(1);
            EXPECT_EQ(D->HandleEvent(nullptr, evClosePage), 0);
        }
        if (row.Attached) {
            const QByteArray bytes = ReadFile(path);
            EXPECT_TRUE(bytes.startsWith("document+")) << bytes.toStdString();
            const std::optional<TSplitContent> attached = ReadSplitAttachment(path, ekDetect, mkUnicode);
            ASSERT_TRUE(attached);
            EXPECT_EQ(attached->Text, u"split text");
        }
        Fakes.MainWindow.AttachSplit = false;
        ASSERT_EQ(Pages.Count(), 0);
    }
}

// Save Split Window, from the menu or from the question when the page goes,
// proposes the split view's own name, also once its modified state has shown.
TEST_F(DocumentsTest, SaveSplitWindowProposesTheSplitViewsName)
{
    NewDocument(pkUnicode);
    TEditorParentFrm* page = TypeIntoSplitView(QStringLiteral("notes"));
    ASSERT_TRUE(page);
    TBrnCustomMemo* split = page->SplitEditor();
    D->HandleViewEvent(Widget(split), evDocumentChanged); // as entering the view does
    Dialogs.QueueFileCancel();
    EXPECT_EQ(D->HandleEvent(Widget(split), evSaveDocumentAs), 2);
    ASSERT_FALSE(Dialogs.Shown().empty());
    EXPECT_EQ(Dialogs.Shown().back().File.FileName, QStringLiteral("SplitDocument%1.txt").arg(page->PageTag + 1));
}

// A new document takes the lowest number no open page has: opened files and
// closed tabs leave no gaps in the numbering.
TEST_F(DocumentsTest, NewDocumentsTakeTheLowestFreeNumber)
{
    for (int i = 0; i < 3; ++i)
        NewDocument(pkUnicode);
    EXPECT_EQ(Main()->DefaultName, u"Document3");
    Bar.setCurrentIndex(1);
    ASSERT_EQ(Main()->DefaultName, u"Document2");
    EXPECT_EQ(D->HandleEvent(nullptr, evClosePage), 0);
    NewDocument(pkAnsi);
    EXPECT_EQ(Main()->DefaultName, u"Document2");
    EXPECT_EQ(Bar.tabText(Bar.currentIndex()), u"Document2");

    ASSERT_EQ(Open(WriteFile(QStringLiteral("Document4"), "a file of that name")), 0);
    NewDocument(pkUnicode);
    EXPECT_EQ(Main()->DefaultName, u"Document5") << "the open file holds its name";

    D->HandleEvent(nullptr, evCloseAllPages);
    NewDocument(pkUnicode);
    EXPECT_EQ(Main()->DefaultName, u"Document1");
    EXPECT_EQ(Bar.tabText(0), u"Document1");
}

TEST_F(DocumentsTest, TheCloseButtonOfABackgroundTabClosesThatDocument)
{
    NewDocument(pkUnicode);
    NewDocument(pkUnicode);
    bool allow = true;
    Tabs.TabSetTabClose(&Bar, 0, allow);
    EXPECT_EQ(PageTags(), QList<int>({1}));
    EXPECT_EQ(Pages.CurrentPage()->PageTag, 1);
}

TEST_F(DocumentsTest, APageStaysWhileItsEditorLoads)
{
    const QString path = WriteFile(QStringLiteral("big.txt"), QByteArray("\xEF\xBB\xBF") + QByteArray(300000, 'y'));
    NewDocument(pkUnicode);
    TBrnCustomMemo* editor = Main();
    const TBrnNotifyEvent started = editor->OnStreamStart;
    int closeResult = -1;
    editor->OnStreamStart = [&](TBrnCustomMemo* e) {
        started(e);
        closeResult = D->HandleEvent(nullptr, evClosePage);
        // Asked through the close button, or explicitly by its tag: the same.
        EXPECT_EQ(D->HandleEvent(nullptr, evClosePage, {.J1 = e->Tag, .J2 = pkUnicode}), 2);
    };

    EXPECT_EQ(Open(path), 0);
    EXPECT_EQ(closeResult, 2);
    EXPECT_EQ(Pages.Count(), 1);
    EXPECT_EQ(Main(), editor);
    EXPECT_EQ(Main()->Memo().TextLength(), 300000);
}

// An open or a save asked for while a file loads (from a menu, a drop, a
// timer: the load's wait lets them in) is put off, and runs once the load
// is over, in the order asked; an open would otherwise go into the page
// that is loading and be refused. A save of a document closed meanwhile
// does nothing and says nothing.
TEST_F(DocumentsTest, OpensAndSavesAskedForWhileAFileLoadsRunAfterIt)
{
    const QString big = WriteFile(QStringLiteral("big.txt"), QByteArray("\xEF\xBB\xBF") + QByteArray(300000, 'y'));
    const QString second = WriteFile(QStringLiteral("second.txt"), "second");
    const QString kept = Folders().Path(QStringLiteral("draft.txt"));
    const QString dropped = Folders().Path(QStringLiteral("gone.txt"));
    NewDocument(pkUnicode);
    Type(QStringLiteral("draft"));
    const QPointer<QObject> draft = MainSender();
    NewDocument(pkUnicode);
    Type(QStringLiteral("gone"));
    const QPointer<QObject> gone = MainSender();
    const int goneTag = Main()->Tag;
    NewDocument(pkUnicode); // the big file loads into this one
    TBrnCustomMemo* editor = Main();
    const TBrnNotifyEvent started = editor->OnStreamStart;
    QList<int> results;
    editor->OnStreamStart = [&](TBrnCustomMemo* loading) {
        started(loading);
        results << Open(second);
        results << D->HandleEvent(draft, evSaveDocument, {.S = kept, .J1 = eiUTF8, .J2 = lbUnix});
        results << D->HandleEvent(gone, evSaveDocument, {.S = dropped, .J1 = eiUTF8, .J2 = lbUnix});
    };
    EXPECT_EQ(Open(big), 0);
    editor->OnStreamStart = started;
    EXPECT_EQ(results, (QList<int>{2, 2, 2})) << "not done while the file loaded";
    EXPECT_EQ(editor->Memo().TextLength(), 300000);
    ASSERT_TRUE(D->HasPutOffWork());

    // One of them is closed (without saving) before the put-off work runs.
    Dialogs.QueueTaskAnswer(1);
    EXPECT_EQ(D->HandleEvent(nullptr, evClosePage, {.J1 = goneTag, .J2 = pkUnicode}), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(gone);
    ASSERT_TRUE(D->HasPutOffWork());
    const qsizetype shown = Dialogs.Shown().size();

    EXPECT_TRUE(QTest::qWaitFor([this] { return !D->HasPutOffWork(); }, 5000));
    EXPECT_EQ(Main()->FileName, second);
    EXPECT_EQ(Main()->Memo().Text(), QStringLiteral("second"));
    EXPECT_EQ(editor->FileName, big);
    EXPECT_EQ(ReadFile(kept), QByteArray("draft"));
    EXPECT_FALSE(QFile::exists(dropped));
    EXPECT_EQ(Dialogs.Shown().size(), shown) << "nothing said about the document that went";
}

TEST_F(DocumentsTest, ExitAsksTheMainWindowToClose)
{
    D->HandleEvent(nullptr, evExit);
    EXPECT_EQ(Fakes.MainWindow.CloseRequests, 1);
}

// ---------------------------------------------------------------------------
// Projects

TEST_F(DocumentsTest, AProjectFileGoesToTheProjectsAndANewProjectIsWritten)
{
    ASSERT_NE(GeneralPrefs, nullptr);
    GeneralPrefs->NoRecentProjects = 5;
    // With no project yet a new one starts in the home folder.
    Dialogs.QueueFileCancel();
    EXPECT_EQ(D->HandleEvent(nullptr, evNewProject), 2);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].File.InitialDir, QDir::homePath());
    Dialogs.Clear();

    const QString project = WriteFile(QStringLiteral("p.ovp"), "<Project/>");
    Spy(evShowProjectPanel);
    Spy(evFillProjectTree);
    EXPECT_EQ(Open(project), 0);
    EXPECT_EQ(Pages.Count(), 0);
    ASSERT_EQ(Fakes.Projects.Projects.size(), 1u);
    EXPECT_TRUE(Fakes.Projects.Projects[0].Loaded);
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evShowProjectPanel, evFillProjectTree}));
    EXPECT_EQ(Calls()[1].Sender, &Fakes.Projects.Object);
    // Listed already: nothing more; as text it opens as a document.
    EXPECT_EQ(Open(project), 0);
    EXPECT_EQ(Fakes.Projects.Projects.size(), 1u);
    EXPECT_EQ(Open(project, {.J2 = OpenProjectAsText}), 0);
    EXPECT_EQ(Pages.Count(), 1);

    // A new project with one file from disk, under the chosen name as ".ovp".
    const QString member = WriteFile(QStringLiteral("m<1>.txt"), "m");
    Dialogs.QueueFileAnswer({Folders().Path(QStringLiteral("new.xml"))}, 18);
    Dialogs.QueueTaskAnswer(0);
    Dialogs.QueueFileAnswer({member});
    EXPECT_EQ(D->HandleEvent(nullptr, evNewProject), 0);
    // UTF-16LE after its byte-order mark.
    const QByteArray bytes = ReadFile(Folders().Path(QStringLiteral("new.ovp")));
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    const QString written =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(written.contains(QStringLiteral("<Files Count=\"1\">"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("m&lt;1&gt;.txt"))) << written.toStdString();
    EXPECT_TRUE(Dialogs.Shown()[0].File.OverwritePrompt);
    // It starts beside the last project and offers no line break or encoding:
    // the file is always UTF-16LE with Windows line breaks.
    EXPECT_EQ(Dialogs.Shown()[0].File.InitialDir, QFileInfo(project).absolutePath());
    EXPECT_TRUE(Dialogs.Shown()[0].File.Combos.isEmpty());
    D->GetDialogHandler().PrepareFileDialog(fdkSaveAs, lbWindows, ekAnsi);
    EXPECT_TRUE(D->GetDialogHandler().SaveDialog()->ShowLists);
    EXPECT_FALSE(D->GetDialogHandler().SaveDialog()->Options & ofOverwritePrompt);
    EXPECT_EQ(Fakes.Projects.Projects.back().FileName, Folders().Path(QStringLiteral("new.ovp")));
}

// A new project over an existing project file on a disk without room: the old
// file stays, and the message says the write failed and why (a read of the
// cut file afterwards blamed the reading).
TEST_F(DocumentsTest, ANewProjectTheDiskHasNoRoomForSaysTheWriteFailed)
{
    const QByteArray old = ReadFile(WriteFile(QStringLiteral("old.ovp"), QByteArray(600, ' ') + "<Project/>"));
    const QString project = Folders().Path(QStringLiteral("old.ovp"));
    // The new project file, without files, is some 100 bytes.
    const QString answer = RunWithFileSizeLimit(50, [&]() -> QString {
        Dialogs.QueueFileAnswer({project}, 18);
        Dialogs.QueueTaskAnswer(1); // no files from disk
        const int result = D->HandleEvent(nullptr, evNewProject);
        QStringList said;
        for (const TFakeDialogService::TShown& shown : Dialogs.Shown())
            if (shown.Kind == TFakeDialogService::dkMessage)
                said << shown.Message.Message;
        return QStringLiteral("result %1, opened %2\n%3")
            .arg(result)
            .arg(Fakes.Projects.Projects.size())
            .arg(said.join(u'\n'));
    });
    EXPECT_TRUE(answer.startsWith(QStringLiteral("result 2, opened 0\n"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QStringLiteral("could not be written"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(SystemErrorText(EFBIG))) << answer.toStdString();
    EXPECT_FALSE(answer.contains(QStringLiteral("could not be read"))) << answer.toStdString();
    EXPECT_EQ(ReadFile(project), old);
}

} // namespace
