// The editing commands on real editors: the caret's line, the focus they
// need, a picture on the clipboard, word wrap, line numbers, the switches and
// the spelling replacement.

#include "DocumentsFixture.h"

#include "app/commands/DocumentRoutines.h"
#include "app/commands/OpenDecision.h"
#include "app/commands/SearchCommands.h"
#include "core/codec/TextEncoding.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "tools/search/BrnSearchManager.h"
#include "support/PdfPages.h"
#include "platform/memo/PlusPrintPreview.h"
#include "platform/ui/ColorValues.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTimer>

#include <functional>

namespace {

using enum TEventId;

class EditCommandsTest : public DocumentsTest
{
protected:
    EditCommandsTest()
    {
        NewDocument(pkUnicode);
        Main()->Memo().SetText(QStringLiteral("one two\nthree four\nfive"));
        Main()->Memo().setFocus();
        QCoreApplication::processEvents();
    }
    int Run(TEventId id, TMainArgs args = {}, QObject* sender = nullptr) { return D->HandleEvent(sender, id, args); }
    QString Text() const { return Main()->Memo().Text(); }
    QString Break() const { return Main()->GetLineBreakText(); }
    // The command as a menu item with the tag sends it.
    int RunFromItem(TEventId id, int tag)
    {
        MenuItem.setProperty("tag", tag);
        return Run(id, {}, &MenuItem);
    }
    QAction MenuItem;
};

} // namespace

TEST_F(EditCommandsTest, LineCommandsWorkOnTheCaretsParagraph)
{
    Main()->Memo().SetSelStart(10); // in "three four"
    EXPECT_EQ(Run(evCopy, {.I2 = 1}), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("three four") + Break());
    EXPECT_EQ(Run(evCut, {.I3 = 1}), 0); // delete the line
    EXPECT_EQ(Text(), QStringLiteral("one two") + Break() + QStringLiteral("five"));
    Main()->Memo().SetSelStart(Text().size()); // the last line has no break
    EXPECT_EQ(Run(evCut, {.I2 = 1}), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("five") + Break());
    EXPECT_EQ(Text(), QStringLiteral("one two") + Break());
}

TEST_F(EditCommandsTest, ClipboardAndUndoNeedTheEditorToHaveTheFocus)
{
    Container.setFocus();
    QCoreApplication::processEvents();
    for (TEventId id : {evCopy, evCut, evPaste, evUndo, evRedo})
        EXPECT_EQ(Run(id), 2) << EventName(id);
    Main()->Memo().setFocus();
    Main()->Memo().SetSelStart(0);
    Main()->Memo().TypeText(QStringLiteral("x"));
    EXPECT_EQ(Run(evUndo), 0);
    EXPECT_TRUE(Text().startsWith(QStringLiteral("one")));
    EXPECT_EQ(Run(evRedo), 0);
    EXPECT_TRUE(Text().startsWith(QStringLiteral("xone")));
}

TEST_F(EditCommandsTest, APictureAloneIsNotPasted)
{
    auto* data = new QMimeData;
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    data->setImageData(picture);
    QGuiApplication::clipboard()->setMimeData(data);
    const QString before = Text();
    EXPECT_EQ(Run(evPaste), 2);
    EXPECT_EQ(Text(), before);
}

TEST_F(EditCommandsTest, WordWrapAndLineNumbersAnswerTheirNewState)
{
    EXPECT_EQ(Run(evToggleWordWrap), 1);
    EXPECT_EQ(Run(evToggleWordWrap), 0);
    EXPECT_EQ(Run(evToggleLineNumbers, {.I2 = 1}), 1);
    EXPECT_EQ(Run(evToggleLineNumbers, {.I2 = 1}), 1); // always shows
    EXPECT_EQ(Run(evToggleLineNumbers), 0);
}

TEST_F(EditCommandsTest, OverwriteIsOneStateForEveryEditor)
{
    TBrnCustomMemo* first = Main();
    NewDocument(pkAnsi);
    Run(evToggleOverwrite);
    EXPECT_TRUE(D->State().Overwrite);
    EXPECT_TRUE(first->Memo().Overwrite());
    EXPECT_TRUE(Main()->Memo().Overwrite());
    Run(evToggleOverwrite, {.I3 = 1}); // shows the state only
    EXPECT_TRUE(D->State().Overwrite);
}

