// Loading and saving files with both editor kinds: byte-exact round trips,
// detection, the failures that must leave the old file whole, and the wait
// that keeps the user-interface thread running.

#include "EditorTestSupport.h"

#include "editor/StreamWorker.h"

#include "platform/posix/WholeFile.h"
#include "support/FileSizeLimit.h"

#include "core/codec/TextEncoding.h"
#include "platform/codepage/CodePage.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

const QStringList kAnsiText = {QStringLiteral("Gr\u00FC\u00DFe, \u20AC5"), QString(), QStringLiteral("\tindented"),
                               QStringLiteral("last line")};

QString BreakText(int lineBreak)
{
    return lineBreak == lbWindows ? QStringLiteral("\r\n") : lineBreak == lbMacintosh ? QStringLiteral("\r")
                                                                                      : QStringLiteral("\n");
}

// The bytes a file of these paragraphs has, built without the codec. UTF-16
// has its mark; UTF-8 only when utf8Mark is set.
QByteArray Encoded(const QStringList& paragraphs, int kind, int lineBreak, bool utf8Mark = false)
{
    const QString text = paragraphs.join(BreakText(lineBreak));
    QByteArray bytes;
    switch (kind) {
    case ekUTF8:
        return (utf8Mark ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + text.toUtf8();
    case ekUTF16LE:
    case ekUTF16BE:
        bytes = kind == ekUTF16LE ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
        for (QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xFF);
            bytes.append(kind == ekUTF16LE ? low : high).append(kind == ekUTF16LE ? high : low);
        }
        return bytes;
    default:
        for (QChar c : text)
            bytes.append(char(TCodePage::System().FromUnicode(c.unicode())));
        return bytes;
    }
}

// The bytes of a literal, NULs included.
template <size_t N>
QByteArray Raw(const char (&bytes)[N])
{
    return QByteArray(bytes, N - 1);
}

QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

class StreamTest : public EditorTest
{
protected:
    QString MakeFile(const QString& name, const QByteArray& bytes)
    {
        const QString fileName = Path(name);
        WriteBytes(fileName, bytes);
        return fileName;
    }
};

} // namespace

TEST_F(StreamTest, UnicodeEditorRoundTripsEveryEncodingAndLineBreakByteForByte)
{
    const std::pair<int, bool> encodings[] = {
        {ekUTF8, false}, {ekUTF8, true}, {ekUTF16LE, true}, {ekUTF16BE, true}, {ekAnsi, false}};
    for (const auto& [kind, mark] : encodings) {
        for (int lineBreak : {lbWindows, lbMacintosh, lbUnix}) {
            SCOPED_TRACE(testing::Message() << "encoding " << kind << (mark ? " with its mark" : "") << ", line break "
                                            << lineBreak);
            QStringList paragraphs = kAnsiText;
            if (kind != ekAnsi)
                paragraphs << QStringLiteral("\u4E2D\u6587 \U0001F600");
            if (lineBreak == lbUnix)
                paragraphs << QString(); // the file ends with a break
            const QByteArray bytes = Encoded(paragraphs, kind, lineBreak, mark);
            const QString source = MakeFile(QStringLiteral("in-%1-%2-%3.txt").arg(kind).arg(mark).arg(lineBreak), bytes);

            TBrnMemo editor;
            ASSERT_TRUE(editor.LoadFile(source, ekDetect));
            EXPECT_EQ(Paragraphs(editor), paragraphs);
            EXPECT_EQ(editor.EncodingKind, kind);
            EXPECT_EQ(editor.EncodingName, EncodingName(kind));
            EXPECT_EQ(editor.LineBreakKind, lineBreak);
            EXPECT_EQ(editor.LineBreakName, LineBreakName(lineBreak));
            EXPECT_EQ(editor.FileName, source);
            EXPECT_FALSE(editor.Memo().CanUndo()) << "a load leaves nothing to undo";

            const QString target = Path(QStringLiteral("out-%1-%2-%3.txt").arg(kind).arg(mark).arg(lineBreak));
            QString message;
            ASSERT_TRUE(editor.SaveFile(target, message, EncodingIndexFromKind(kind), lineBreak));
            EXPECT_EQ(ReadBytes(target), bytes);
        }
    }
}

TEST_F(StreamTest, AnsiEditorLoadsEveryLineBreakAndSavesEveryEncodingByteForByte)
{
    for (int lineBreak : {lbWindows, lbMacintosh, lbUnix}) {
        const QString source =
            MakeFile(QStringLiteral("ansi-%1.txt").arg(lineBreak), Encoded(kAnsiText, ekAnsi, lineBreak));
        TBrnMemoAnsi editor;
        ASSERT_TRUE(editor.LoadFile(source, ekAnsi));
        EXPECT_EQ(Paragraphs(editor), kAnsiText);
        EXPECT_EQ(editor.LineBreakKind, lineBreak) << "the file's own line break is found";
        for (int kind : {ekUTF8, ekUTF16LE, ekUTF16BE, ekAnsi}) {
            SCOPED_TRACE(testing::Message() << "encoding " << kind << ", line break " << lineBreak);
            const QString target = Path(QStringLiteral("ansi-out-%1-%2.txt").arg(kind).arg(lineBreak));
            QString message;
            ASSERT_TRUE(editor.SaveFile(target, message, EncodingIndexFromKind(kind), lineBreak));
            EXPECT_EQ(ReadBytes(target), Encoded(kAnsiText, kind, lineBreak));
            EXPECT_EQ(editor.EncodingKind, kind);
            EXPECT_EQ(Paragraphs(editor), kAnsiText) << "saving changes nothing of the text";

            // Saved with another line break, the file gets that one.
            const int otherBreak = (lineBreak + 1) % 3;
            const QString retarget = Path(QStringLiteral("ansi-rebreak-%1-%2.txt").arg(kind).arg(lineBreak));
            ASSERT_TRUE(editor.SaveFile(retarget, message, EncodingIndexFromKind(kind), otherBreak));
            EXPECT_EQ(ReadBytes(retarget), Encoded(kAnsiText, kind, otherBreak));
            EXPECT_EQ(editor.LineBreakKind, otherBreak);
        }
        TBrnMemoAnsi reloaded;
        ASSERT_TRUE(reloaded.LoadFile(Path(QStringLiteral("ansi-out-3-%1.txt").arg(lineBreak)), ekAnsi));
        EXPECT_EQ(Paragraphs(reloaded), kAnsiText);
    }
}

