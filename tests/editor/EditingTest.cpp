// The editing commands the dispatcher calls on an editor: indent and
// un-indent, insert at the caret, Paste+ and the block format, and the
// ruler binding.

#include "EditorTestSupport.h"

#include "platform/memo/PlusStaticFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QtTest/QTest>

class EditingTest : public EditorTest
{
protected:
    EditingTest()
    {
        prefs.TabStops = 4;
        prefs.MatchBrackets = false;
    }
};

// A first run leaves the caret at the line's end after a click past it, so
// that typing pads nothing; virtual space stays a choice.
TEST_F(EditingTest, AClickPastALinesEndPadsWithBlanksOnlyWithVirtualSpace)
{
    ASSERT_FALSE(prefs.UseVirtualSpacing) << "the first run's value";
    for (const bool virtualSpace : {false, true}) {
        SCOPED_TRACE(virtualSpace ? "virtual space" : "first run");
        prefs.UseVirtualSpacing = virtualSpace;
        TBrnMemo editor;
        TCustomPlusMemo& memo = editor.Memo();
        memo.resize(400, 200);
        memo.show();
        memo.SetText(u"ab\ncd");
        QTest::mouseClick(memo.viewport(), Qt::LeftButton, {}, memo.PointOfPos({0, 2}) + QPoint(150, 3));
        QTest::keyClick(&memo, Qt::Key_X);
        const QString line = memo.Paragraph(0);
        if (virtualSpace) {
            EXPECT_TRUE(line.startsWith(u"ab  ") && line.endsWith(u'x')) << line.toStdString();
        } else {
            EXPECT_EQ(line, QStringLiteral("abx"));
        }
    }
}

TEST_F(EditingTest, UnindentTakesOneTabOrUpToTabStopsBlanks)
{
    const struct {
        QString Paragraph;
        QString After;
    } rows[] = {
        {QStringLiteral("  x"), QStringLiteral("x")},
        {QStringLiteral("      x"), QStringLiteral("  x")},
        {QStringLiteral("\t  x"), QStringLiteral("  x")},
        {QStringLiteral(" \tx"), QStringLiteral("\tx")},
        {QString(), QString()},
        {QStringLiteral("x "), QStringLiteral("x ")},
        {QStringLiteral("\t\u00C4\u00DF"), QStringLiteral("\u00C4\u00DF")},
    };
    QStringList before;
    QStringList after;
    for (const auto& row : rows) {
        before << row.Paragraph;
        after << row.After;
    }
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.Lines().Assign(before);
    memo.Document().SetSelection({0, 0}, {qsizetype(before.size()) - 1, 3});
    editor.LeftIndent();
    EXPECT_EQ(Paragraphs(editor), after);
    memo.Undo();
    EXPECT_EQ(Paragraphs(editor), before) << "one undo step";
}

TEST_F(EditingTest, IndentCommandsPutTheSelectionBackOverTheSameText)
{
    const struct {
        const char* What;
        bool Indent;
        TPlusPos Anchor;
        TPlusPos Caret;
        QStringList After;
        TPlusPos AnchorAfter;
        TPlusPos CaretAfter;
    } rows[] = {
        {"un-indent forward", false, {0, 3}, {1, 5}, {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("  ef")},
         {0, 1}, {1, 1}},
        {"un-indent backward", false, {1, 5}, {0, 3}, {QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("  ef")},
         {1, 1}, {0, 1}},
        {"indent", true, {0, 3}, {1, 5}, {QStringLiteral("\t  ab"), QStringLiteral("\t    cd"), QStringLiteral("  ef")},
         {0, 4}, {1, 6}},
        {"indent without a selection", true, {2, 1}, {2, 1},
         {QStringLiteral("  ab"), QStringLiteral("    cd"), QStringLiteral("\t  ef")}, {2, 2}, {2, 2}},
        // A selection that ends at the start of a line leaves that line out.
        {"indent whole lines", true, {0, 0}, {2, 0},
         {QStringLiteral("\t  ab"), QStringLiteral("\t    cd"), QStringLiteral("  ef")}, {0, 1}, {2, 0}},
        {"indent whole lines backward", true, {2, 0}, {1, 0},
         {QStringLiteral("  ab"), QStringLiteral("\t    cd"), QStringLiteral("  ef")}, {2, 0}, {1, 1}},
        {"un-indent whole lines", false, {1, 0}, {2, 0},
         {QStringLiteral("  ab"), QStringLiteral("cd"), QStringLiteral("  ef")}, {1, 0}, {2, 0}},
    };
    for (const auto& row : rows) {
        TBrnMemo editor;
        TCustomPlusMemo& memo = editor.Memo();
        memo.Lines().Assign({QStringLiteral("  ab"), QStringLiteral("    cd"), QStringLiteral("  ef")});
        memo.Document().SetSelection(row.Anchor, row.Caret);
        int changes = 0;
        editor.OnTextChange = [&](TBrnCustomMemo*) { ++changes; };
        row.Indent ? editor.RightIndent() : editor.LeftIndent();
        EXPECT_EQ(Paragraphs(editor), row.After) << row.What;
        EXPECT_EQ(memo.Document().Selection().Anchor, row.AnchorAfter) << row.What;
        EXPECT_EQ(memo.Document().Caret(), row.CaretAfter) << row.What;
        EXPECT_EQ(changes, 1) << row.What << ": the change handling runs once";
        EXPECT_EQ(editor.MarkedParagraph, row.CaretAfter.Par) << row.What;
    }
}