TEST_F(EditCommandsTest, AReplacedWordIsTheWholeWordAroundTheCaret)
{
    Main()->Memo().SetSelStart(11); // inside "three"
    QAction suggestion(QStringLiteral("th&ree3"));
    Run(evSpellReplaceWord, {}, &suggestion);
    EXPECT_EQ(Text(), QStringLiteral("one two") + Break() + QStringLiteral("three3 four") + Break() +
                          QStringLiteral("five"));
}

TEST_F(EditCommandsTest, BreakLinesAndIndentXmlReachTheEditor)
{
    Main()->Memo().SetText(QStringLiteral("alpha,beta,gamma"));
    Main()->Memo().SetSelStart(3);
    EXPECT_EQ(Run(evBreakLines, {.S = QStringLiteral(";")}), 0);
    EXPECT_EQ(Text(), QStringLiteral("alpha,beta,gamma")); // the character is not there
    EXPECT_EQ(Run(evBreakLines, {.S = QStringLiteral(",")}), 0);
    EXPECT_EQ(Text(), QStringLiteral("alpha,") + Break() + QStringLiteral("beta,") + Break() + QStringLiteral("gamma"));

    Main()->Memo().SetText(QStringLiteral("<a><b>x</b></a>"));
    EXPECT_EQ(Run(evIndentXML), 0);
    EXPECT_TRUE(Text().contains(Break())) << Text().toStdString();
    EXPECT_EQ(Text().remove(u'\r').remove(u'\n').remove(u'\t'), QStringLiteral("<a><b>x</b></a>"));

    EXPECT_EQ(Run(evShowBreakLineDialog), 0);
    QWidget* dialog = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("TBreakLineForm") && widget->isVisible())
            dialog = widget;
    ASSERT_NE(dialog, nullptr);
    dialog->close();
}

TEST_F(EditCommandsTest, EncodingAndLineBreakFollowTheMenuItemsTag)
{
    const struct {
        int Tag;
        int Kind;
    } encodings[] = {{0, ekAnsi}, {1, ekUTF8}, {2, ekUTF16LE}, {3, ekUTF16BE}, {7, ekNone}};
    for (const auto& e : encodings) {
        EXPECT_EQ(RunFromItem(evSetEncoding, e.Tag), 0);
        EXPECT_EQ(Main()->EncodingKind, e.Kind) << e.Tag;
    }
    const struct {
        int Tag;
        const char* Break;
    } breaks[] = {{2, "\n"}, {1, "\r"}, {0, "\r\n"}};
    for (const auto& b : breaks) {
        EXPECT_EQ(RunFromItem(evSetLineBreak, b.Tag), 0);
        EXPECT_EQ(Break(), QLatin1String(b.Break)) << b.Tag;
    }
    // Without a menu item nothing changes.
    EXPECT_EQ(Run(evSetEncoding), 0);
    EXPECT_EQ(Main()->EncodingKind, ekNone); // as the last item left it
}