// UTF-8 is written with a mark only for a document read from a UTF-8 file
// that had one; a new document, or one given UTF-8 as a new encoding, gets none.
TEST_F(StreamTest, TheUtf8MarkComesOnlyFromTheFileRead)
{
    const struct
    {
        const char* Name;
        QByteArray Bytes;
        QByteArray SavedAsUtf8;
    } rows[] = {
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF" "a\xC3\xA9"), QByteArray("\xEF\xBB\xBF" "a\xC3\xA9")},
        {"UTF-8 without", QByteArray("a\xC3\xA9"), QByteArray("a\xC3\xA9")},
        {"plain ASCII", QByteArray("abc"), QByteArray("abc")},
        {"UTF-16LE, a new encoding", QByteArray("\xFF\xFE" "a\0\xE9\0", 6), QByteArray("a\xC3\xA9")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TBrnMemo editor;
        ASSERT_TRUE(editor.LoadFile(MakeFile(QStringLiteral("mark.txt"), row.Bytes), ekDetect));
        QString message;
        ASSERT_TRUE(editor.SaveFile(Path(QStringLiteral("mark-out.txt")), message, eiUTF8, editor.LineBreakKind));
        EXPECT_EQ(ReadBytes(Path(QStringLiteral("mark-out.txt"))), row.SavedAsUtf8);
        // A copy aside is written as the document is.
        ASSERT_TRUE(editor.SaveToFile(Path(QStringLiteral("mark-copy.txt"))));
        EXPECT_EQ(ReadBytes(Path(QStringLiteral("mark-copy.txt"))), row.SavedAsUtf8);
    }

    // A mark read from the file does not survive a change of encoding.
    TBrnMemo editor;
    ASSERT_TRUE(editor.LoadFile(MakeFile(QStringLiteral("marked.txt"), QByteArray("\xEF\xBB\xBF" "x")), ekDetect));
    QString message;
    ASSERT_TRUE(editor.SaveFile(Path(QStringLiteral("le.txt")), message, eiUTF16LE, lbUnix));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("le.txt"))), QByteArray("\xFF\xFE" "x\0", 4));
    ASSERT_TRUE(editor.SaveFile(Path(QStringLiteral("back.txt")), message, eiUTF8, lbUnix));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("back.txt"))), QByteArray("x"));

    // A new document in either editor.
    TBrnMemo unicode;
    unicode.Memo().SetText(u"\u4E2D");
    ASSERT_TRUE(unicode.SaveFile(Path(QStringLiteral("new.txt")), message, eiKeep, lbUnix));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("new.txt"))), QByteArray("\xE4\xB8\xAD"));
    TBrnMemoAnsi ansi;
    ansi.Memo().SetText(u"\u00E9");
    ASSERT_TRUE(ansi.SaveFile(Path(QStringLiteral("new-ansi.txt")), message, eiUTF8, lbUnix));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("new-ansi.txt"))), QByteArray("\xC3\xA9"));
}

TEST_F(StreamTest, AnsiDocumentSavedAsUtf16BEHasTheMarkAndItsTextUnchanged)
{
    TBrnMemoAnsi editor;
    TEventLog events(editor);
    EXPECT_EQ(editor.EncodingKind, ekAnsi);
    EXPECT_EQ(editor.EncodingName, QStringLiteral("ANSI"));
    EXPECT_EQ(editor.EncodingIndex, eiAnsi);
    editor.Memo().SetText(u"A\u00E9\u20AC\r\nz");
    QString message;
    ASSERT_TRUE(editor.SaveFile(Path(QStringLiteral("be.txt")), message, eiUTF16BE, lbWindows));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("be.txt"))),
              QByteArray("\xFE\xFF\x00\x41\x00\xE9\x20\xAC\x00\x0D\x00\x0A\x00\x7A", 14));
    EXPECT_EQ(editor.EncodingKind, ekUTF16BE);
    EXPECT_EQ(editor.EncodingName, QStringLiteral("UTF-16BE"));
    EXPECT_EQ(editor.Memo().Text(), QStringLiteral("A\u00E9\u20AC\r\nz"));
    EXPECT_TRUE(message.isEmpty());

    // A copy written aside keeps the editor's encoding as it was.
    ASSERT_TRUE(editor.SaveToFile(Path(QStringLiteral("copy.txt"))));
    EXPECT_EQ(editor.EncodingKind, ekUTF16BE);
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("copy.txt"))), ReadBytes(Path(QStringLiteral("be.txt"))));
}