// Select All over a text that ends with a line break: the empty line after
// it is not indented, so the break stays last; both editor kinds, lines
// indented with blanks and with tabs.
TEST_F(EditingTest, IndentingTheWholeTextKeepsItsFinalLineBreakLast)
{
    for (const bool ansi : {false, true}) {
        SCOPED_TRACE(ansi ? "ANSI editor" : "Unicode editor");
        std::unique_ptr<TBrnCustomMemo> editor;
        if (ansi)
            editor = std::make_unique<TBrnMemoAnsi>();
        else
            editor = std::make_unique<TBrnMemo>();
        TCustomPlusMemo& memo = editor->Memo();
        memo.SetLineBreak(pbLF);
        memo.SetText(u"  A\n\tB\nC\n");
        memo.SelectAll();
        editor->RightIndent();
        EXPECT_EQ(memo.Text(), QStringLiteral("\t  A\n\t\tB\n\tC\n"));
        // The selection still runs over the same lines, to the end.
        EXPECT_EQ(std::max(memo.Document().Selection().Anchor, memo.Document().Caret()), (TPlusPos{3, 0}));
        editor->RightIndent();
        EXPECT_EQ(memo.Text(), QStringLiteral("\t\t  A\n\t\t\tB\n\t\tC\n"));
        editor->LeftIndent();
        editor->LeftIndent();
        EXPECT_EQ(memo.Text(), QStringLiteral("  A\n\tB\nC\n"));
        editor->LeftIndent();
        EXPECT_EQ(memo.Text(), QStringLiteral("A\nB\nC\n"));
    }
}