// A new encoding or line break is a change of the document: the tab shows it,
// closing asks, and a save writes it.
TEST_F(EditCommandsTest, ANewEncodingOrLineBreakModifiesTheDocument)
{
    const struct {
        const char* Name;
        TEventId Id;
        int Tag;
        QByteArray Saved;
    } rows[] = {
        {"Unix (LF)", evSetLineBreak, 2, QByteArray("a\nb")},
        {"Macintosh (CR)", evSetLineBreak, 1, QByteArray("a\rb")},
        {"UTF-16LE", evSetEncoding, 2, QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10)},
        {"UTF-16BE", evSetEncoding, 3, QByteArray("\xFE\xFF" "\0a\0\r\0\n\0b", 10)},
    };
    int serial = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = WriteFile(QStringLiteral("format%1.txt").arg(serial++), "a\r\nb");
        ASSERT_EQ(Open(path), 0);
        ASSERT_FALSE(DocumentModified(*Main()));

        EXPECT_EQ(RunFromItem(row.Id, row.Tag), 0);
        EXPECT_TRUE(DocumentModified(*Main()));
        EXPECT_TRUE(Main()->DisplayName.endsWith(QStringLiteral(" *"))) << Main()->DisplayName.toStdString();
        EXPECT_EQ(ReadFile(path), QByteArray("a\r\nb")) << "nothing is written before the save";

        // Closing asks; Cancel keeps the page and the change.
        Dialogs.Clear();
        Dialogs.QueueTaskAnswer(2);
        EXPECT_EQ(Run(evClosePage), 2);
        ASSERT_EQ(Dialogs.Shown().size(), 1u);
        EXPECT_EQ(Dialogs.Shown()[0].Task.Instruction, QStringLiteral("Save changes to disk?"));
        Dialogs.Clear();

        EXPECT_EQ(Run(evSaveDocument, {}, MainSender()), 0);
        EXPECT_EQ(ReadFile(path), row.Saved);
        EXPECT_FALSE(DocumentModified(*Main()));
        // The same choice again changes nothing.
        EXPECT_EQ(RunFromItem(row.Id, row.Tag), 0);
        EXPECT_FALSE(DocumentModified(*Main()));
        EXPECT_EQ(Run(evClosePage), 0);
    }

    // An empty document that has no file has nothing to lose.
    Dialogs.Clear();
    NewDocument(pkUnicode);
    Main()->Memo().SetText(QString());
    Main()->MarkSaved();
    EXPECT_EQ(RunFromItem(evSetEncoding, 2), 0);
    EXPECT_FALSE(DocumentModified(*Main()));
    EXPECT_TRUE(Dialogs.Shown().empty());
}

// The modified mark follows whether the text differs from the last save:
// undo and redo that lead back to it take the mark off the tab and the
// caption, and closing asks nothing; undoing past the save point puts it
// back. A new line break is no change of the text: no undo takes its mark off.
TEST_F(EditCommandsTest, UndoBackToTheSavedTextTakesTheModifiedMarkOff)
{
    int serial = 0;
    for (const int kind : {pkUnicode, pkAnsi}) {
        SCOPED_TRACE(kind == pkAnsi ? "ANSI" : "Unicode");
        const QString path = WriteFile(QStringLiteral("undone%1.txt").arg(serial++), "a\r\nb");
        ASSERT_EQ(Open(path, {.J1 = kind == pkAnsi ? OpenAsAnsi : 0}), 0);
        ASSERT_EQ(Main()->MemoKind, kind == pkAnsi ? mkAnsi : mkUnicode);
        Main()->Memo().setFocus();
        QCoreApplication::processEvents();
        // The tab, the caption and the close question agree.
        const auto marked = [this] {
            const bool tab = Bar.tabText(Tabs.GetTabIndex_via_Tag(Main()->Tag)).endsWith(QStringLiteral(" *"));
            EXPECT_EQ(Fakes.MainWindow.CaptionText.contains(QStringLiteral(" * }")), tab);
            EXPECT_EQ(DocumentModified(*Main()), tab);
            return tab;
        };
        Type(QStringLiteral("x"));
        EXPECT_TRUE(marked());
        EXPECT_EQ(Run(evUndo), 0);
        EXPECT_FALSE(marked());
        EXPECT_EQ(Run(evRedo), 0);
        EXPECT_TRUE(marked());

        EXPECT_EQ(Run(evSaveDocument, {}, MainSender()), 0);
        EXPECT_FALSE(marked());
        EXPECT_EQ(Run(evUndo), 0); // past the save point
        EXPECT_TRUE(marked());
        EXPECT_EQ(Run(evRedo), 0);
        EXPECT_FALSE(marked());

        Type(QStringLiteral("y"));
        EXPECT_EQ(RunFromItem(evSetLineBreak, 2), 0);
        EXPECT_EQ(Run(evUndo), 0);
        EXPECT_EQ(Text(), QStringLiteral("a\nbx"));
        EXPECT_TRUE(marked());
        EXPECT_EQ(Run(evSaveDocument, {}, MainSender()), 0);
        EXPECT_EQ(ReadFile(path), QByteArray("a\nbx"));

        Type(QStringLiteral("z"));
        EXPECT_EQ(Run(evUndo), 0);
        Dialogs.Clear();
        EXPECT_EQ(Run(evClosePage), 0);
        EXPECT_TRUE(Dialogs.Shown().empty());
    }
}

