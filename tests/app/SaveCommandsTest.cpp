// Saving: the split attachment (the format and its round trip through the
// commands), the check of a document against its file on disk, failed saves,
// save as, save all and shutdown.

#include "DocumentsFixture.h"

#include "app/commands/DocumentRoutines.h"
#include "app/commands/SplitAttachment.h"
#include "app/dialogs/DialogHandlerU.h"
#include "core/codec/BrnStreamer.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "platform/posix/WholeFile.h"
#include "support/FileSizeLimit.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

namespace {

using enum TEventId;

// Built from pointer and length, so the constant holds the whole marker even if it contains a zero
// byte; a plain C-string constructor would stop there.
const QByteArray kMarker(SplitMarker, SplitMarkerSize);

// ---------------------------------------------------------------------------
// The attachment's format

TEST_F(DocumentsTest, SplitAttachmentRoundTripNeverCutsTheDocument)
{
    const QString split = QStringLiteral("Zweite Ansicht – ü€\r\nzwei");
    struct Row
    {
        const char* Name;
        // The exact bytes on disk, byte-order mark included, because TextEnd is compared with this
        // array's size. The marked UTF-8 row has 3 bytes of mark and 7 of text, so its TextEnd
        // must be 10.
        QByteArray Document; // as stored
        int Encoding;
        int SplitKind;
        QString SplitText;
        QString ClassName;
        // The class as it comes back from the attachment, which keeps eight characters:
        // "VERYLONGCLASS" returns as "VERYLONG", while shorter names return unchanged.
        QString ClassRead;
    };
    const Row rows[] = {
        {"ANSI", "caf\xE9\r\nzwei", ekAnsi, mkAnsi, QStringLiteral("Zweite é"), QStringLiteral("TXT"),
         QStringLiteral("TXT")},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + "gr\xC3\xBC\xC3\x9F" "e", ekUTF8, mkUnicode, split,
         QStringLiteral("PAS"), QStringLiteral("PAS")},
        {"UTF-8 of plain ASCII", "plain", ekUTF8, mkUnicode, split, QStringLiteral("VERYLONGCLASS"),
         QStringLiteral("VERYLONG")},
        {"UTF-16LE", TBrnStreamer::EncodeText(u"größe\r\nA", ekUTF16LE, true), ekUTF16LE, mkUnicode, split,
         QStringLiteral("C++"), QStringLiteral("C++")},
        {"UTF-16BE", TBrnStreamer::EncodeText(u"A größe", ekUTF16BE, true), ekUTF16BE, mkUnicode, split,
         QStringLiteral("C#"), QStringLiteral("C#")},
        {"an empty document", "", ekAnsi, mkUnicode, QStringLiteral("only the split"), QStringLiteral("XML"),
         QStringLiteral("XML")},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = WriteFile(QStringLiteral("split%1.txt").arg(serial++), row.Document);
        QString error;
        // Both passes must give the same result. The second starts from a file that already ends
        // in an attachment, so a write that merely appended would leave the first attachment
        // counted as part of the document.
        for (int pass = 0; pass < 2; ++pass) { // the second write replaces the first attachment
            ASSERT_TRUE(WriteSplitAttachment(path, row.Encoding, row.SplitText, row.SplitKind, row.ClassName, error))
                << error.toStdString();
            const QByteArray bytes = ReadFile(path);
            // For the empty document this holds trivially, since every array starts with an empty
            // one; there it is the TextEnd of 0 that proves the split text was kept apart.
            EXPECT_TRUE(bytes.startsWith(row.Document));
            EXPECT_TRUE(bytes.endsWith(kMarker));
            const std::optional<TSplitContent> read = ReadSplitAttachment(path, row.Encoding, row.SplitKind);
            ASSERT_TRUE(read);
            // A byte offset into the file, not a character count. The detecting read further down
            // must reach the same offset even for the rows without a byte-order mark, such as
            // "plain" with its 5 bytes.
            EXPECT_EQ(read->TextEnd, row.Document.size());
            EXPECT_EQ(read->Text, row.SplitText);
            EXPECT_EQ(read->ClassName, row.ClassRead);
            // Detection by the byte-order mark finds the same place.
            EXPECT_EQ(ReadSplitAttachment(path, ekDetect, row.SplitKind)->TextEnd, row.Document.size());
        }
    }
}