// Given a progress hook, a long indent goes in parts of ShiftPart paragraphs
// (here 2 of 7: four parts) with the hook called between them; it makes the
// text the one-go indent makes, as one undo step. A stop takes every part
// back: the text, the selection, the modified state and the history (a step
// to undo and one to redo) are as they were. Once all parts are in, a stop
// asked for while the step is recorded changes nothing.
TEST_F(EditingTest, AnIndentInPartsIsOneStepAndAStopLeavesTextAndHistoryAsTheyWere)
{
    const QString text = QStringLiteral("a\r\n\tb\r\n  c\r\n      d\r\n\t  e\r\n\r\nf");
    const TPlusPos anchor{0, 1};
    const TPlusPos caret{6, 1};
    const struct {
        bool Indent;
        int StopAtCall; // the hook's answer is false from this call on; 0 never
        bool Finished;
    } rows[] = {
        {true, 0, true}, {false, 0, true}, {true, 1, false}, {false, 1, false},
        {true, 3, false}, {false, 3, false}, {true, 4, true}, {false, 5, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << (row.Indent ? "indent" : "un-indent") << ", stop at call "
                                        << row.StopAtCall);
        // The text the same indent makes in one go.
        QString expected;
        TPlusSelection expectedSelection;
        {
            TBrnMemo once;
            once.Memo().SetLineBreak(pbCRLF);
            once.Memo().SetText(text);
            once.Memo().Document().Replace({0, 1}, {0, 1}, u"1");
            once.Memo().Document().SetSelection(anchor, caret);
            row.Indent ? once.RightIndent() : once.LeftIndent();
            expected = once.Memo().Text();
            expectedSelection = once.Memo().Document().Selection();
        }
        TBrnMemo editor;
        TCustomPlusMemo& memo = editor.Memo();
        memo.SetLineBreak(pbCRLF);
        memo.SetText(text);
        memo.ClearUndo();
        // A step to undo, and one undone to redo; the text saved.
        memo.Document().Replace({0, 1}, {0, 1}, u"1");
        memo.Document().Replace({0, 2}, {0, 2}, u"2");
        memo.Undo();
        memo.SetModified(false);
        const QString before = memo.Text();
        memo.Document().SetSelection(anchor, caret);
        const TPlusSelection selection = memo.Document().Selection();

        editor.ShiftPart = 2;
        int calls = 0;
        qint64 lastDone = -1;
        bool forward = true;
        const auto hook = [&](qint64 done, qint64 total) {
            ++calls;
            EXPECT_LE(done, total);
            forward = forward && done > lastDone;
            lastDone = done;
            return row.StopAtCall == 0 || calls < row.StopAtCall;
        };
        const bool finished = row.Indent ? editor.RightIndent(hook) : editor.LeftIndent(hook);
        EXPECT_EQ(finished, row.Finished);
        EXPECT_GE(calls, row.StopAtCall == 1 ? 1 : 3) << "the hook is called between the parts";
        if (row.Finished) {
            EXPECT_TRUE(forward) << "the progress only grows";
            EXPECT_EQ(memo.Text(), expected);
            EXPECT_EQ(memo.Document().Selection(), expectedSelection);
            EXPECT_TRUE(memo.Modified());
            memo.Undo();
            EXPECT_EQ(memo.Text(), before) << "one step";
            EXPECT_EQ(memo.Document().Selection(), selection);
            EXPECT_FALSE(memo.Modified()) << "back at the saved text";
            memo.Redo();
            EXPECT_EQ(memo.Text(), expected);
            EXPECT_EQ(memo.Document().Selection(), expectedSelection);
            memo.Undo();
        } else {
            EXPECT_EQ(memo.Text(), before);
            EXPECT_EQ(memo.Document().Selection(), selection);
            EXPECT_FALSE(memo.Modified());
            // The history as it was: the step undone redoes.
            ASSERT_TRUE(memo.CanRedo());
            memo.Redo();
            EXPECT_EQ(memo.Paragraph(0), QStringLiteral("a12"));
            memo.Undo();
        }
        // The step before undoes.
        memo.Undo();
        EXPECT_EQ(memo.Text(), text);
        EXPECT_FALSE(memo.CanUndo());
    }
}