// A command over the whole text that makes a step larger than the undo space
// set in the preferences can be undone, back to the saved text, and redone.
TEST_F(EditCommandsTest, AChangeLargerThanTheUndoSpaceIsUndone)
{
    EditorPrefs().MaxUndoSpace = 1000;
    // Unsorted lines, each twice, with letters to change and hits to replace.
    QString lines;
    for (int i = 0; i < 40; ++i)
        lines += QStringLiteral("row %1 of text\n").arg(i * 7 % 20, 2, 10, QLatin1Char('0'));
    TSearchRequest replaceAll;
    replaceAll.FindText = QStringLiteral("o");
    replaceAll.ReplaceText = QStringLiteral("0");
    const struct {
        const char* Name;
        std::function<void()> Command;
    } commands[] = {
        {"Sort A-Z", [this] { Run(evSortAscending); }},
        {"Remove Duplicates", [this] { Run(evRemoveDuplicateLines); }},
        {"Upper Case", [this] { Run(evUpperCase); }},
        {"Replace All", [&] { D->HandleSearchEvent(nullptr, evReplace, replaceAll); }},
        {"Increase Indent", [this] { Run(evIncreaseIndent); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.Name);
        NewDocument(pkUnicode);
        TCustomPlusMemo& memo = Main()->Memo();
        ASSERT_EQ(memo.UndoMaxSpace(), 1000);
        memo.SetText(QString(lines).replace(u'\n', Break()));
        memo.ClearUndo();
        memo.SetModified(false);
        const QString original = Text();
        ASSERT_GE(original.size(), 600);
        memo.setFocus();
        QCoreApplication::processEvents();
        memo.SelectAll();

        command.Command();
        const QString changed = Text();
        ASSERT_NE(changed, original);
        EXPECT_TRUE(Main()->IsModified());
        EXPECT_EQ(Run(evUndo), 0);
        EXPECT_EQ(Text(), original);
        EXPECT_FALSE(Main()->IsModified()) << "back to the saved text";
        EXPECT_EQ(Run(evRedo), 0);
        EXPECT_EQ(Text(), changed);
    }
    FreeSearchTools();
    LastSearchText.clear();
    LastSearchTextAnsi.clear();
}

TEST_F(EditCommandsTest, LiveSpellingTogglesAndTheTempFolderIsMade)
{
    const bool before = Main()->LiveSpelling;
    EXPECT_EQ(Run(evToggleLiveSpelling), 0);
    EXPECT_NE(Main()->LiveSpelling, before);
    EXPECT_EQ(Run(evToggleLiveSpelling), 0);
    EXPECT_EQ(Main()->LiveSpelling, before);

    QStringList folders;
    EXPECT_EQ(Run(evEnsureTempFolder, {.I4 = &folders}), 0);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_TRUE(QFileInfo(folders.first()).isDir());
    EXPECT_EQ(Run(evEnsureTempFolder), 0); // no list: nothing
}

TEST_F(EditCommandsTest, PrintToPdfAndAPreviewOpenedAndClosed)
{
    InstallBrnHighlighting(Folders().DataDir());
    const QString pdf = Folders().Path(QStringLiteral("out.pdf"));
    BrnHilitManager->OnPreparePrinter = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    bool previewed = false;
    BrnHilitManager->OnPreview = [&previewed](TPlusPrintPreview& dialog) {
        previewed = true;
        QTimer::singleShot(0, &dialog, &QDialog::reject);
    };
    // The caret line's mark stays on the screen.
    Main()->Memo().SetText(QStringLiteral("one\ntwo"));
    Main()->CurrentLineColor = clYellow;
    Main()->MarkCaretParagraph();
    ASSERT_EQ(Main()->Memo().ParBackground(Main()->Memo().CaretPar()), clYellow);
    EXPECT_EQ(Run(evPrintDirect), 0);
    EXPECT_TRUE(Dialogs.Shown().empty()) << "a print that went out says nothing";
    const QList<QByteArray> pages = PdfPageContents(pdf);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.first().contains(" Tf"));
    EXPECT_FALSE(pages.first().contains("1 1 0 scn")) << "no yellow band";
    EXPECT_EQ(Run(evPrint), 0);
    EXPECT_TRUE(previewed);
    UninstallBrnHighlighting();
}

