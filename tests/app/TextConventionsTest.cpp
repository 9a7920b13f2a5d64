// The text conventions of this platform through the program's own open and
// save paths: a file without a mark that is valid UTF-8 opens as UTF-8 (plain
// ASCII included) and only other bytes make it ANSI; every file saved
// without an edit keeps its bytes, its mark or the lack of one; and a new
// document is Unicode with LF and is written as UTF-8 without a mark.

#include "DocumentsFixture.h"
#include "ProgramFixture.h"

#include "support/TempFolders.h"

#include "app/commands/DocumentRoutines.h"
#include "app/entry/AppServices.h"
#include "app/entry/WindowLinks.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "core/codec/BrnStreamer.h"
#include "core/routines/BrnRoutines.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

namespace {

using enum TEventId;

QByteArray Utf16(const QString& text, bool bigEndian)
{
    return TBrnStreamer::EncodeText(text, bigEndian ? ekUTF16BE : ekUTF16LE, true);
}

} // namespace

// Each file opens in the page kind and encoding of its bytes, is saved
// unedited byte for byte, and a typed "é" goes into it in that encoding.
TEST_F(DocumentsTest, DetectionAndSaveRoundTripTable)
{
    const QByteArray ascii20k(20 * 1024, 'a');
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        int Kind;
        int Encoding;
        QByteArray TypedE; // "é" as the saved file holds it
    } rows[] = {
        {"plain ASCII", "one\ntwo\n", pkUnicode, ekUTF8, "\xC3\xA9"},
        {"empty", QByteArray(), pkUnicode, ekUTF8, "\xC3\xA9"},
        {"first \xC3\xA9 after 20 KB", "caf\r\n" + ascii20k + "\xC3\xA9", pkUnicode, ekUTF8, "\xC3\xA9"},
        {"UTF-8 with its mark", "\xEF\xBB\xBFgr\xC3\xBC\xC3\x9F\r\nzwei", pkUnicode, ekUTF8, "\xC3\xA9"},
        {"UTF-16LE", Utf16(QStringLiteral("gr\u00FC\u00DF\r\n\u4E2D"), false), pkUnicode, ekUTF16LE,
         QByteArray("\xE9\x00", 2)},
        {"UTF-16BE", Utf16(QStringLiteral("gr\u00FC\u00DF\n\u4E2D"), true), pkUnicode, ekUTF16BE,
         QByteArray("\x00\xE9", 2)},
        {"Latin-1", "caf\xE9\r\nzwei", pkAnsi, ekAnsi, "\xE9"},
        {"Latin-1 letter after 20 KB", "caf\n" + ascii20k + "\xE9", pkAnsi, ekAnsi, "\xE9"},
    };
    int serial = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        D->HandleEvent(nullptr, evCloseAllPages);
        ASSERT_EQ(Pages.Count(), 0);
        const QString path = WriteFile(QStringLiteral("file%1.txt").arg(serial++), row.Bytes);

        ASSERT_EQ(Open(path), 0);
        EXPECT_EQ(Pages.Count(), 1);
        EXPECT_EQ(Pages.CurrentPageKind(), row.Kind);
        ASSERT_TRUE(Main());
        EXPECT_EQ(Main()->EncodingKind, row.Encoding);

        EXPECT_EQ(D->HandleEvent(MainSender(), evSaveDocument), 0);
        EXPECT_EQ(ReadFile(path), row.Bytes);

        Type(QStringLiteral("\u00E9"));
        EXPECT_EQ(D->HandleEvent(MainSender(), evSaveDocument), 0);
        EXPECT_EQ(ReadFile(path), row.Bytes + row.TypedE);
    }
    EXPECT_TRUE(Dialogs.Shown().empty());
}

// Characters the chosen encoding cannot hold would be written as "?": the
// user is asked before anything is written, and a no leaves the file as it was.
TEST_F(DocumentsTest, ASaveThatWouldReplaceCharactersAsksFirst)
{
    const QString path = WriteFile(QStringLiteral("narrow.txt"), "before");
    ASSERT_EQ(Open(path), 0);
    Main()->Memo().SetText(QStringLiteral("a\u4E2D\u00E9\U0001F600"));
    const auto save = [&] {
        return D->HandleEvent(MainSender(), evSaveDocument, {.S = path, .J1 = eiAnsi, .J2 = lbUnix});
    };

    for (const int answer : {1, TaskDialogDismissed}) {
        Dialogs.Clear();
        Dialogs.QueueTaskAnswer(answer);
        EXPECT_EQ(save(), 2) << answer;
        EXPECT_EQ(ReadFile(path), QByteArray("before"));
        EXPECT_TRUE(DocumentModified(*Main()));
        ASSERT_EQ(Dialogs.Shown().size(), 1u);
        const TTaskDialogRequest& asked = Dialogs.Shown()[0].Task;
        EXPECT_TRUE(asked.Content.startsWith(u"2 character(s) cannot be written in ANSI")) << asked.Content.toStdString();
        EXPECT_EQ(asked.Buttons, (QStringList{QStringLiteral("Save Anyway"), QStringLiteral("Cancel")}));
        EXPECT_EQ(asked.DefaultButton, 1) << "writing \"?\" is never the default";
    }

    Dialogs.Clear();
    Dialogs.QueueTaskAnswer(0);
    EXPECT_EQ(save(), 0);
    EXPECT_EQ(ReadFile(path), QByteArray("a?\xE9?"));
    EXPECT_EQ(Dialogs.Shown().size(), 1u) << "asked once, not told again after";

    // Nothing to ask when every character fits.
    Dialogs.Clear();
    EXPECT_EQ(D->HandleEvent(MainSender(), evSaveDocument, {.S = path, .J1 = eiUTF8, .J2 = lbUnix}), 0);
    EXPECT_TRUE(Dialogs.Shown().empty());
    EXPECT_EQ(Dialogs.Unscripted(), 0);
}

// ---------------------------------------------------------------------------
// The whole program on a first run

using FirstRunWindowTest = ProgramTest;

TEST_F(FirstRunWindowTest, ANewDocumentIsUnicodeWithLFAndItsFirstSaveIsUtf8WithoutAMark)
{
    TBrnCustomMemo* editor = Editor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->MemoKind, mkUnicode);
    EXPECT_EQ(editor->EncodingKind, ekUTF8);
    EXPECT_EQ(editor->LineBreakKind, lbUnix);
    editor->Memo().setFocus();
    QCoreApplication::processEvents();

    // A line typed, a break, and pasted text beyond any code page.
    editor->Memo().TypeText(QStringLiteral("caf\u00E9"));
    Key(Qt::Key_Return);
    QGuiApplication::clipboard()->setText(QStringLiteral("\u4E2D\u6587 \U0001F600"));
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(editor->Memo().Text(), QStringLiteral("caf\u00E9\n\u4E2D\u6587 \U0001F600"));

    // Saving asks for a name; the format is left as the dialog shows it.
    const QString path = Folders().Path(QStringLiteral("first.txt"));
    Dialogs.Clear();
    Dialogs.QueueFileAnswer({path}, 1, {QStringLiteral("Unix"), QStringLiteral("UTF-8")});
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("caf\xC3\xA9\n\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"));
    EXPECT_EQ(editor->FileName, path);

    // File > New > Ansi Document still makes an ANSI document.
    Services->Dispatcher().HandleEvent(nullptr, evNewDocument, {.J1 = pkAnsi});
    ASSERT_NE(Editor(), editor);
    EXPECT_EQ(Editor()->MemoKind, mkAnsi);
    EXPECT_EQ(Editor()->EncodingKind, ekAnsi);
}