// Text an ANSI document's code page cannot hold is asked about when it comes,
// once per document: switched to UTF-8 (the default) the document keeps it
// whole, is modified and saves as UTF-8; kept ANSI (or the question closed)
// its characters become "?". Either way the status bar hears of it, every
// time. A document loaded afresh is asked again.
TEST_F(StreamTest, AnsiDocumentAsksOnceWhatBecomesOfCharactersItsCodePageLacks)
{
    if (TCodePage::System().Number() != 1252)
        GTEST_SKIP() << "written for code page 1252";
    struct TRow {
        const char* Name;
        int Answer;
        QString Text;
        int Encoding;
        QByteArray Saved;
        int Messages;
    };
    const std::vector<TRow> rows = {
        {"switched", 0, QString::fromUtf16(u"caf\u00E9\u4E2D\U0001F600 end\u6587"), ekUTF8,
         "caf\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80 end\xE6\x96\x87", 1},
        {"kept", 1, QStringLiteral("caf\u00E9?? end?"), ekAnsi, "caf\xE9?? end?", 2},
        {"closed", TaskDialogDismissed, QStringLiteral("caf\u00E9?? end?"), ekAnsi, "caf\xE9?? end?", 2},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString source = MakeFile(QStringLiteral("%1.txt").arg(row.Name), "caf\xE9");
        dialogs.Clear();
        TBrnMemoAnsi editor;
        ASSERT_TRUE(editor.LoadFile(source, ekAnsi));
        editor.MarkSaved();
        QStringList messages;
        editor.OnStatusMessage = [&messages](TBrnCustomMemo*, const QString& message) { messages << message; };
        if (row.Answer != TaskDialogDismissed)
            dialogs.QueueTaskAnswer(row.Answer);
        TCustomPlusMemo& memo = editor.Memo();
        memo.SetSelStart(memo.TextLength());
        memo.TypeText(u"\u4E2D\U0001F600");
        memo.PasteText(u" end\u6587");
        ASSERT_EQ(dialogs.Shown().size(), 1u);
        const TTaskDialogRequest& question = dialogs.Shown().front().Task;
        EXPECT_EQ(question.Buttons.value(question.DefaultButton), u"Switch to UTF-8");
        EXPECT_TRUE(question.Content.contains(QString::fromUtf16(u"\u4E2D \U0001F600"))) << question.Content.toStdString();
        EXPECT_EQ(memo.Text(), row.Text);
        EXPECT_EQ(editor.EncodingKind, row.Encoding);
        EXPECT_TRUE(editor.IsModified());
        EXPECT_EQ(messages.size(), row.Messages) << messages.join(u'\n').toStdString();
        QString message;
        ASSERT_TRUE(editor.SaveFile(source, message, editor.EncodingIndex, lbWindows));
        EXPECT_EQ(ReadBytes(source), row.Saved);

        // Back to ANSI, what the code page lacks is counted before a save.
        editor.SetEncoding(ekAnsi);
        EXPECT_EQ(editor.UnencodableCount(ekAnsi), row.Encoding == ekUTF8 ? 3 : 0);
        memo.TypeText(u"\u4E2D");
        EXPECT_EQ(dialogs.Shown().size(), 1u) << "asked once per document";
        EXPECT_TRUE(memo.Text().endsWith(u'?'));
        ASSERT_TRUE(editor.LoadFile(source, ekAnsi));
        EXPECT_EQ(editor.UnencodableCount(ekAnsi), 0);
        dialogs.QueueTaskAnswer(1);
        memo.TypeText(u"\u4E2D");
        EXPECT_EQ(dialogs.Shown().size(), 2u) << "a document loaded afresh is asked again";
    }
}

// The count before a save reads a long text on a worker: the same count as
// read at once, with the editor busy only while it runs.
TEST_F(StreamTest, CharactersASaveCannotWriteAreCountedAlikeOnAWorker)
{
    TBrnMemo editor;
    QString text;
    for (int k = 0; k < 200; ++k)
        text += QStringLiteral("line %1 \u4E2D \U0001F600 caf\u00E9 ").arg(k) + (k % 50 == 7 ? QChar(0xD800) : QChar(u'x')) +
                u'\n';
    editor.Memo().SetText(text);
    const auto restore = qScopeGuard([] { TBrnCustomMemo::SetUnencodableCountOnWorkerFrom(qsizetype(1) << 22); });
    for (const int kind : {ekUTF8, ekAnsi}) {
        SCOPED_TRACE(kind);
        TBrnCustomMemo::SetUnencodableCountOnWorkerFrom(qsizetype(1) << 40);
        const qsizetype atOnce = editor.UnencodableCount(kind);
        EXPECT_GT(atOnce, 0);
        if (kind == ekUTF8) {
            EXPECT_EQ(atOnce, 4); // the lone surrogates
        }
        TBrnCustomMemo::SetUnencodableCountOnWorkerFrom(0);
        EXPECT_EQ(editor.UnencodableCount(kind), atOnce);
        EXPECT_FALSE(editor.Busy);
        EXPECT_FALSE(editor.Waiting());
    }
}

TEST_F(StreamTest, AnsiBytesOfTheUpperHalfRoundTripUnchanged)
{
    QByteArray bytes;
    for (int b = 0x20; b < 0x100; ++b)
        bytes.append(char(b));
    const QString source = MakeFile(QStringLiteral("upper.txt"), bytes);
    TBrnMemoAnsi editor;
    ASSERT_TRUE(editor.LoadFile(source, ekAnsi));
    QString message;
    ASSERT_TRUE(editor.SaveFile(Path(QStringLiteral("upper-out.txt")), message, eiAnsi, lbWindows));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("upper-out.txt"))), bytes);
}

TEST_F(StreamTest, NulCharactersStayAsTheyAreInBothKinds)
{
    const QByteArray bytes("a\0b\r\n\0", 6);
    const QString source = MakeFile(QStringLiteral("nul.txt"), bytes);
    TBrnMemo unicode;
    TBrnMemoAnsi ansi;
    for (TBrnCustomMemo* editor : std::initializer_list<TBrnCustomMemo*>{&unicode, &ansi}) {
        ASSERT_TRUE(editor->Memo().StaticFormat());
        ASSERT_TRUE(editor->LoadFile(source, ekAnsi));
        EXPECT_EQ(Paragraphs(*editor), QStringList({QString::fromUtf16(u"a\0b", 3), QString(QChar(0))}));
        const QString target = Path(QStringLiteral("nul-out-%1.txt").arg(editor->MemoKind));
        QString message;
        ASSERT_TRUE(editor->SaveFile(target, message, eiAnsi, lbWindows));
        EXPECT_EQ(ReadBytes(target), bytes);
    }
    // Without a replacement the text ends at the first NUL: a split attachment follows there.
    TBrnMemo split;
    split.Memo().SetNullReplacement(0);
    ASSERT_TRUE(split.LoadFile(source, ekAnsi));
    EXPECT_EQ(split.Memo().Text(), QStringLiteral("a"));
}