// Something else that changes the text while the events go through between
// the parts ends the run there; the history, which no longer fits the
// text, is emptied rather than left to undo into the wrong places.
TEST_F(EditingTest, AChangeFromElsewhereBetweenTheIndentsPartsEndsTheRun)
{
    // While the parts go in, or while a cancelled run takes them back: the
    // text is left as it is then, with no undo into it, and it is not the
    // saved text.
    const struct {
        const char* Name;
        int CancelAt; // the progress call that cancels, 0 for none
        int ChangeAt; // the progress call that changes the text
    } rows[] = {
        {"going in", 0, 1},
        {"taken back", 2, 3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TBrnMemo editor;
        TCustomPlusMemo& memo = editor.Memo();
        memo.SetLineBreak(pbLF);
        memo.SetText(u"a\nb\nc\nd\ne");
        memo.ClearUndo();
        memo.Document().Replace({0, 1}, {0, 1}, u"1");
        memo.SetModified(false);
        memo.SelectAll();
        editor.ShiftPart = 2;
        int calls = 0;
        const bool finished = editor.RightIndent([&](qint64, qint64) {
            ++calls;
            if (calls == row.ChangeAt)
                memo.Document().Replace({4, 1}, {4, 1}, u"!");
            return calls != row.CancelAt;
        });
        EXPECT_FALSE(finished);
        EXPECT_EQ(memo.Text(), QStringLiteral("\ta1\n\tb\nc\nd\ne!"));
        EXPECT_FALSE(memo.CanUndo());
        EXPECT_FALSE(memo.CanRedo());
        EXPECT_TRUE(memo.Modified());
    }
}

TEST_F(EditingTest, InsertTextAtCursorPutsTheCaretBehindTheText)
{
    const struct {
        QString Text;
        TPlusPos Caret;
        QString Insert;
        QStringList After;
        TPlusPos CaretAfter;
    } rows[] = {
        {QStringLiteral("a\n\nb"), {1, 0}, QStringLiteral("xyz"), {"a", "xyz", "b"}, {1, 3}},
        {QStringLiteral("abc"), {0, 1}, QStringLiteral("--"), {"a--bc"}, {0, 3}},
        {QStringLiteral("abc"), {0, 2}, QStringLiteral("1\r\n2"), {"ab1", "2c"}, {1, 1}},
    };
    for (const auto& row : rows) {
        TBrnMemo editor;
        TCustomPlusMemo& memo = editor.Memo();
        memo.SetText(row.Text);
        memo.Document().SetSelection(row.Caret, row.Caret);
        editor.InsertTextAtCursor(row.Insert);
        EXPECT_EQ(Paragraphs(editor), row.After) << row.Insert.toStdString();
        EXPECT_EQ(memo.Document().Caret(), row.CaretAfter) << row.Insert.toStdString();
    }
}

TEST_F(EditingTest, TextDroppedFromElsewhereGoesInAtTheCaret)
{
    for (const bool ansi : {false, true}) {
        std::unique_ptr<TBrnCustomMemo> editor;
        if (ansi)
            editor = std::make_unique<TBrnMemoAnsi>();
        else
            editor = std::make_unique<TBrnMemo>();
        TCustomPlusMemo& memo = editor->Memo();
        memo.resize(300, 100);
        memo.SetText(QStringLiteral("one two"));
        memo.Document().SetSelection({0, 7}, {0, 7});
        QMimeData text;
        text.setText(QStringLiteral(" three"));
        // Dropped on the start of the line, from no widget of this editor.
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(memo.viewport(), &enter);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(memo.viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(Paragraphs(*editor), QStringList{QStringLiteral("one two three")}) << ansi;
    }
}

TEST_F(EditingTest, TextCommandsLeaveAReadOnlyEditorAndACompareViewAlone)
{
    const struct {
        const char* Mode;
        void (*Enter)(TBrnMemo&);
    } modes[] = {
        {"read-only", [](TBrnMemo& e) { e.Memo().SetReadOnly(true); }},
        {"display-only", [](TBrnMemo& e) { e.Memo().SetDisplayOnly(true); }},
        {"compare view", [](TBrnMemo& e) { e.SetCompareMode(true); }},
    };
    const struct {
        const char* Command;
        void (*Run)(TBrnMemo&);
    } commands[] = {
        {"indent", [](TBrnMemo& e) { e.RightIndent(); }},
        {"un-indent", [](TBrnMemo& e) { e.LeftIndent(); }},
        {"insert at the caret", [](TBrnMemo& e) { e.InsertTextAtCursor(QStringLiteral("x")); }},
    };
    const QStringList text{QStringLiteral("  ab"), QStringLiteral("\tcd")};
    for (const auto& mode : modes)
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(mode.Mode) + ", " + command.Command);
            TBrnMemo editor;
            TCustomPlusMemo& memo = editor.Memo();
            memo.Lines().Assign(text);
            memo.ClearUndo();
            memo.Document().SetSelection({0, 1}, {1, 1});
            mode.Enter(editor);
            command.Run(editor);
            EXPECT_EQ(Paragraphs(editor), text);
            EXPECT_FALSE(memo.CanUndo());
        }
}

TEST_F(EditingTest, PastePlusInsertsTheExtraTextAndLeavesTheClipboardAsItWas)
{
    prefs.PasteText = QStringLiteral("\r\n");
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("clip"));
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    mime->setImageData(picture);
    clipboard->setMimeData(mime);
    const QStringList formats = clipboard->mimeData()->formats();
    int clipboardChanges = 0;
    QObject::connect(clipboard, &QClipboard::dataChanged, [&] { ++clipboardChanges; });

    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.SetText(u"ab");
    memo.SetSelStart(1);
    editor.SuperPaste();
    EXPECT_EQ(Paragraphs(editor), (QStringList{QStringLiteral("aclip"), QStringLiteral("b")}));
    EXPECT_EQ(memo.Document().Caret(), (TPlusPos{1, 0}));
    EXPECT_EQ(clipboardChanges, 0);
    ASSERT_TRUE(clipboard->mimeData());
    EXPECT_EQ(clipboard->mimeData()->formats(), formats);
    EXPECT_EQ(clipboard->text(), QStringLiteral("clip"));
    EXPECT_FALSE(clipboard->image().isNull()) << "the picture is still there";
    memo.Undo();
    EXPECT_EQ(memo.Text(), QStringLiteral("ab")) << "one undo step";

    memo.SetReadOnly(true);
    editor.SuperPaste();
    EXPECT_EQ(memo.Text(), QStringLiteral("ab"));
    QObject::disconnect(clipboard, &QClipboard::dataChanged, nullptr, nullptr);
}