// A direct print with nowhere to go says that it could not print, as an
// error through the dialogs service.
TEST_F(EditCommandsTest, ADirectPrintWithNoPrinterSaysSo)
{
    InstallBrnHighlighting(Folders().DataDir());
    BrnHilitManager->OnPreparePrinter = [](QPrinter& printer) {
        // What a machine without a printer gives: a PDF printer with no file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString());
    };
    EXPECT_EQ(Run(evPrintDirect), 0);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, mtError);
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message, QStringLiteral("Could not print: no printer is available."));
    UninstallBrnHighlighting();
}

// A direct print to a file whose pages can go nowhere before they go into
// it (its folder and the temporary folder refuse new files) does not
// start: it says why, and the file stays as it was.
TEST_F(EditCommandsTest, ADirectPrintWithNowhereForItsPagesSaysWhyAndKeepsTheFile)
{
    InstallBrnHighlighting(Folders().DataDir());
    const QString pdf = WriteFile(QStringLiteral("out.pdf"), "the file before");
    const QString folder = QFileInfo(pdf).absolutePath();
    TPlusPrinter::SetFileFaultsForTesting({folder, QDir::tempPath()});
    BrnHilitManager->OnPreparePrinter = [&pdf](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    };
    Main()->Memo().SetText(QStringLiteral("one\ntwo"));
    EXPECT_EQ(Run(evPrintDirect), 0);
    TPlusPrinter::SetFileFaultsForTesting({});
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Message.DlgType, mtError);
    EXPECT_EQ(Dialogs.Shown()[0].Message.Message,
              QStringLiteral("Could not print to the file \"%1\": there is nowhere to put the pages while they are "
                             "printed: its folder makes no new file (Operation not permitted), nor does the temporary "
                             "folder \"%2\" (Operation not permitted). The file is left as it was.")
                  .arg(pdf, QDir::tempPath()));
    EXPECT_EQ(ReadFile(pdf), QByteArray("the file before"));
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden), QStringList());
    UninstallBrnHighlighting();
}

TEST_F(EditCommandsTest, TheFontSelectorShowsOverTheEditorAndHides)
{
    EXPECT_EQ(D->HandleViewEvent(nullptr, evShowFontSelector, {.I1 = 1}), 0);
    QWidget* selector = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == u"FontSelectorForm")
            selector = widget;
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->isVisible());
    EXPECT_EQ(D->HandleViewEvent(nullptr, evShowFontSelector, {.I1 = 0}), 2);
    EXPECT_FALSE(selector->isVisible());
    // Shown again, the same panel.
    EXPECT_EQ(D->HandleViewEvent(nullptr, evShowFontSelector, {.I1 = 1}), 0);
    EXPECT_TRUE(selector->isVisible());
    selector->hide();
}

TEST_F(EditCommandsTest, ALongOperationAsksFromItsLimitOn)
{
    // A document without a file: two bytes a character.
    const int size = int(Main()->Memo().TextLength()) * 2;
    const auto asks = [this] {
        int count = 0;
        for (const auto& shown : Dialogs.Shown())
            count += shown.Kind == TFakeDialogService::dkTask;
        return count;
    };
    EXPECT_EQ(Run(evConfirmLongOperation, {.S = QStringLiteral("Text Formatting"), .J1 = size + 1}), 0);
    EXPECT_EQ(asks(), 0);
    Dialogs.QueueTaskAnswer(0);
    EXPECT_EQ(Run(evConfirmLongOperation, {.S = QStringLiteral("Text Formatting"), .J1 = size}), 0);
    Dialogs.QueueTaskAnswer(1);
    EXPECT_EQ(Run(evConfirmLongOperation, {.S = QStringLiteral("Text Formatting"), .J1 = size}), 2);
    Dialogs.QueueTaskAnswer(-98);
    EXPECT_EQ(Run(evConfirmLongOperation, {.S = QStringLiteral("Text Formatting"), .J1 = size}), 2);
    EXPECT_EQ(asks(), 3);
}