TEST_F(StreamTest, LoadEdgeCases)
{
    // A UTF-16LE mark detected: the kind, its names and one change event.
    {
        TBrnMemo editor;
        TEventLog events(editor);
        ASSERT_TRUE(editor.LoadFile(MakeFile(QStringLiteral("le.txt"), QByteArray("\xFF\xFE\x41\x00", 4)), ekDetect));
        EXPECT_EQ(editor.EncodingKind, ekUTF16LE);
        EXPECT_EQ(editor.EncodingName, QStringLiteral("UTF-16LE"));
        EXPECT_EQ(editor.EncodingIndex, eiUTF16LE);
        EXPECT_EQ(events.EncodingChanges, 1);
        EXPECT_EQ(events.Order, QStringList({"start", "end"}));
    }
    // A file without a line break keeps the editor's line break.
    {
        TBrnMemo editor;
        editor.CalculateLineBreakFormat(lbUnix);
        ASSERT_TRUE(editor.LoadFile(MakeFile(QStringLiteral("one.txt"), "abc"), ekDetect));
        EXPECT_EQ(editor.LineBreakKind, lbUnix);
        EXPECT_EQ(editor.Memo().LineBreak(), pbLF);
    }
    // An empty file: an empty text and no progress.
    {
        TBrnMemo editor;
        TEventLog events(editor);
        ASSERT_TRUE(editor.LoadFile(MakeFile(QStringLiteral("empty.txt"), {}), ekDetect));
        EXPECT_TRUE(editor.Memo().Text().isEmpty());
        EXPECT_TRUE(events.Progress.isEmpty());
    }
    // A file that cannot be read: the load fails, the editor stays display-only.
    {
        TBrnMemo editor;
        TEventLog events(editor);
        editor.SetFileName(QStringLiteral("before.txt"));
        EXPECT_FALSE(editor.LoadFile(Path(QStringLiteral("missing.txt")), ekDetect));
        EXPECT_EQ(events.Errors.size(), 1);
        EXPECT_EQ(editor.FileName, QStringLiteral("before.txt"));
        EXPECT_TRUE(editor.Memo().DisplayOnly());
        EXPECT_TRUE(editor.Loading);
        EXPECT_EQ(events.Order, QStringList({"start", "end"}));
    }
    // Bytes that start as UTF-8 and go wrong after the detection window load
    // as an empty text, which the open command reopens as ANSI.
    {
        QByteArray bytes = QByteArray("\xC3\xA9") + QByteArray(20000, 'x') + QByteArray("\xE9");
        TBrnMemo editor;
        ASSERT_TRUE(editor.LoadFile(MakeFile(QStringLiteral("mixed.txt"), bytes), ekDetect));
        EXPECT_EQ(editor.EncodingKind, ekUTF8);
        EXPECT_TRUE(editor.Memo().Text().isEmpty());
        EXPECT_TRUE(editor.LastLoadUndecodable);
    }
}

// The line break a file is written back with: the first one, also where the
// detection stops at a NUL (binary data, a zoneinfo file), LF where none came
// before it; and every kind the file holds, for the warning about mixed ones.
TEST_F(StreamTest, TheLineBreakOfAFileWithNulsOrMixedBreaksIsTheOneItHas)
{
    const struct {
        const char* Name;
        QByteArray Bytes;
        int Encoding;
        int LineBreak;
        int Kinds;
    } rows[] = {
        {"NUL first, lone LFs", Raw("TZif\0\0\x01\nUTC\nx\n"), ekUTF8, btLF, bkLF},
        {"NUL only", Raw("a\0b"), ekUTF8, btLF, 0},
        {"CR LF before the NUL", Raw("a\r\nb\0\nc\n"), ekUTF8, btCRLF, bkCRLF | bkLF},
        {"CR before the NUL", Raw("a\rb\0"), ekAnsi, btCR, bkCR},
        {"NUL first, lone CRs", Raw("a\0b\rc\rd\r"), ekAnsi, btCR, bkCR},
        {"UTF-16LE NUL first", Raw("\xFF\xFE\0\0\n\0a\0"), ekUTF16LE, btLF, bkLF},
        {"mixed, no NUL", QByteArray("a\r\nb\rc\n"), ekUTF8, btCRLF, bkCRLF | bkCR | bkLF},
        {"one kind", QByteArray("a\nb\n"), ekUTF8, btLF, bkLF},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TStreamRecord record;
        record.FileName = MakeFile(QStringLiteral("breaks.bin"), row.Bytes);
        record.Encoding = row.Encoding;
        LoadTextFile(record);
        EXPECT_EQ(record.LineBreak, row.LineBreak);
        EXPECT_EQ(record.BreakKinds, row.Kinds);
    }

    // Loaded into an editor whose default is CR LF, such a file saves as it
    // was, in both editor kinds.
    const struct {
        QByteArray Bytes;
        int Kind;
    } files[] = {
        {Raw("TZif2\0\0\0\0\x01\nEST5EDT,M3.2.0,M11.1.0\n"), lbUnix},
        {Raw("a\0b\rc\rd\r"), lbMacintosh},
    };
    for (const auto& file : files)
        for (const bool ansi : {false, true}) {
            SCOPED_TRACE(file.Bytes.toHex().toStdString() + (ansi ? " ANSI" : " Unicode"));
            const QString source = MakeFile(QStringLiteral("zone"), file.Bytes);
            std::unique_ptr<TBrnCustomMemo> editor;
            if (ansi)
                editor = std::make_unique<TBrnMemoAnsi>();
            else
                editor = std::make_unique<TBrnMemo>();
            editor->CalculateLineBreakFormat(lbWindows);
            ASSERT_TRUE(editor->LoadFile(source, ekDetect));
            EXPECT_EQ(editor->LineBreakKind, file.Kind);
            QString message;
            ASSERT_TRUE(editor->SaveFile(source, message, eiKeep, editor->LineBreakKind));
            EXPECT_EQ(ReadBytes(source), file.Bytes);
        }
}