TEST_F(DocumentsTest, SplitAttachmentsOfTheOlderSchemeAndBrokenOnesRead)
{
    // One-byte text, its character count as offset, one byte per split character.
    const QString old = WriteFile(QStringLiteral("old.txt"), QByteArray("main") + '\0' + "split" + '\0' + "PAS     " +
                                                                  '\0' + kMarker);
    // The file was put together piece by piece because a single literal would end at its first
    // zero byte. "main" fills bytes 0 to 3, so the document ends at 4, where the separator stands.
    // The class field is padded to eight bytes with spaces, which must be gone from the name read.
    const std::optional<TSplitContent> read = ReadSplitAttachment(old, ekAnsi, mkAnsi);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->TextEnd, 4);
    EXPECT_EQ(read->Text, u"split");
    EXPECT_EQ(read->ClassName, u"PAS");
    // The split text written by a Unicode editor still reads in an ANSI one.
    EXPECT_EQ(DecodeSplitText(EncodeSplitText(QStringLiteral("ab"), mkUnicode), mkAnsi), u"ab");

    // A marker without the rest of the layout is no attachment.
    EXPECT_FALSE(ReadSplitAttachment(WriteFile(QStringLiteral("m.txt"), "text" + kMarker), ekAnsi, mkAnsi));
    // The two files fail differently: "text" is too short to hold even the eight-byte class field,
    // while twenty bytes of x give room enough but contain none of the zero separators.
    EXPECT_FALSE(ReadSplitAttachment(WriteFile(QStringLiteral("z.txt"), QByteArray(20, 'x') + kMarker), ekAnsi, mkAnsi));

    // A file that is not there is not made.
    QString error;
    const QString missing = Folders().Path(QStringLiteral("missing.txt"));
    EXPECT_FALSE(WriteSplitAttachment(missing, ekAnsi, QStringLiteral("x"), mkAnsi, QStringLiteral("TXT"), error));
    // The failure is reported twice, by the false result and by a text in error that the caller
    // can show.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
}

// The split view's text saved after the document and read back when the file
// opens, whatever the document's encoding.
TEST_F(DocumentsTest, SplitAttachmentRoundTripThroughSaveAndOpen)
{
    // The long class has to be known before the files are opened. The attachment holds only eight
    // characters of its name, yet the row with this class expects the full name on the reopened
    // split view.
    TFileHandler store(Folders().DataDir());
    store.AddClass(QStringLiteral("VeryLongClass"));
    store.AddClassMember(QStringLiteral("VeryLongClass"), QStringLiteral("*.vlc"));
    SplitOnRequest();
    Fakes.MainWindow.AttachSplit = true;
    struct Row
    {
        const char* Name;
        int PageKind;
        int EncodingIndex;
        QString Main;
        QString Split;
        QString ClassName;
        // Differs from PageKind in the last row alone: what was typed in a Unicode page was
        // written as ANSI, and the file then opens in an ANSI page.
        int KindRead; // the page kind the file opens in
    };
    const Row rows[] = {
        {"Unicode page as UTF-8", pkUnicode, eiUTF8, QStringLiteral("grüße\r\nzwei"), QStringLiteral("Ansicht – €"),
         QStringLiteral("PAS"), pkUnicode},
        {"Unicode page as UTF-16LE", pkUnicode, eiUTF16LE, QStringLiteral("größe"), QStringLiteral("x\ny"),
         QStringLiteral("C++"), pkUnicode},
        {"ANSI page with a long class", pkAnsi, eiAnsi, QStringLiteral("café"), QStringLiteral("noté"),
         QStringLiteral("VeryLongClass"), pkAnsi},
        {"Unicode page written as ANSI", pkUnicode, eiAnsi, QStringLiteral("café"), QStringLiteral("split two"),
         QStringLiteral("XML"), pkAnsi},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = Folders().Path(QStringLiteral("doc%1.txt").arg(serial++));
        NewDocument(row.PageKind);
        auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
        page->MainEditor()->Memo().SetText(row.Main);
        // Has to come before the next two lines, which write through SplitEditor(); a page without
        // a split has no such editor.
        page->ToggleSplit(2);
        page->SplitEditor()->Memo().SetText(row.Split);
        page->SplitEditor()->SetDocClass(row.ClassName);

        // The event carries the path, the encoding and the line break, so the save has nothing to
        // ask and no Save As dialog may appear.
        ASSERT_EQ(D->HandleEvent(MainSender(), evSaveDocument, {.S = path, .J1 = row.EncodingIndex, .J2 = lbWindows}), 0);
        EXPECT_TRUE(ReadFile(path).endsWith(kMarker));
        D->HandleEvent(nullptr, evCheckFileChanged); // our own write is no change on disk
        // Every page is closed so that the Open() below has to read the text, the split and the
        // class back from disk instead of finding them in an editor still in memory.
        D->HandleEvent(nullptr, evCloseAllPages);
        ASSERT_EQ(Pages.Count(), 0);

        ASSERT_EQ(Open(path), 0);
        EXPECT_EQ(Pages.CurrentPageKind(), row.KindRead);
        EXPECT_EQ(Main()->Memo().Text(), row.Main);
        // Fetched again because the page this pointer named before was closed together with all
        // the others.
        page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
        ASSERT_TRUE(page->SplitEditor());
        EXPECT_EQ(page->SplitEditor()->Memo().Text(), row.Split);
        // Compared without regard to case, so the row passes whether the class comes back as it
        // was registered or in capitals.
        EXPECT_EQ(page->SplitEditor()->DocClass.toUpper(), row.ClassName.toUpper());
        D->HandleEvent(nullptr, evCloseAllPages);
    }
    // The record of dialogs is not cleared between rows, so this one check covers them all: a
    // file-change question after any of the saves would be found here.
    EXPECT_TRUE(Dialogs.Shown().empty());
}

// ---------------------------------------------------------------------------
// The file-change check