TEST_F(EditingTest, BlockFormatWrapsEveryNonEmptyLine)
{
    TBrnMemo editor;
    TCustomPlusMemo& memo = editor.Memo();
    memo.Lines().Assign({QStringLiteral("abc"), QString(), QStringLiteral("d"), QStringLiteral("efg")});
    memo.SetBlockBounds({1, 0, 3, 3});
    editor.ApplyStaticFormatToLines(3);
    const QChar h(pfcHighlight);
    const QStringList formatted{QStringLiteral("a") + h + u"bc" + h, QString(), QStringLiteral("d"),
                                QStringLiteral("e") + h + u"fg" + h};
    EXPECT_EQ(Paragraphs(editor), formatted);
    memo.Undo();
    EXPECT_EQ(Paragraphs(editor), (QStringList{QStringLiteral("abc"), QString(), QStringLiteral("d"), QStringLiteral("efg")}))
        << "one undo step";

    memo.SetReadOnly(true);
    memo.SetBlockBounds({1, 0, 3, 3});
    editor.ApplyStaticFormatToLines(3);
    EXPECT_EQ(memo.Text().count(h), 0) << "a read-only text stays as it is";
}

TEST_F(EditingTest, RulerTakesTheMarginsAndGivesThemBack)
{
    TFakeRuler ruler;
    int rulersMade = 0;
    EditorServices().CreateRuler = [&](TBrnCustomMemo&, const TBrnRulerSetup& setup) {
        ++rulersMade;
        ruler.Setup = setup;
        return &ruler;
    };
    prefs.RightMarginLine = -600;
    prefs.LeftMargin = 12;
    prefs.RightMarginWrap = true;
    prefs.Version = 1;
    auto editor = std::make_unique<TBrnMemo>();
    TCustomPlusMemo& memo = editor->Memo();
    const double page = ruler.Setup.PageWidth;

    editor->ToggleRuler();
    ASSERT_EQ(editor->Ruler, &ruler);
    EXPECT_TRUE(ruler.Visible());
    EXPECT_TRUE(ruler.MarkerLines);
    EXPECT_TRUE(editor->RulerVisible);
    EXPECT_EQ(ruler.Setup.Inset, 0);
    EXPECT_EQ(ruler.Left, 12);
    EXPECT_EQ(page - ruler.Right, 612) << "the margin where the right line stands";
    EXPECT_EQ(memo.RightMargin(), 0);
    EXPECT_EQ(memo.ColumnWrap(), -600);

    ruler.OnRelease(TBrnRulerItem::RightMargin);
    EXPECT_EQ(memo.RightLinePos(), -600) << "released where it was";
    ruler.Right = page - 700;
    ruler.Left = 20;
    ruler.OnRelease(TBrnRulerItem::RightMargin);
    EXPECT_EQ(memo.RightLinePos(), -688);
    EXPECT_EQ(memo.ColumnWrap(), -688);
    EXPECT_EQ(prefs.RightMarginLine, -688);
    EXPECT_EQ(prefs.LeftMargin, 20);

    // A right line that shows stays shown.
    memo.SetRightLinePos(600);
    memo.SetLeftMargin(12);
    editor->ToggleRuler();
    EXPECT_FALSE(ruler.Visible());
    EXPECT_FALSE(editor->RulerVisible);
    editor->ToggleRuler();
    EXPECT_EQ(page - ruler.Right, 612);
    ruler.OnRelease(TBrnRulerItem::RightMargin);
    EXPECT_EQ(memo.RightLinePos(), 600);
    EXPECT_EQ(rulersMade, 1) << "made once";

    // The ruler's indents go to the selected paragraphs, or to all of them.
    memo.Lines().Assign({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    const int w = memo.IndentUnit();
    ruler.Left = 12;
    ruler.Right = page - 612;
    ruler.LeftIndentValue = 3 * w + 1;
    ruler.RightIndentValue = 0;
    memo.Document().SetSelection({2, 0}, {1, 0});
    editor->RulerLiveIndent = true;
    ruler.OnMove(TBrnRulerItem::LeftIndent);
    const qint32 rightChars = 600 / w;
    for (qsizetype par = 0; par < 4; ++par) {
        const bool selected = par == 1 || par == 2;
        EXPECT_EQ(memo.Document().ParLeftIndent(par), selected ? 3 : 0) << par;
        EXPECT_EQ(memo.Document().ParRightIndent(par), selected ? rightChars : 0) << par;
    }
    memo.SetSelStart(0);
    editor->ApplyRulerIndents();
    EXPECT_EQ(memo.Document().ParLeftIndent(0), 3);
    EXPECT_EQ(memo.Document().ParLeftIndent(3), 3);

    // The ruler outlives the editor; its events then do nothing.
    editor.reset();
    ruler.OnRelease(TBrnRulerItem::RightMargin);
    ruler.OnMove(TBrnRulerItem::LeftIndent);
}