// A file whose size reads 0 (the files of /proc) is read to its end, with
// its own line break, in both editor kinds.
TEST_F(StreamTest, AFileWhoseSizeReadsZeroIsReadToItsEnd)
{
    const QString proc = QStringLiteral("/proc/self/status");
    ASSERT_EQ(QFileInfo(proc).size(), 0);
    for (const bool ansi : {false, true}) {
        SCOPED_TRACE(ansi ? "ANSI" : "Unicode");
        std::unique_ptr<TBrnCustomMemo> editor;
        if (ansi)
            editor = std::make_unique<TBrnMemoAnsi>();
        else
            editor = std::make_unique<TBrnMemo>();
        editor->CalculateLineBreakFormat(lbWindows);
        ASSERT_TRUE(editor->LoadFile(proc, ekDetect));
        EXPECT_TRUE(editor->Memo().Paragraph(0).startsWith(QStringLiteral("Name:"))) << editor->Memo().Paragraph(0).toStdString();
        EXPECT_GT(editor->Memo().ParagraphCount(), 5);
        EXPECT_EQ(editor->LineBreakKind, lbUnix);
    }
}

TEST_F(StreamTest, ReadOnlyFileStillLoads)
{
    const QString source = MakeFile(QStringLiteral("ro.txt"), "text");
    ::chmod(QFile::encodeName(source).constData(), 0444);
    OpenFoldersToOtherUsers();
    TBrnMemo editor;
    const TAsOrdinaryUser user;
    EXPECT_TRUE(editor.LoadFile(source, ekDetect));
    EXPECT_EQ(editor.Memo().Text(), QStringLiteral("text"));
}

TEST_F(StreamTest, SaveToFileLeavesTheEditorsStateAlone)
{
    TBrnMemo editor;
    ASSERT_TRUE(editor.LoadFile(MakeFile(QStringLiteral("doc.txt"), QByteArray("\xFF\xFEo\0n\0e\0\n\0t\0w\0o\0", 16)), ekDetect));
    TEventLog events(editor);
    ASSERT_TRUE(editor.SaveToFile(Path(QStringLiteral("backup.txt"))));
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("backup.txt"))), ReadBytes(Path(QStringLiteral("doc.txt"))));
    EXPECT_EQ(editor.EncodingKind, ekUTF16LE);
    EXPECT_EQ(editor.LineBreakKind, lbUnix);
    EXPECT_EQ(editor.FileName, Path(QStringLiteral("doc.txt")));
    EXPECT_EQ(events.EncodingChanges + events.LineBreakChanges, 0);
    EXPECT_FALSE(editor.Streaming);
    EXPECT_FALSE(editor.Memo().DisplayOnly());
}

TEST_F(StreamTest, SaveToAMissingFolderFailsAndKeepsTheEncoding)
{
    for (int kindOfEditor : {mkUnicode, mkAnsi}) {
        std::unique_ptr<TBrnCustomMemo> editor;
        if (kindOfEditor == mkUnicode)
            editor = std::make_unique<TBrnMemo>();
        else
            editor = std::make_unique<TBrnMemoAnsi>();
        editor->SetEncoding(ekUTF16LE);
        TEventLog events(*editor);
        QString message;
        EXPECT_FALSE(editor->SaveFile(Path(QStringLiteral("no/such/folder/x.txt")), message, eiUTF8, lbWindows));
        EXPECT_EQ(events.Problems, std::vector<int>{fpSaveFailed});
        EXPECT_EQ(editor->EncodingKind, ekUTF16LE);
        EXPECT_EQ(events.EncodingChanges, 0);
        EXPECT_FALSE(editor->Memo().DisplayOnly());
    }
}