TEST_F(DocumentsTest, FileCheckTable)
{
    // The spied events are the outcomes the table tells apart, so CalledIds() can be compared with
    // a complete list for each row, and an extra call fails as surely as a missing one.
    Spy(evReloadDocument);
    Spy(evResaveDocument);
    Spy(evSaveDocumentAs);
    Spy(evShowReloadButton);
    const QString path = WriteFile(QStringLiteral("checked.txt"), "text");
    ASSERT_EQ(Open(path), 0);
    TBrnCustomMemo* editor = Main();
    TGeneralPersistent& prefs = *GeneralPrefs;

    enum TCase { Changed, Deleted };
    struct Row
    {
        const char* Name;
        TCase Case;
        bool Remembered;
        // Uses the same numbers as Answer: 0 reloads or re-saves, 1 declines, and 2, for a deleted
        // file, is Save As.
        int Setting; // the remembered setting
        bool Modified;
        // Closing the dialog counts as declining. Together with the tick it is stored as 1, the
        // number for No, and not as the dismissed value itself.
        int Answer; // the dialog's, when it shows
        bool Ticked;
        bool Asked;
        // evCheckFileChanged serves as "none" because it is the event the test itself sends and is
        // not spied on, so it cannot turn up in the recorded calls.
        TEventId Done; // the command run, evCheckFileChanged for none
        // 1 tells of a changed file and 2 of a missing one. It is nonzero exactly in the rows
        // where the file was declined and no command ran.
        int ButtonJ1; // evShowReloadButton's J1; 0 when not shown
        bool FlagAfter;
        // The -7 is written to the registry before each row, so a setting left alone can be told
        // from a stored 0. The remembered rows expect their own setting here although nobody was
        // asked: the check writes it again on that path too.
        int Stored; // the setting written to the registry; -7 when nothing is written
    };
    const Row rows[] = {
        {"changed, reload", Changed, false, 0, false, 0, false, true, evReloadDocument, 0, false, -7},
        {"changed, no", Changed, false, 0, false, 1, false, true, evCheckFileChanged, 1, true, -7},
        {"changed, closed", Changed, false, 0, false, TaskDialogDismissed, false, true, evCheckFileChanged, 1, true, -7},
        {"changed, reload for good", Changed, false, 0, false, 0, true, true, evReloadDocument, 0, false, 0},
        {"changed, closed for good", Changed, false, 0, false, TaskDialogDismissed, true, true, evCheckFileChanged, 1,
         true, 1},
        {"changed, remembered reload", Changed, true, 0, false, 0, false, false, evReloadDocument, 0, false, 0},
        {"changed, remembered no", Changed, true, 1, false, 0, false, false, evCheckFileChanged, 1, true, 1},
        {"changed and modified: asked anyway", Changed, true, 0, true, 1, false, true, evCheckFileChanged, 1, true, -7},
        {"deleted, re-save", Deleted, false, 0, false, 0, false, true, evResaveDocument, 0, false, -7},
        {"deleted, no", Deleted, false, 0, false, 1, false, true, evCheckFileChanged, 2, true, -7},
        {"deleted, closed", Deleted, false, 0, false, TaskDialogDismissed, false, true, evCheckFileChanged, 2, true, -7},
        {"deleted, save as for good", Deleted, false, 0, false, 2, true, true, evSaveDocumentAs, 0, false, 2},
        {"deleted, remembered no", Deleted, true, 1, false, 0, false, false, evCheckFileChanged, 2, true, 1},
    };
    // All rows share one open document, so each has to put back the preferences, flags, file and
    // recorded calls that the row before it left behind.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        TRegistryHandler registry;
        if (row.Case == Changed)
            registry.WriteAutoReloadSetting(-7);
        else
            registry.WriteAutoDeletedSetting(-7);
        // Both pairs of preferences are set alike, since a row makes the check look at just one of
        // them, depending on its case.
        prefs.AutoReloadAnswer = prefs.AutoDeletedAnswer = row.Remembered;
        prefs.AutoReloadSetting = prefs.AutoDeletedSetting = row.Setting;
        // The flags go first because a document whose deleted file was declined stays modified
        // even through MarkSaved(). In the other order a row could start out modified against its
        // table entry.
        editor->ChangedOnDisk = editor->MissingOnDisk = false;
        editor->MarkSaved();
        if (row.Modified)
            editor->MarkModified();
        editor->ModifiedMarkShown = row.Modified;
        if (row.Case == Changed) {
            WriteFile(QStringLiteral("checked.txt"), "text");
            // The stamp is taken from the file just written and then moved back by one nanosecond.
            // That makes the smallest possible difference, and a certain one: rewriting the same
            // text could fall within the clock's resolution and leave the times equal.
            editor->DiskStamp = TDiskStamp::Of(path);
            --editor->DiskStamp.ModifiedNs;
        } else {
            QFile::remove(path);
        }
        // Clearing has to drop unused answers as well. The remembered rows queue an answer that no
        // dialog takes, and the modified row after them needs its own 1, not a leftover 0.
        Dialogs.Clear();
        ClearCalls();
        Dialogs.QueueTaskAnswer(row.Answer, row.Ticked);

        EXPECT_EQ(D->HandleEvent(nullptr, evCheckFileChanged), 0);
        EXPECT_EQ(Dialogs.Shown().size(), row.Asked ? 1u : 0u);
        if (row.Asked) {
            EXPECT_EQ(Dialogs.Shown()[0].Task.Caption, row.Case == Changed ? u"Updated File..." : u"Deleted File...");
        }
        // In every row exactly one of the two branches adds an entry: either a command is run, or
        // the reload button is shown because the file was left as it is.
        std::vector<TEventId> expected;
        if (row.Done != evCheckFileChanged)
            expected.push_back(row.Done);
        if (row.ButtonJ1)
            expected.push_back(evShowReloadButton);
        EXPECT_EQ(CalledIds(), expected);
        if (row.ButtonJ1) {
            EXPECT_EQ(Calls().back().J1, row.ButtonJ1);
        }
        EXPECT_EQ(row.Case == Changed ? editor->ChangedOnDisk : editor->MissingOnDisk, row.FlagAfter);
        const int stored = row.Case == Changed ? registry.ReadAutoReloadSetting() : registry.ReadAutoDeletedSetting();
        EXPECT_EQ(stored, row.Stored);
        // Holds for every way out of the check, whether the user was asked, a remembered setting
        // was used or a command was run.
        EXPECT_FALSE(D->State().FileCheckRunning);

        // A declined file is not asked about again; a later change to it is.
        if (row.FlagAfter && row.Asked) {
            Dialogs.Clear();
            D->HandleEvent(nullptr, evCheckFileChanged);
            EXPECT_TRUE(Dialogs.Shown().empty());
            // A ticked row is left out because its answer is now remembered, and a later change
            // would then be handled without a question.
            if (row.Case == Changed && !row.Ticked) {
                // Written with other text and another length, 18 bytes against 4, so this is
                // plainly a new change and not the one already declined.
                WriteFile(QStringLiteral("checked.txt"), "text written again");
                Dialogs.QueueTaskAnswer(1);
                D->HandleEvent(nullptr, evCheckFileChanged);
                EXPECT_EQ(Dialogs.Shown().size(), 1u);
                EXPECT_TRUE(editor->ChangedOnDisk);
            }
        }
    }
}