TEST_F(StreamTest, SaveIntoAReadOnlyFolderLeavesTheOldFileAndFails)
{
    const QString folder = Path(QStringLiteral("locked"));
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/doc.txt");
    WriteBytes(target, "old contents");
    OpenFoldersToOtherUsers();
    ::chmod(QFile::encodeName(target).constData(), 0666);
    ::chmod(QFile::encodeName(folder).constData(), 0555);

    TBrnMemo unicode;
    TBrnMemoAnsi ansi;
    for (TBrnCustomMemo* editor : std::initializer_list<TBrnCustomMemo*>{&unicode, &ansi}) {
        editor->Memo().SetText(u"new text");
        TEventLog events(*editor);
        QString message;
        bool saved;
        {
            const TAsOrdinaryUser user;
            ASSERT_TRUE(user.Active());
            saved = editor->SaveFile(target, message, eiAnsi, lbWindows);
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(events.Problems, std::vector<int>{fpSaveFailed});
        EXPECT_EQ(events.Errors.size(), 1);
        EXPECT_EQ(ReadBytes(target), QByteArray("old contents"));
        EXPECT_EQ(FilesIn(folder), QStringList{QStringLiteral("doc.txt")});
        if (editor == &ansi) {
            EXPECT_FALSE(message.isEmpty()) << "the ANSI editor's own save says why";
        }
    }
}

TEST_F(StreamTest, AnsiSaveOverAReadOnlyFileGivesTheReasonAndKeepsTheFile)
{
    const QString target = MakeFile(QStringLiteral("ro.txt"), "old");
    ::chmod(QFile::encodeName(target).constData(), 0444);
    OpenFoldersToOtherUsers();
    TBrnMemoAnsi editor;
    editor.Memo().SetText(u"new");
    QString message;
    bool saved;
    {
        const TAsOrdinaryUser user;
        ASSERT_TRUE(user.Active());
        saved = editor.SaveFile(target, message, eiAnsi, lbWindows);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(message.isEmpty());
    EXPECT_EQ(ReadBytes(target), QByteArray("old"));
}

// A disk that runs out of room during a save leaves the old file byte for
// byte and says why: a small document, written as one piece that a buffer
// would keep back until the end, and a large one written in parts, that
// fails past the second part.
TEST_F(StreamTest, FullDiskDuringASaveLeavesTheOldFileWhole)
{
    const QByteArray old(600, 'o');
    struct TCase
    {
        const char* Name;
        qsizetype Length; // of the text, in characters, all ASCII
        qint64 Limit;
    };
    const TCase cases[] = {
        {"a small document", 605, 602},
        {"a document of several parts", 1400000, 1200000},
    };
    for (const TCase& c : cases) {
        for (int kind : {mkUnicode, mkAnsi}) {
            SCOPED_TRACE(std::string(c.Name) + (kind == mkAnsi ? ", ANSI" : ", Unicode"));
            const QString target = MakeFile(QStringLiteral("notes.txt"), old);
            QString text(c.Length, u'n');
            for (qsizetype at = 80; at < text.size(); at += 81)
                text[at] = u'\n';
            const QString answer = RunWithFileSizeLimit(c.Limit, [&]() -> QString {
                TBrnMemo unicode;
                TBrnMemoAnsi ansi;
                TBrnCustomMemo& editor =
                    kind == mkAnsi ? static_cast<TBrnCustomMemo&>(ansi) : static_cast<TBrnCustomMemo&>(unicode);
                editor.Memo().SetText(text);
                TEventLog events(editor);
                QString message;
                const bool saved = editor.SaveFile(target, message, kind == mkAnsi ? eiAnsi : eiUTF8, lbUnix);
                return QStringLiteral("%1 %2 %3 %4")
                    .arg(saved ? "saved" : "failed")
                    .arg(events.Problems == std::vector<int>{fpSaveFailed} ? "reported" : "unreported", message,
                         events.Errors.join(u'|'));
            });
            EXPECT_TRUE(answer.startsWith(QStringLiteral("failed reported "))) << answer.toStdString();
            EXPECT_TRUE(answer.contains(SystemErrorText(EFBIG))) << answer.toStdString();
            EXPECT_EQ(ReadBytes(target), old);
            EXPECT_EQ(FilesIn(Folders().Root()), QStringList{QStringLiteral("notes.txt")})
                << "no temporary file is left behind";
        }
    }
}

namespace {

// What the editor shows each time its whole text is replaced.
class TResetLog : public IPlusDocumentListener
{
public:
    explicit TResetLog(TBrnCustomMemo& editor) : m_editor(editor) { editor.Memo().Document().AddListener(this); }
    ~TResetLog() override { m_editor.Memo().Document().RemoveListener(this); }
    void DocumentReset(TPlusDocument& document) override
    {
        Shown << QStringLiteral("%1%2 %3")
                     .arg(m_editor.ShowingPreview ? QStringLiteral("preview ") : QString())
                     .arg(document.ParagraphCount())
                     .arg(document.Buffer().ParagraphView(0));
        if (m_editor.ShowingPreview && OnPreview)
            OnPreview();
    }
    QStringList Shown;
    std::function<void()> OnPreview;

private:
    TBrnCustomMemo& m_editor;
};

} // namespace

TEST_F(StreamTest, ALargeFileShowsItsFirstLinesOnlyInAnEmptyEditorAndNeverKeepsThem)
{
    // UTF-8 in its first lines, a Latin-1 byte at the end: detected as UTF-8,
    // and then found to be none.
    const QString source = Path(QStringLiteral("late-latin1.txt"));
    const QByteArray line("caf\xC3\xA9 in UTF-8, and a line of sixty-four bytes ................\n");
    ASSERT_EQ(line.size(), 64);
    QByteArray bytes = line.repeated(5 * (1 << 20) / 64);
    bytes += "caf\xE9\n";
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString first = QString::fromUtf8(line.chopped(1));
    const qsizetype previewLines = 128 * 1024 / 64;

    TBrnMemo editor;
    {
        TResetLog log(editor);
        EXPECT_TRUE(editor.LoadFile(source, ekDetect));
        EXPECT_TRUE(editor.LastLoadUndecodable);
        // The preview goes with the text that could not be read.
        EXPECT_EQ(log.Shown, (QStringList{QStringLiteral("preview %1 %2").arg(previewLines + 1).arg(first),
                                          QStringLiteral("1 ")}));
        EXPECT_FALSE(editor.ShowingPreview);
        EXPECT_EQ(editor.Memo().Document().TextLength(), 0);
    }
    {
        TResetLog log(editor);
        EXPECT_TRUE(editor.LoadFile(source, ekAnsi));
        const QString ansiFirst = TCodePage::System().Decode(line.chopped(1));
        EXPECT_EQ(log.Shown, (QStringList{QStringLiteral("preview %1 %2").arg(previewLines + 1).arg(ansiFirst),
                                          QStringLiteral("%1 %2").arg(bytes.count('\n') + 1).arg(ansiFirst)}));
        EXPECT_EQ(editor.Memo().Document().Buffer().ParagraphView(bytes.count('\n') - 1), QStringLiteral("caf\u00E9"));
    }
    {
        // A reload: the old text stays in view until the new one is in.
        TResetLog log(editor);
        EXPECT_TRUE(editor.LoadFile(source, ekAnsi));
        ASSERT_EQ(log.Shown.size(), 1);
        EXPECT_FALSE(log.Shown[0].startsWith(QStringLiteral("preview")));
    }
    {
        // A load that fails after the preview (the file went away before
        // the worker read it) leaves the editor empty and unmodified.
        TBrnMemo fresh;
        TResetLog log(fresh);
        log.OnPreview = [&] { QFile::rename(source, source + QStringLiteral(".gone")); };
        EXPECT_FALSE(fresh.LoadFile(source, ekAnsi));
        EXPECT_EQ(log.Shown.size(), 2);
        EXPECT_FALSE(fresh.ShowingPreview);
        EXPECT_EQ(fresh.Memo().Document().TextLength(), 0);
        EXPECT_FALSE(fresh.IsModified());
    }
}

// The first screen of a large file holds the whole lines within its first
// bytes, wherever they end (inside a CR LF, inside a character of several
// bytes, right after a line), in blocks as the document keeps them.
TEST_F(StreamTest, TheFirstScreenHoldsWholeLinesOnly)
{
    const QByteArray line("d\xC3\xA9j\xC3\xA0 xx\xE2\x82\xAC\r\n");
    ASSERT_EQ(line.size(), 14);
    const QString shown = QString::fromUtf8(line.chopped(2));
    const QString fileName = MakeFile(QStringLiteral("head.txt"), line.repeated(100));
    TBuildOptions options;
    options.Limits.TargetUnits = 20;
    options.Limits.TargetPars = 3;
    const struct {
        qint64 MaxBytes;
        qsizetype Lines;
    } rows[] = {
        {14 * 40, 40}, {14 * 40 + 13, 40}, {14 * 40 + 2, 40}, {14 * 40 - 1, 39}, {14 * 40 + 10, 40}, {13, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.MaxBytes);
        const std::optional<TParagraphBuffer> head = LoadFileHead(fileName, ekUTF8, 100, row.MaxBytes, options);
        if (row.Lines == 0) {
            EXPECT_FALSE(head);
            continue;
        }
        ASSERT_TRUE(head);
        EXPECT_TRUE(head->CheckInvariants());
        EXPECT_GE(head->Blocks().size(), 10u);
        ASSERT_EQ(head->ParagraphCount(), row.Lines + 1);
        for (qsizetype p = 0; p < row.Lines; ++p)
            ASSERT_EQ(head->ParagraphView(p), shown) << p;
        EXPECT_TRUE(head->ParagraphView(row.Lines).isEmpty());
    }
    // A file below the size that has a first screen has none.
    EXPECT_FALSE(LoadFileHead(fileName, ekUTF8, 14 * 100 + 1, 14 * 40, options));
}

TEST_F(StreamTest, LoadOfAFiftyMegabyteFileKeepsTheUserInterfaceThreadRunning)
{
    const QString source = Path(QStringLiteral("fifty.txt"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray line = QByteArray("a line of fifty bytes in a rather large file ....\n");
        const QByteArray chunk = line.repeated((1 << 20) / line.size());
        for (int i = 0; i < 50; ++i)
            file.write(chunk);
    }
    // Both kinds load on a worker: the ANSI editor's file is as large.
    for (const bool ansi : {false, true}) {
        SCOPED_TRACE(ansi ? "ANSI editor" : "Unicode editor");
        TBrnCustomMemo* editor = nullptr;
        QWidget* widget = nullptr;
        if (ansi) {
            auto* memo = new TBrnMemoAnsi;
            editor = memo;
            widget = memo;
        } else {
            auto* memo = new TBrnMemo;
            editor = memo;
            widget = memo;
        }
        TEventLog events(*editor);
        QThread* const uiThread = QThread::currentThread();
        int ticksWhileBusy = 0;
        bool progressOnUiThread = true;
        bool secondSaveRefused = false;
        bool idleActionRan = false;
        bool previewShown = false;
        editor->OnStreamProgress = [&](TBrnCustomMemo*, const QString& text, int, int) {
            progressOnUiThread = progressOnUiThread && QThread::currentThread() == uiThread;
            events.Progress << text;
        };
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!editor->Busy)
                return;
            if (++ticksWhileBusy == 1) {
                // The file's first whole lines show while the rest loads.
                const TPlusDocument& document = editor->Memo().Document();
                previewShown = editor->ShowingPreview && document.ParagraphCount() > 100
                               && document.ParagraphCount() < 10000
                               && document.Buffer().ParagraphView(0) == QStringLiteral("a line of fifty bytes in a rather large file ....")
                               && document.Buffer().ParagraphView(document.ParagraphCount() - 1).isEmpty();
                editor->OnMemoProgress();
                // What a user may do meanwhile: a second save, closing the page.
                secondSaveRefused = !editor->SaveToFile(Path(QStringLiteral("meanwhile.txt")));
                editor->RunWhenIdle([&] { idleActionRan = true; });
                widget->deleteLater();
            }
        });
        timer.start(1);
        const QPointer<QWidget> alive(widget);
        ASSERT_TRUE(editor->LoadFile(source, ekDetect));
        timer.stop();

        EXPECT_GT(ticksWhileBusy, 0) << "the timer ran while the worker loaded";
        EXPECT_TRUE(previewShown);
        EXPECT_FALSE(editor->ShowingPreview);
        EXPECT_TRUE(secondSaveRefused);
        EXPECT_FALSE(QFile::exists(Path(QStringLiteral("meanwhile.txt"))));
        EXPECT_TRUE(progressOnUiThread);
        for (const QString& text : events.Progress)
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^   Loading: \\d+%$")).match(text).hasMatch())
                << text.toStdString();
        EXPECT_EQ(editor->Memo().ParagraphCount(), 50 * ((1 << 20) / 50) + 1);
        EXPECT_EQ(editor->Memo().Document().Buffer().ParagraphView(12345),
                  QStringLiteral("a line of fifty bytes in a rather large file ...."));
        ASSERT_TRUE(alive) << "the page's editor is not deleted while it waits";
        EXPECT_FALSE(idleActionRan);

        // The close asked for meanwhile runs once the load has returned.
        for (int i = 0; i < 10 && alive; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_TRUE(idleActionRan);
        EXPECT_FALSE(alive);
        if (alive)
            delete widget;
    }
}

// A large file is read in parts, each decoded on a thread of its own: the
// paragraphs must be exactly those of the file read whole, whatever the parts
// cut (a CR LF, a character of several bytes or units, a mark that is text),
// and bytes that are no text in any part fail the whole load. The text is
// kept in small blocks here, and a save goes through them one by one: it
// writes the paragraphs back as they were read.
TEST_F(StreamTest, AFileReadInPartsGivesTheTextReadWhole)
{
    TBlockLimits small;
    small.TargetUnits = 40;
    small.TargetPars = 3;
    small.MaxUnits = 80;
    small.MaxPars = 6;
    small.MinUnits = 10;
    small.MinPars = 2;
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString breaks[] = {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\n\n")};
    auto makeText = [&](bool wide, bool finalBreak) {
        QString text;
        for (int i = 0; i < 600; ++i) {
            if (wide && i % 5 == 0 && i > 0) // at the very start it would be the mark
                text += QChar(0xFEFF);
            text += QStringLiteral("line %1").arg(i);
            if (i % 3 == 0)
                text += QStringLiteral(" d\u00E9j\u00E0 \u20AC");
            if (wide && i % 11 == 0)
                text += emoji + QStringLiteral("\u4E2D");
            if (i < 599 || finalBreak)
                text += breaks[i % 4];
        }
        return text;
    };
    auto encode = [](const QString& text, int kind) {
        QByteArray bytes;
        if (kind == ekUTF8)
            return text.toUtf8();
        if (kind == ekAnsi) {
            for (QChar c : text)
                bytes.append(char(TCodePage::System().FromUnicode(c.unicode())));
            return bytes;
        }
        for (QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xFF);
            bytes.append(kind == ekUTF16LE ? low : high).append(kind == ekUTF16LE ? high : low);
        }
        return bytes;
    };
    auto load = [&](const QString& fileName, int kind, qint64 minPartBytes, TParagraphBuffer* kept = nullptr) {
        TStreamRecord record;
        record.FileName = fileName;
        record.Encoding = kind;
        record.MinPartBytes = minPartBytes;
        record.MaxParts = 5; // four cuts, however many processors there are
        record.Limits = small;
        LoadTextFile(record);
        QStringList paragraphs;
        for (qsizetype p = 0; p < record.Buffer.ParagraphCount(); ++p)
            paragraphs << record.Buffer.ParagraphView(p).toString();
        EXPECT_TRUE(record.Buffer.CheckInvariants());
        if (kept)
            *kept = std::move(record.Buffer);
        // Every kind of break is seen, whichever part it falls in.
        if (!record.Undecodable) {
            EXPECT_EQ(record.BreakKinds, bkCRLF | bkCR | bkLF);
        }
        return std::make_pair(paragraphs, record.Undecodable);
    };
    const struct {
        const char* Name;
        int Kind;
        QByteArray Mark;
    } rows[] = {
        {"UTF-8", ekUTF8, QByteArray()},
        {"UTF-8 with a mark", ekUTF8, QByteArray("\xEF\xBB\xBF")},
        {"UTF-16LE", ekUTF16LE, QByteArray("\xFF\xFE")},
        {"UTF-16BE", ekUTF16BE, QByteArray("\xFE\xFF")},
        {"ANSI", ekAnsi, QByteArray()},
    };
    for (const auto& row : rows) {
        for (const bool finalBreak : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.Name << (finalBreak ? ", final break" : ""));
            const QString text = makeText(row.Kind != ekAnsi, finalBreak);
            const QString fileName = MakeFile(QStringLiteral("parts.txt"), row.Mark + encode(text, row.Kind));
            const auto whole = load(fileName, row.Kind, 0);
            TParagraphBuffer buffer;
            const auto parts = load(fileName, row.Kind, 64, &buffer);
            EXPECT_FALSE(whole.second);
            EXPECT_FALSE(parts.second);
            EXPECT_EQ(whole.first, text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))));
            EXPECT_EQ(parts.first, whole.first);
            ASSERT_GT(buffer.Blocks().size(), 100u);

            TPlusDocument document(small);
            document.AdoptParagraphs(std::move(buffer));
            TStreamRecord save;
            save.FileName = Path(QStringLiteral("saved.txt"));
            save.Encoding = row.Kind;
            save.WithBOM = !row.Mark.isEmpty();
            save.Snapshot = document.Snapshot();
            save.LineBreakKind = lbUnix;
            SaveTextFile(save);
            QFile saved(save.FileName);
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            EXPECT_TRUE(saved.readAll() == row.Mark + encode(whole.first.join(u'\n'), row.Kind));
        }
    }
    // A UTF-16 file of an odd length: its last part ends in half a unit, which
    // is left out and reported, read whole or in parts; the parts before it
    // are cut at whole units and report nothing.
    for (const int kind : {ekUTF16LE, ekUTF16BE}) {
        const QString text = makeText(true, false);
        for (const bool odd : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << (odd ? ", odd" : ", even"));
            const QByteArray mark = kind == ekUTF16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
            const QString fileName =
                MakeFile(QStringLiteral("odd.txt"), mark + encode(text, kind) + (odd ? QByteArray("z") : QByteArray()));
            for (const qint64 minPartBytes : {qint64(0), qint64(64)}) {
                TStreamRecord record;
                record.FileName = fileName;
                record.Encoding = kind;
                record.MinPartBytes = minPartBytes;
                record.MaxParts = 5;
                record.Limits = small;
                LoadTextFile(record);
                EXPECT_EQ(record.DroppedOddByte, odd) << minPartBytes;
                QStringList paragraphs;
                for (qsizetype p = 0; p < record.Buffer.ParagraphCount(); ++p)
                    paragraphs << record.Buffer.ParagraphView(p).toString();
                EXPECT_EQ(paragraphs, text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) << minPartBytes;
            }
        }
    }
    // A byte that is no UTF-8 in a middle part fails the whole load.
    QByteArray bytes = makeText(true, true).toUtf8();
    bytes.insert(bytes.size() / 2, '\xFF');
    const QString fileName = MakeFile(QStringLiteral("invalid.txt"), bytes);
    const auto parts = load(fileName, ekUTF8, 64);
    EXPECT_TRUE(parts.second);
    EXPECT_EQ(parts.first, QStringList{QString()});
}

TEST_F(StreamTest, ProgressTextsFollowTheStreamsPosition)
{
    TBrnMemo editor;
    TEventLog events(editor);
    editor.Memo().SetText(u"some text");
    editor.FileStream = std::make_shared<TStreamProgress>();
    const struct {
        bool Load;
        qint64 Position;
        qint64 Size;
        const char* Text; // nullptr: no event
    } rows[] = {
        {true, 0, 0, nullptr},
        {true, 25, 100, "   Loading: 25%"},
        {true, 100, 100, nullptr},
        {false, 0, 4, "   Saving: 0%"},
        {false, 3, 4, "   Saving: 75%"},
    };
    for (const auto& row : rows) {
        events.Progress.clear();
        editor.StreamIsLoad = row.Load;
        editor.FileStream->Position = row.Position;
        editor.FileStream->Size = row.Size;
        editor.OnMemoProgress();
        EXPECT_EQ(events.Progress, row.Text ? QStringList{QString::fromLatin1(row.Text)} : QStringList());
    }
}