// A document without a file has nothing to compare, so the check must pass over it in silence; the
// second half follows a real reload through to the text in the editor.
TEST_F(DocumentsTest, TheCheckLeavesUnnamedDocumentsAloneAndReloadsWhatWasChosen)
{
    NewDocument(pkUnicode);
    D->HandleEvent(nullptr, evCheckFileChanged);
    EXPECT_TRUE(Dialogs.Shown().empty());

    const QString path = WriteFile(QStringLiteral("reload.txt"), "one\r\ntwo");
    ASSERT_EQ(Open(path), 0);
    WriteFile(QStringLiteral("reload.txt"), "one\r\ntwo\r\nthree");
    Dialogs.QueueTaskAnswer(0);
    D->HandleEvent(nullptr, evCheckFileChanged);
    EXPECT_EQ(Main()->Memo().Text(), u"one\r\ntwo\r\nthree");
    // FileAge counts milliseconds since 1970 and has to be renewed along with the text, so that
    // the document is tied to the version it now shows.
    EXPECT_EQ(Main()->FileAge, QFileInfo(path).lastModified().toMSecsSinceEpoch());
    // The plain-text file is UTF-8 and went into the empty new page.
    EXPECT_EQ(Pages.Count(), 1);
}

// ---------------------------------------------------------------------------
// Saving over what another program wrote, and over a file that is gone

// The file as another program leaves it behind the document's back.
void RewriteLonger(const QString& path)
{
    // Opening for writing alone truncates the file in place, so it remains the same file with new
    // content. The text is 18 bytes long where the tests had 4, which shows even if the
    // modification time is too coarse to differ.
    QFile file(path);
    // A failed ASSERT leaves only this helper; the test that called it carries on and is still
    // reported as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("theirs, and longer");
}

// The same bytes and modification time, through a new file renamed over the
// old one: only the inode tells.
void ReplaceByRename(const QString& path)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    // Next to the original, so that both are on the same file system, which rename() requires.
    // Both files exist at once, so the copy is bound to have an inode of its own.
    const QString temporary = path + QStringLiteral(".new");
    ASSERT_TRUE(QFile::copy(path, temporary));
    // Access time first, then modification time, in the order utimensat() expects. They are set
    // after the copy because copying gives the new file the current time, and as timespec values
    // they keep their nanoseconds.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(temporary).constData(), times, 0), 0);
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

// Recognises the question by part of its wording and looks through all dialogs shown, so other
// messages and task dialogs before it do not matter.
bool AskedAboutOverwriting(const TFakeDialogService& dialogs)
{
    for (const TFakeDialogService::TShown& shown : dialogs.Shown())
        if (shown.Kind == TFakeDialogService::dkMessage &&
            shown.Message.Message.contains(u"has been changed by another program"))
            return true;
    return false;
}

TEST_F(DocumentsTest, ASaveOverAFileAnotherProgramWroteAsksAndEnterKeepsTheirText)
{
    struct Row
    {
        const char* Name;
        // A plain function pointer is enough: the two helpers fit as they are, and the lambda in
        // the last row converts because it captures nothing.
        void (*Change)(const QString&); // none: the file is as it was
        // The rows that expect no question still queue No, so a question that should not come
        // would also block the save and fail the result and content checks.
        int Answer; // to the question, when it comes
        bool Asked;
        bool Written;
    };
    const Row rows[] = {
        {"unchanged", nullptr, mrNo, false, true},
        {"rewritten, Enter", RewriteLonger, mrNo, true, false},
        {"rewritten, Yes", RewriteLonger, mrYes, true, true},
        {"replaced with the same bytes and time", ReplaceByRename, mrNo, true, false},
        {"deleted: made again", [](const QString& path) { QFile::remove(path); }, mrNo, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = WriteFile(QStringLiteral("doc.txt"), "mine");
        ASSERT_EQ(Open(path), 0);
        Type(QStringLiteral("+"));
        if (row.Change)
            row.Change(path);
        // Read after the change and before the save, so it is what the other program left. It is
        // compared only where nothing may be written; the deleted file has no content to keep and
        // its row does not use it.
        const QByteArray theirs = ReadFile(path);
        Dialogs.Clear();
        Dialogs.QueueMessageAnswer(row.Answer);

        // A save that went through returns 0, one the user stopped returns 2.
        EXPECT_EQ(D->HandleEvent(nullptr, evSaveDocument), row.Written ? 0 : 2);
        EXPECT_EQ(AskedAboutOverwriting(Dialogs), row.Asked);
        if (row.Asked && !Dialogs.Shown().empty()) {
            const TMessageRequest& question = Dialogs.Shown()[0].Message;
            EXPECT_TRUE(question.Message.startsWith(path));
            EXPECT_EQ(MessageDlgDefaultButton(question), mbNo) << "Enter keeps the other program's text";
        }
        EXPECT_EQ(ReadFile(path), row.Written ? QByteArray("mine+") : theirs);
        EXPECT_EQ(Main()->IsModified(), !row.Written);
        if (row.Written) {
            // Our own save, through a file renamed over the old one, is no
            // other program's.
            Type(QStringLiteral("!"));
            // The first save put a new file in place of the old one. If the document still held
            // the stamp of the file it opened, this second save would take our own write for
            // another program's and ask.
            Dialogs.Clear();
            EXPECT_EQ(D->HandleEvent(nullptr, evSaveDocument), 0);
            EXPECT_TRUE(Dialogs.Shown().empty());
            EXPECT_EQ(ReadFile(path), "mine+!");
        }
        // Needed where the save was refused and the document is still modified. The page has to
        // go, because the next row opens the same path and must start from a fresh load.
        Dialogs.QueueTaskAnswer(1); // close without saving
        D->HandleEvent(nullptr, evCloseAllPages);
        ASSERT_EQ(Pages.Count(), 0);
    }
}

TEST_F(DocumentsTest, EverySaveAsksBeforeOverwritingAnotherProgramsText)
{
    struct Row
    {
        const char* Name;
        // These rows use std::function because their lambdas capture the fixture, which a plain
        // function pointer cannot hold.
        std::function<int()> Save;
    };
    const Row rows[] = {
        {"save all", [this] { return D->HandleEvent(nullptr, evSaveAllDocuments); }},
        {"close, Yes",
         [this] {
             Dialogs.QueueTaskAnswer(0);
             return D->HandleEvent(nullptr, evClosePage);
         }},
        {"save after declining the reload",
         [this] {
             // Declining the reload is no consent to overwrite: the check has already asked about
             // this change, and the save must still ask its own question.
             Dialogs.QueueTaskAnswer(1); // "File was updated!": No
             D->HandleEvent(nullptr, evCheckFileChanged);
             return D->HandleEvent(nullptr, evSaveDocument);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = WriteFile(QStringLiteral("doc.txt"), "mine");
        ASSERT_EQ(Open(path), 0);
        Type(QStringLiteral("+"));
        RewriteLonger(path);
        Dialogs.Clear();
        // Queued before the row adds its task answers. Message and task dialogs draw on separate
        // answers, so this No waits for the overwrite question even when another dialog comes
        // first.
        Dialogs.QueueMessageAnswer(mrNo);

        EXPECT_EQ(row.Save(), 2);
        EXPECT_TRUE(AskedAboutOverwriting(Dialogs));
        EXPECT_EQ(ReadFile(path), "theirs, and longer");
        // Matters most for the closing row: the user agreed to save, the save was then refused,
        // and closing must stop instead of losing the text.
        EXPECT_EQ(Pages.Count(), 1);
        Dialogs.QueueTaskAnswer(1);
        D->HandleEvent(nullptr, evCloseAllPages);
    }

    // "Resave" asks its own question about the file there, and no second.
    const QString path = WriteFile(QStringLiteral("resaved.txt"), "mine");
    ASSERT_EQ(Open(path), 0);
    RewriteLonger(path);
    Dialogs.Clear();
    Dialogs.QueueMessageAnswer(mrYes);
    // Nothing was typed here, so the re-save has to write even an unmodified document. Its one
    // question replaces the one about another program, and Yes puts the loaded text back over the
    // longer file.
    EXPECT_EQ(D->HandleEvent(nullptr, evResaveDocument), 0);
    EXPECT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(ReadFile(path), "mine");
}

TEST_F(DocumentsTest, ADocumentWhoseFileIsGoneStaysModifiedUntilItIsSaved)
{
    const QString path = WriteFile(QStringLiteral("gone.txt"), "the only copy");
    ASSERT_EQ(Open(path), 0);
    // With no edits of its own to lose, the document gives closing no other reason to ask than its
    // missing file.
    ASSERT_FALSE(Main()->IsModified());
    QFile::remove(path);

    // Deleted while the window stayed active, before any check: closing asks.
    Dialogs.QueueTaskAnswer(2); // Cancel
    EXPECT_EQ(D->HandleEvent(nullptr, evClosePage), 2);
    EXPECT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Pages.Count(), 1);

    // "No" to re-saving: the tab shows the document modified, and it stays so
    // when undo brings the text back to the one loaded.
    Dialogs.Clear();
    Dialogs.QueueTaskAnswer(1);
    D->HandleEvent(nullptr, evCheckFileChanged);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Task.Caption, u"Deleted File...");
    EXPECT_TRUE(Main()->IsModified());
    EXPECT_TRUE(Main()->DisplayName.endsWith(u" *"));
    // MarkSaved() plays the part of the undo here. It would normally clear the modified state, but
    // must not while the text exists nowhere on disk.
    Main()->MarkSaved();
    EXPECT_TRUE(Main()->IsModified());

    // A save makes the file again, with no question about another program.
    Dialogs.Clear();
    EXPECT_EQ(D->HandleEvent(nullptr, evSaveDocument), 0);
    EXPECT_TRUE(Dialogs.Shown().empty());
    EXPECT_EQ(ReadFile(path), "the only copy");
    EXPECT_FALSE(Main()->IsModified());
    EXPECT_FALSE(Main()->DisplayName.endsWith(u" *"));
}

// ---------------------------------------------------------------------------
// Failed saves

// A disk without room for the save, whichever way the save comes: the file
// stays as it was, the user is told why, and the document stays open and
// modified. The document is small: written as one piece, the part a buffer
// keeps back until the end.
TEST_F(DocumentsTest, AFailedSaveKeepsThePageTheFileAndTheModifiedDocument)
{
    // Sized against the limit of 602 bytes below: these 600 fit, but with the 5 typed characters
    // the document needs 605, so the write fails near its very end.
    const QByteArray old(600, 'o');
    const QString path = WriteFile(QStringLiteral("notes.txt"), old);
    const QString other = WriteFile(QStringLiteral("other.txt"), "other");
    ASSERT_EQ(Open(path), 0);
    Type(QStringLiteral("ADDED"));
    struct TRow
    {
        const char* Name;
        std::function<int()> Act;
    };
    const TRow rows[] = {
        {"Ctrl+S", [this] { return D->HandleEvent(nullptr, evSaveDocument); }},
        {"Save As over another file",
         [this, &other] {
             Dialogs.QueueFileAnswer({other});
             Dialogs.QueueMessageAnswer(mrYes); // overwrite
             return D->HandleEvent(nullptr, evSaveDocumentAs);
         }},
        {"closing the page, Yes",
         [this] {
             Dialogs.QueueTaskAnswer(0);
             return D->HandleEvent(nullptr, evClosePage);
         }},
        {"closing all pages, Yes",
         [this] {
             Dialogs.QueueTaskAnswer(0);
             D->HandleEvent(nullptr, evCloseAllPages);
             // Closing all pages is judged by its effect and not by its return value: a page still
             // open is reported as 2, like the refusals in the other rows.
             return Pages.Count() == 1 ? 2 : 0;
         }},
        {"Exit, Yes",
         [this] {
             Dialogs.QueueTaskAnswer(0);
             return D->HandleViewEvent(nullptr, evMainFormCloseQuery);
         }},
        {"Exit with two documents, Save All",
         [this, &other] {
             // Taken before the second file opens, since Main() then means that one. With the tag
             // the first document is made current again before the exit.
             const int tag = Main()->Tag;
             Open(other);
             Type(QStringLiteral(" changed"));
             D->HandleEvent(nullptr, evActivateFile, {.J1 = tag});
             Dialogs.QueueTaskAnswer(0);
             return D->HandleViewEvent(nullptr, evMainFormCloseQuery);
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        // The row runs under the limit and hands back its findings as one string, which is checked
        // outside. 602 is enough for the old file and for the small second one, but not for the
        // edited document.
        const QString answer = RunWithFileSizeLimit(602, [&]() -> QString {
            Dialogs.Clear();
            const int result = row.Act();
            QStringList errors;
            for (const TFakeDialogService::TShown& shown : Dialogs.Shown())
                if (shown.Kind == TFakeDialogService::dkMessage && shown.Message.DlgType == mtError)
                    errors << shown.Message.Message;
            TBrnCustomMemo* editor = nullptr;
            for (int i = 0; i < Pages.Count(); ++i)
                if (auto* page = qobject_cast<TEditorParentFrm*>(Pages.Page(i)))
                    if (page->MainEditor()->FileName == path)
                        editor = page->MainEditor();
            if (!editor)
                return QStringLiteral("the page went");
            // The flags print as 0 or 1. Closing has to be back at 0, or the window would still
            // count as shutting down after an exit that was called off.
            return QStringLiteral("result %1, modified %2, marked %3, closing %4\n%5")
                .arg(result)
                .arg(editor->IsModified())
                .arg(editor->DisplayName.endsWith(QLatin1String(" *")))
                .arg(Fakes.MainWindow.Flags().Closing)
                .arg(errors.join(u'\n'));
        });
        EXPECT_TRUE(answer.startsWith(QStringLiteral("result 2, modified 1, marked 1, closing 0\n")))
            << answer.toStdString();
        EXPECT_TRUE(answer.contains(QStringLiteral("could not be saved"))) << answer.toStdString();
        // A write beyond the process's file size limit fails with EFBIG, so the user must see that
        // very reason and not just that the save failed.
        EXPECT_TRUE(answer.contains(SystemErrorText(EFBIG))) << answer.toStdString();
        EXPECT_EQ(ReadFile(path), old);
        // In the last row this document is modified too, and its 13 bytes would fit. It stays
        // unsaved because Save All stops at the first document that fails.
        EXPECT_EQ(ReadFile(other), "other");
    }
}

// ---------------------------------------------------------------------------
// Save as

TEST_F(DocumentsTest, SaveAsProposesANameAndTakesTheChosenFormat)
{
    NewDocument(pkUnicode); // Document1
    Type(QStringLiteral("line one\r\nline two"));
    const QString chosen = Folders().Path(QStringLiteral("saved"));
    // The two combo answers are given by their text, line break first and encoding second, and
    // both differ from what the dialog proposes, so the file shows whether the user's choice was
    // used.
    Dialogs.QueueFileAnswer({chosen}, 19, {QStringLiteral("Unix"), QStringLiteral("UTF-16LE")});

    EXPECT_EQ(D->HandleEvent(nullptr, evSaveDocumentAs), 0);
    const TFileDialogRequest& request = Dialogs.Shown().at(0).File;
    EXPECT_EQ(request.FileName, u"Document1.txt");
    EXPECT_EQ(request.FilterIndex, 19);
    ASSERT_EQ(request.Combos.size(), 2);
    // The request keeps what was proposed when the dialog opened, so these are the document's own
    // values and not the answers queued above.
    EXPECT_EQ(request.Combos[0].Index, 2); // "Unix", a new document's line break
    EXPECT_EQ(request.Combos[1].Index, 2); // "UTF-8", a new Unicode document's encoding
    // The chosen name had no extension, so the save added one, and the document must carry the
    // completed name.
    EXPECT_EQ(Main()->FileName, chosen + QStringLiteral(".txt"));
    // The typed \r\n becomes a single \n through the choice of "Unix", and the encoding is the
    // chosen one in place of the proposed UTF-8.
    EXPECT_EQ(ReadFile(chosen + QStringLiteral(".txt")), TBrnStreamer::EncodeText(u"line one\nline two", ekUTF16LE, true));
    EXPECT_FALSE(Main()->IsModified());

    // An ANSI document of a class proposes the class's extension.
    NewDocument(pkAnsi);
    Main()->SetDocClass(QStringLiteral("PAS"));
    Dialogs.QueueFileCancel();
    // Cancelling returns 2, as a refused save does, and leaves the document without a file name.
    EXPECT_EQ(D->HandleEvent(nullptr, evSaveDocumentAs), 2);
    EXPECT_EQ(Dialogs.Shown().back().File.FileName, u"Document2.pas");
    EXPECT_TRUE(Main()->FileName.isEmpty());
}

// Save As of a split view that has no file of its own opens in the folder of
// the document it belongs to, wherever the last dialog was.
TEST_F(DocumentsTest, SaveAsOfASplitViewOpensInItsDocumentsFolder)
{
    QDir().mkpath(Folders().Path(QStringLiteral("docs")));
    QDir().mkpath(Folders().Path(QStringLiteral("elsewhere")));
    const QString path = WriteFile(QStringLiteral("docs/page.txt"), "text");
    NewDocument(pkUnicode);
    Type(QStringLiteral("other"));
    // This save moves the last used folder to "elsewhere", so the later dialog cannot open in
    // "docs" by mere chance.
    Dialogs.QueueFileAnswer({Folders().Path(QStringLiteral("elsewhere/other.txt"))}, 19);
    ASSERT_EQ(D->HandleEvent(nullptr, evSaveDocumentAs), 0);
    ASSERT_EQ(Open(path), 0);
    auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
    ASSERT_TRUE(page);
    page->ToggleSplit(1);
    ASSERT_TRUE(page->SplitEditor());
    page->SplitEditor()->Memo().SetText(QStringLiteral("split text"));

    Dialogs.Clear();
    Dialogs.QueueFileCancel();
    // The sender decides which editor is saved: passing the split view's widget makes the command
    // act on it and not on the document above it.
    EXPECT_EQ(D->HandleEvent(Widget(page->SplitEditor()), evSaveDocumentAs), 2);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    // Both sides are cleaned, so a trailing or doubled separator makes no difference.
    EXPECT_EQ(QDir::cleanPath(Dialogs.Shown()[0].File.InitialDir), QDir::cleanPath(Folders().Path(QStringLiteral("docs"))));
    EXPECT_TRUE(page->SplitEditor()->FileName.isEmpty());
}

TEST_F(DocumentsTest, SaveAsOverAFileAnsweredNoKeepsTheOldNameAndAnotherClassIsApplied)
{
    const QString old = WriteFile(QStringLiteral("old.txt"), "old");
    const QString other = WriteFile(QStringLiteral("other.txt"), "other");
    ASSERT_EQ(Open(old), 0);
    Dialogs.QueueFileAnswer({other});
    Dialogs.QueueMessageAnswer(mrNo);
    EXPECT_EQ(D->HandleEvent(nullptr, evSaveDocumentAs), 2);
    EXPECT_EQ(Main()->FileName, old);
    EXPECT_EQ(ReadFile(other), "other");
    // Entry 0 is the file dialog and entry 1 the question that followed it.
    EXPECT_EQ(Dialogs.Shown()[1].Message.Message,
              QStringLiteral("%1 already exists. \r\nDo you want to overwrite this file?").arg(other));
    EXPECT_EQ(MessageDlgDefaultButton(Dialogs.Shown()[1].Message), mbNo) << "Enter keeps the file";

    // Set up only now, so the calls recorded belong to the second save. The bookmark event is
    // watched to show that it is not sent: the expected list holds the class change alone.
    Spy(evSetDocumentClass);
    Spy(evRefreshBookmarkTree);
    const QString pas = Folders().Path(QStringLiteral("unit.pas"));
    // The file does not exist yet, so there is no overwrite question, and its extension is what
    // turns the document's class into PAS.
    Dialogs.QueueFileAnswer({pas});
    EXPECT_EQ(D->HandleEvent(nullptr, evSaveDocumentAs), 0);
    EXPECT_EQ(Main()->FileName, pas);
    EXPECT_EQ(Main()->DocClass, u"PAS");
    EXPECT_EQ(Fakes.Highlighting.Applied.back(), MainSender());
    EXPECT_EQ(CalledIds(), std::vector<TEventId>{evSetDocumentClass});
    EXPECT_EQ(Calls()[0].J1, 3);
    EXPECT_EQ(ReadFile(pas), "old");
}

// ---------------------------------------------------------------------------
// Save all

TEST_F(DocumentsTest, SaveAllSavesTheModifiedAndStopsAtACancel)
{
    Spy(evSetStatusText);
    const QString a = WriteFile(QStringLiteral("a.txt"), "a");
    ASSERT_EQ(Open(a), 0);
    EXPECT_EQ(D->HandleEvent(nullptr, evSaveAllDocuments), 0);
    ASSERT_FALSE(Calls().empty());
    // With nothing modified the command still succeeds, and the status text is the user's only
    // sign of it.
    EXPECT_EQ(Calls().back().S, u"No Saves were made...");

    Type(QStringLiteral("+"));
    NewDocument(pkUnicode);
    Type(QStringLiteral("unnamed"));
    NewDocument(pkUnicode);
    Type(QStringLiteral("unnamed too"));
    // One cancel is queued for two unnamed documents, so going on after it would show up as a
    // second dialog.
    Dialogs.QueueFileCancel(); // the first unnamed one's save as
    EXPECT_EQ(D->HandleEvent(nullptr, evSaveAllDocuments), 2);
    // What was saved before the cancel stays saved; the command does not roll back.
    EXPECT_EQ(ReadFile(a), "a+");
    EXPECT_EQ(Dialogs.Shown().size(), 1u); // the second unnamed one is not reached
}

// ---------------------------------------------------------------------------
// Shutdown

TEST_F(DocumentsTest, ShutdownReleasesInOrderAndDeletesTheTemporaryFiles)
{
    const QString temp = TempFolder(*D) + QStringLiteral("export.html");
    // Creates an empty file; the temporary QFile object closes it again at the end of the
    // statement.
    QFile(temp).open(QIODevice::WriteOnly);
    D->GetTempFileList() << temp;
    // Called for its side effect: the handler has to exist first, or its absence after the
    // shutdown would prove nothing.
    D->GetDialogHandler();
    D->RequestTimer(TDispatcherTimer::FileCheck, 300);
    Fakes.Projects.AddProject(QStringLiteral("p.ovp"));

    EXPECT_EQ(D->HandleEvent(nullptr, evShutdown), 0);
    using enum TShutdownStep;
    // The vectors are compared whole, so a step that is missing, repeated or out of order fails.
    EXPECT_EQ(Fakes.MainWindow.ShutdownSteps,
              std::vector<TShutdownStep>({HideBars, FreeSnapshots, ClearStartupFiles, FreeForms, UnloadExtensions,
                                          FreeSearchForm, FreePanels, FreeProjectTree, DoneCompare,
                                          UnloadResourceLibrary}));
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_FALSE(D->HasDialogHandler());
    EXPECT_FALSE(D->Timer(TDispatcherTimer::FileCheck));
    // Once shut down, the dispatcher must turn down new timers as well as stop the running one, so
    // that nothing fires into parts already released.
    EXPECT_FALSE(D->RequestTimer(TDispatcherTimer::Focus, 10));
    EXPECT_EQ(Fakes.Projects.ClosedAll, 1);
}

} // namespace
