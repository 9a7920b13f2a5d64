// The small commands on real editors and pages: case, sorting and duplicate
// lines, bullets, the circular progress with its status lock, exports, the
// browser view, help, tab names, wrapping, the file path and the resource
// file.

#include "DocumentsFixture.h"

#include "app/commands/DocumentRoutines.h"
#include "app/commands/SmallCommandRoutines.h"
#include "app/dialogs/FileTypes.h"
#include "app/mainwindow/StatusBarU.h"
#include "core/text/LineCollate.h"
#include "core/settings/RegistryHandlerU.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/BarManager.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QResource>
#include <QTest>
#include <QContextMenuEvent>

#include <functional>
#include <tuple>

namespace {

using enum TEventId;

// Adds shortcuts to DocumentsTest for tests that put a text into a new page, send one command
// through the dispatcher and compare the text afterwards.
class SmallCommandsTest : public DocumentsTest
{
protected:
    // Opens a new page of the given kind and fills its main editor. The modified flag is cleared
    // last because setting the text may raise it, and the tests read Modified() to tell whether
    // the command itself changed anything.
    TBrnCustomMemo* Document(int kind, const QString& text)
    {
        NewDocument(kind);
        Main()->Memo().SetText(text);
        Main()->Memo().SetModified(false);
        return Main();
    }
    // Returns the handler's result code. The arguments are passed by value, so whatever a handler
    // writes into their plain fields is lost to the caller; tests that need output pass a pointer,
    // such as the string list in I4.
    int Run(TEventId id, TMainArgs args = {}, QObject* sender = nullptr) { return D->HandleEvent(sender, id, args); }
    // Reads the page's main editor, not the lower half of a split page; a test that works on a
    // split editor has to ask that editor's memo.
    QString Text() const { return Main()->Memo().Text(); }
    // The status texts given since the last ClearCalls, when evSetStatusText is spied.
    QStringList StatusTexts() const
    {
        // Calls() holds the calls of whichever events are spied, so other events are filtered out
        // and the texts keep the order in which they were set.
        QStringList texts;
        for (const TCall& call : Calls())
            if (call.Id == evSetStatusText)
                texts << call.S;
        return texts;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Case

TEST(ChangeCaseTest, ConvertsByTheLocalesRules)
{
    const struct
    {
        // Capitalize raises the first character of each word and lowers the rest, so "AB CD" gives
        // "Ab Cd". Blanks, tabs and line breaks start a word, while a hyphen or an apostrophe does
        // not: "x-ray don't" gives "X-ray Don't". In "(ok)" the word begins with the bracket, so
        // no letter is raised.
        TCaseChange Change;
        // With Ansi set, only the plain letters A to Z change: "àb" becomes "àB" and the accented
        // letter stays as it is, in either direction.
        bool Ansi;
        QString Input;
        QString Expected;
        // Rows that name no locale use American English. The Turkish row shows why the locale is a
        // parameter: there a small i becomes a capital with a dot, which English rules would not
        // give.
        QByteArray Locale = "en_US";
    } rows[] = {
        {TCaseChange::Upper, false, QStringLiteral("àb"), QStringLiteral("ÀB")},
        {TCaseChange::Upper, true, QStringLiteral("àb"), QStringLiteral("àB")},
        {TCaseChange::Lower, false, QStringLiteral("ÀB"), QStringLiteral("àb")},
        {TCaseChange::Lower, true, QStringLiteral("ÀB"), QStringLiteral("Àb")},
        // One letter may become two, and a letter's form may hang on the
        // letters around it: a sigma at a word's end takes its final form.
        {TCaseChange::Upper, false, QStringLiteral("straße"), QStringLiteral("STRASSE")},
        {TCaseChange::Lower, false, QStringLiteral("ΟΔΟΣ ΣΑΣ."), QStringLiteral("οδος σας.")},
        {TCaseChange::Invert, false, QStringLiteral("οδοΣ"), QStringLiteral("ΟΔΟς")},
        {TCaseChange::Invert, false, QStringLiteral("Straße"), QStringLiteral("sTRASSE")},
        {TCaseChange::Capitalize, false, QStringLiteral("ΟΔΟΣ ΚΑΙ"), QStringLiteral("Οδος Και")},
        {TCaseChange::Upper, false, QStringLiteral("istanbul"), QStringLiteral("İSTANBUL"), "tr_TR"},
        {TCaseChange::Upper, false, QStringLiteral("istanbul"), QStringLiteral("ISTANBUL"), ""},
        {TCaseChange::Invert, false, QStringLiteral("Привет"), QStringLiteral("пРИВЕТ")},
        {TCaseChange::Invert, true, QStringLiteral("aBé1"), QStringLiteral("Abé1")},
        {TCaseChange::Capitalize, false, QStringLiteral("ab  cd"), QStringLiteral("Ab  Cd")},
        // Every line of a selection starts a word, whatever its line break.
        {TCaseChange::Capitalize, false, QStringLiteral("ab\ncd\r\nef\u2029gh"), QStringLiteral("Ab\nCd\r\nEf\u2029Gh")},
        {TCaseChange::Capitalize, true, QStringLiteral("ab\tcd\n\nef"), QStringLiteral("Ab\tCd\n\nEf")},
        {TCaseChange::Capitalize, false, QStringLiteral("x-ray don't (ok)"), QStringLiteral("X-ray Don't (ok)")},
        {TCaseChange::Capitalize, false, QStringLiteral("AB CD"), QStringLiteral("Ab Cd")},
        // A letter outside the basic plane keeps its two units.
        {TCaseChange::Upper, false, QString::fromUcs4(U"\U00010428x"), QString::fromUcs4(U"\U00010400X")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ChangeCase(row.Input, row.Change, row.Ansi, row.Locale), row.Expected)
            << row.Input.toStdString() << " ansi " << row.Ansi;
}

// Without a selection the four commands succeed, returning 0, but leave both the text and the
// modified flag alone. With one, they must put back the same selection, including its direction or
// its column shape.
TEST_F(SmallCommandsTest, CaseCommandsKeepTheSelectionAndChangeNothingWithoutOne)
{
    Document(pkUnicode, QStringLiteral("one two\nthree four"));
    TCustomPlusMemo& memo = Main()->Memo();
    memo.SetSelStart(3);
    for (TEventId id : {evUpperCase, evLowerCase, evInvertCase, evCapitalize})
        EXPECT_EQ(Run(id), 0);
    EXPECT_EQ(Text(), QStringLiteral("one two\nthree four"));
    EXPECT_FALSE(memo.Modified()) << "no selection, no change";

    // A backward selection: the caret after "two", the selection reaching back.
    memo.SetSelStart(7);
    // A negative length means the caret is at the selection's end: SelStart stays 7 and the
    // selection covers offsets 4 to 7, which is "two".
    memo.SetSelLength(-3);
    Run(evUpperCase);
    EXPECT_EQ(Text(), QStringLiteral("one TWO\nthree four"));
    EXPECT_EQ(memo.SelStart(), 7);
    EXPECT_EQ(memo.SelLength(), -3);
    Run(evInvertCase);
    EXPECT_EQ(Text(), QStringLiteral("one two\nthree four"));

    // A column block over "ne"/"hr" keeps its bounds.
    memo.SetBlockBounds({1, 0, 3, 1});
    ASSERT_TRUE(memo.ColumnSelection());
    Run(evUpperCase);
    EXPECT_EQ(Text(), QStringLiteral("oNE two\ntHRee four"));
    EXPECT_TRUE(memo.ColumnSelection());
    EXPECT_EQ(memo.BlockBounds(), (TPlusBlockBounds{1, 0, 3, 1}));

    // Capitalize over several lines reaches the first word of each.
    memo.ClearBlock();
    // The text still holds the capitals of the block change, so this also shows that "oNE" becomes
    // "One": the rest of each word is lowered.
    memo.SelectAll();
    Run(evCapitalize);
    EXPECT_EQ(Text(), QStringLiteral("One Two\nThree Four"));
}

// A change of length moves what follows the selection, and the selection
// covers the changed text, in its direction; one undo step takes it back.
TEST_F(SmallCommandsTest, ACaseChangeOfLengthKeepsTheSelectionOverTheNewText)
{
    // Both editor kinds run the same steps, but only the Unicode text holds a letter whose capital
    // form is longer. The ANSI run is the control in which the lengths stay equal.
    for (int kind : {pkUnicode, pkAnsi}) {
        SCOPED_TRACE(kind);
        const bool ansi = kind == pkAnsi;
        const QString original = ansi ? QStringLiteral("Strasse one\nend x") : QStringLiteral("Straße ΟΔΟΣ\nend ß");
        Document(kind, original);
        TCustomPlusMemo& memo = Main()->Memo();
        // The expected texts are written with a bare line feed and converted to the editor's own
        // line break, since offsets and text comparisons below count the break's real length.
        const QString br = Main()->GetLineBreakText();
        const QString text = QString(original).replace(u'\n', br);
        memo.SetText(text);
        // Starting from an empty undo list lets the CanUndo checks further down count the steps
        // that the case changes made.
        memo.ClearUndo();
        memo.SetModified(false);
        // Backward, from after "end" to the start.
        const qsizetype selected = text.indexOf(QStringLiteral(" x")) >= 0 ? text.indexOf(QStringLiteral(" x"))
                                                                           : text.indexOf(QStringLiteral(" ß"));
        // The caret goes behind "end" and the selection reaches back to offset 0, so the last " x"
        // or " ß" stays outside and must come through unchanged.
        memo.SetSelStart(selected);
        memo.SetSelLength(-selected);
        ChangeEditorCase(*Main(), TCaseChange::Upper, "en_US");
        const QString upper = ansi ? QStringLiteral("STRASSE ONE\nEND x") : QStringLiteral("STRASSE ΟΔΟΣ\nEND ß");
        EXPECT_EQ(Text(), QString(upper).replace(u'\n', br));
        // Only the ß of "Straße" lies in the selection. It becomes SS, one unit more, so the caret
        // moves from selected to selected + 1; the ß at the end of the text is outside and adds
        // nothing.
        const qsizetype grown = selected + (ansi ? 0 : 1);
        EXPECT_EQ(memo.SelStart(), grown);
        EXPECT_EQ(memo.SelLength(), -grown);

        ChangeEditorCase(*Main(), TCaseChange::Lower, "en_US");
        // Lowering does not restore the ß: "STRASSE" becomes "strasse", so the length stays at the
        // grown value. The sigma at the end of its word takes the final form.
        const QString lower = ansi ? QStringLiteral("strasse one\nend x") : QStringLiteral("strasse οδος\nend ß");
        EXPECT_EQ(Text(), QString(lower).replace(u'\n', br));
        EXPECT_EQ(memo.SelLength(), -grown);
        // Two changes were made, so two undos must bring back the first text and leave nothing
        // more to undo. A change recorded as several steps would fail here.
        memo.Undo();
        memo.Undo();
        EXPECT_EQ(Text(), text);
        EXPECT_FALSE(memo.CanUndo());

        // The whole text, written afresh; a stop asked for leaves it alone.
        memo.SelectAll();
        const qint64 changes = memo.ChangeCount();
        // CarryOn answers false whenever it is asked, so the run is cancelled. The unchanged
        // ChangeCount shows that nothing was written at all, not that a change was made and then
        // taken back.
        TLongRun stop{.CarryOn = [](qint64, qint64) { return false; }};
        ChangeEditorCase(*Main(), TCaseChange::Upper, "en_US", &stop);
        EXPECT_TRUE(stop.Cancelled);
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(memo.ChangeCount(), changes);
        ChangeEditorCase(*Main(), TCaseChange::Upper, "en_US");
        // With everything selected the last ß is changed too, so the Unicode text ends in "END SS"
        // and the selection length has to equal the new text length.
        EXPECT_EQ(Text(), QString(upper).toUpper().replace(u'\n', br).replace(QStringLiteral("ß"), QStringLiteral("SS")));
        EXPECT_EQ(memo.SelLength(), memo.TextLength());
        memo.Undo();
        EXPECT_EQ(Text(), text);
        EXPECT_FALSE(memo.CanUndo());
    }

    // A column block widens by its widest change.
    Document(pkUnicode, QStringLiteral("aßx\nbby"));
    TCustomPlusMemo& memo = Main()->Memo();
    memo.SetBlockBounds({0, 0, 2, 1});
    // "aß" becomes "ASS", three columns instead of two, and "bb" becomes "BB". The block's right
    // edge moves from 2 to 3 to cover the widest line, although the second line did not grow.
    ChangeEditorCase(*Main(), TCaseChange::Upper, "en_US");
    EXPECT_EQ(Text(), QStringLiteral("ASSx\nBBy").replace(u'\n', Main()->GetLineBreakText()));
    EXPECT_EQ(memo.BlockBounds(), (TPlusBlockBounds{0, 0, 3, 1}));
}

// A case change on a column block changes the characters inside the block
// and nothing else: a line that ends before the block, or inside it, gains
// no blanks, and a tab the block's edge falls in stays where it is. The
// block stays over the same columns; one undo step gives the bytes back.
TEST_F(SmallCommandsTest, ACaseChangeOnABlockTouchesOnlyTheBlocksCharacters)
{
    const QString lines = QStringLiteral("abcdef\na\n\nabcd\nABCDEF\n");
    // Columns count from 0 and the right edge is left out, so edges 3 and 5 take the fourth and
    // fifth characters: "de" of "abcdef", but only "d" of "abcd". The lines "a" and the empty one
    // end before the block.
    const TPlusBlockBounds columns4to5{3, 0, 5, 4};
    // Tab stops of 4: the tab covers columns 0-3, the block 2-5 takes "ab"
    // and "cdef".
    const QString tabbed = QStringLiteral("\tab\nabcdefgh\n");
    // The left edge, column 2, falls inside the tab. The tab has to survive whole, with the
    // letters behind it at columns 4 and 5 changed.
    const TPlusBlockBounds overTheTab{2, 0, 6, 1};
    const struct {
        // A reference is enough here because both texts are declared before the table and outlive
        // it.
        const QString& Text;
        TPlusBlockBounds Bounds;
        TEventId Id;
        // Capitalize sees only the characters within the block, so "de" counts as a word of its
        // own and "abcdef" turns into "abcDef".
        QString Expected;
    } rows[] = {
        {lines, columns4to5, evUpperCase, QStringLiteral("abcDEf\na\n\nabcD\nABCDEF\n")},
        {lines, columns4to5, evLowerCase, QStringLiteral("abcdef\na\n\nabcd\nABCdeF\n")},
        {lines, columns4to5, evInvertCase, QStringLiteral("abcDEf\na\n\nabcD\nABCdeF\n")},
        {lines, columns4to5, evCapitalize, QStringLiteral("abcDef\na\n\nabcD\nABCDeF\n")},
        {tabbed, overTheTab, evUpperCase, QStringLiteral("\tAB\nabCDEFgh\n")},
    };
    for (int kind : {pkUnicode, pkAnsi}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << (kind == pkAnsi ? "ANSI " : "Unicode ") << EventName(row.Id) << " "
                                            << row.Text.toStdString());
            Document(kind, row.Text);
            TCustomPlusMemo& memo = Main()->Memo();
            // The tab width has to be set before the block, since the block's columns are measured
            // over expanded tabs; with another width the same bounds would cover other characters.
            memo.SetTabStops(4);
            const QString br = Main()->GetLineBreakText();
            const QString original = QString(row.Text).replace(u'\n', br);
            memo.SetText(original);
            memo.ClearUndo();
            memo.SetBlockBounds(row.Bounds);
            EXPECT_EQ(Run(row.Id), 0);
            EXPECT_EQ(Text(), QString(row.Expected).replace(u'\n', br));
            EXPECT_TRUE(memo.ColumnSelection());
            EXPECT_EQ(memo.BlockBounds(), row.Bounds);
            memo.Undo();
            EXPECT_EQ(Text(), original);
            EXPECT_FALSE(memo.CanUndo()) << "one undo step";
        }
    }
}

// ---------------------------------------------------------------------------
// Sorting

TEST(LineCollateTest, SortsAndRemovesDuplicatesInTheCollatorsOrder)
{
    // The locale is fixed, so the expected order does not depend on the settings of the machine
    // that runs the test.
    const QCollator english(QLocale(QLocale::English, QLocale::UnitedStates));
    QStringList lines{QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("é")};
    SortLinesAscending(lines, english);
    // "A" and "a" both come before "b", but their order between themselves is not pinned down,
    // hence the lowered join.
    EXPECT_EQ(lines.mid(0, 2).join(QString()).toLower(), QStringLiteral("aa"));
    EXPECT_EQ(lines.mid(2), (QStringList{QStringLiteral("b"), QStringLiteral("é")}));
    SortLinesDescending(lines, english);
    EXPECT_EQ(lines.first(), QStringLiteral("é"));
    EXPECT_EQ(lines.at(1), QStringLiteral("b"));
    // The two numbers are indexes into the list, not strings. In descending order "b" at 1 belongs
    // before the "a" at 2, which gives -1; swapping the indexes gives 1, and a line against itself
    // gives 0.
    EXPECT_EQ(CompareLinesDescending(lines, 1, 2, english), -1) << "b sorts after a";
    EXPECT_EQ(CompareLinesDescending(lines, 2, 1, english), 1);
    EXPECT_EQ(CompareLinesDescending(lines, 1, 1, english), 0);

    const struct
    {
        QStringList Input;
        // The first of a set of equal lines stays and the others go, without sorting what is left.
        // Case is ignored: in x, X, y, x the second and fourth are dropped, and b, a, B keeps b
        // before a.
        QStringList Kept;
        qsizetype Removed;
    } rows[] = {
        {{"x", "X", "y", "x"}, {"x", "y"}, 2},
        {{"b", "a", "B"}, {"b", "a"}, 1},
        {{"a", "b", "c"}, {"a", "b", "c"}, 0},
        {{}, {}, 0},
    };
    for (const auto& row : rows) {
        QStringList list = row.Input;
        EXPECT_EQ(RemoveDuplicateLines(list, english), row.Removed) << row.Input.join(u',').toStdString();
        EXPECT_EQ(list, row.Kept);
    }
    // Only a count of one takes the singular; zero is worded like any larger number.
    EXPECT_EQ(LinesRemovedText(1), QStringLiteral("1 Line Removed"));
    EXPECT_EQ(LinesRemovedText(0), QStringLiteral("0 Lines Removed"));
    EXPECT_EQ(LinesRemovedText(2), QStringLiteral("2 Lines Removed"));
}

// Whole lines, every one the selection touches but one it ends at the start
// of; the document's last line keeps its lack of a line break whichever
// line comes there; the lines come back selected; one undo step.
TEST_F(SmallCommandsTest, SortingTakesWholeLinesAndKeepsTheLastLineBreak)
{
    // A position no text can have, used in the table to mark rows without a selection. In those
    // rows the whole document is processed.
    const TPlusPos none{-1, -1};
    const struct
    {
        QString Text;
        TPlusPos Anchor; // none: no selection
        TPlusPos Caret;
        TLineOperation Operation;
        QString Expected;
        // What must be selected afterwards. It ends with a line break only when the selection
        // ended at the start of the next line; one that ended inside a line comes back without the
        // break.
        QString Selected; // "" for none
    } rows[] = {
        {"ccc\nbbb\naaa\nzzz", {0, 2}, {2, 2}, TLineOperation::SortAscending, "aaa\nbbb\nccc\nzzz", "aaa\nbbb\nccc"},
        {"ccc\nbbb\naaa", {2, 2}, {0, 1}, TLineOperation::SortAscending, "aaa\nbbb\nccc", "aaa\nbbb\nccc"},
        {"c\nb\na\nz", {0, 0}, {2, 0}, TLineOperation::SortAscending, "b\nc\na\nz", "b\nc\n"},
        {"b\na", none, none, TLineOperation::SortAscending, "a\nb", ""},
        {"b\na", {0, 0}, {1, 1}, TLineOperation::SortAscending, "a\nb", "a\nb"},
        {"c\nb\na\n", {0, 0}, {3, 0}, TLineOperation::SortAscending, "a\nb\nc\n", "a\nb\nc\n"},
        {"q\nb\na", {1, 0}, {2, 1}, TLineOperation::SortAscending, "q\na\nb", "a\nb"},
        {"b\nA\na\nz\n", none, none, TLineOperation::SortDescending, "z\nb\nA\na\n", ""},
        {"x\ny\nx", none, none, TLineOperation::RemoveDuplicates, "x\ny", ""},
        {"q\nx\nX\ny", {1, 1}, {3, 1}, TLineOperation::RemoveDuplicates, "q\nx\ny", "x\ny"},
        {"y\nx\nX", {0, 0}, {2, 1}, TLineOperation::RemoveDuplicates, "y\nx", "y\nx"},
    };
    for (int kind : {pkUnicode, pkAnsi}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << kind << " " << row.Text.toStdString());
            Document(kind, row.Text);
            TCustomPlusMemo& memo = Main()->Memo();
            const QString br = Main()->GetLineBreakText();
            const QString original = QString(row.Text).replace(u'\n', br);
            memo.SetText(original);
            memo.ClearUndo();
            memo.SetModified(false);
            if (row.Anchor != none)
                memo.Document().SetSelection(row.Anchor, row.Caret);
            ProcessEditorLines(*Main(), row.Operation, "en_US");
            EXPECT_EQ(Text(), QString(row.Expected).replace(u'\n', br));
            EXPECT_EQ(memo.SelText(), QString(row.Selected).replace(u'\n', br));
            if (row.Anchor != none) {
                // SelLength counts from the caret, so it is positive when the caret lies before
                // the anchor. The second row has its anchor at {2, 2} and its caret at {0, 1} and
                // must come back with a positive length.
                EXPECT_EQ(memo.SelLength() > 0, row.Caret < row.Anchor) << "the caret at the end it was at";
            }
            memo.Undo();
            EXPECT_EQ(Text(), original) << "one undo step";
        }
    }
}

// A selection of lines over many blocks of the document, not the whole
// text: the sorted lines and the changed case are written into blocks aside
// and taken over between the two ends of the selection; the text around it
// stays, and one undo step takes it all back.
TEST_F(SmallCommandsTest, SortingAndCaseOfALargeSelectionKeepTheTextAroundIt)
{
    QStringList lines;
    // The numbers run from 4999 down to 0, so ascending order turns the selected range around.
    // Padding to four digits makes number order and text order agree, which lets std::sort below
    // stand in for the collator.
    for (int i = 0; i < 5000; ++i)
        lines << QStringLiteral("line %1 é").arg(4999 - i, 4, 10, QLatin1Char('0'));
    Document(pkUnicode, lines.join(u'\n'));
    TCustomPlusMemo& memo = Main()->Memo();
    // With a bare line feed as the break, the joined list can be compared with the editor's text
    // without conversion.
    memo.SetLineBreak(pbLF);
    memo.ClearUndo();
    // A precondition of the test: in a text of few blocks the selection would not span the block
    // borders that the test is about.
    ASSERT_GT(memo.Document().Buffer().Blocks().size(), 3u);
    const QString original = Text();

    memo.Document().SetSelection({2, 3}, {4997, 1});
    ProcessEditorLines(*Main(), TLineOperation::SortAscending, "en_US");
    QStringList sorted = lines;
    std::sort(sorted.begin() + 2, sorted.begin() + 4998);
    EXPECT_EQ(Text(), sorted.join(u'\n'));
    EXPECT_TRUE(memo.Document().Buffer().CheckInvariants());
    memo.Undo();
    EXPECT_EQ(Text(), original);

    // The anchor is at the far end and the caret near the top, so the change is also tried on a
    // backward selection. Both ends lie inside their lines, because a case change takes only the
    // selected characters, unlike a sort.
    memo.Document().SetSelection({4997, 6}, {2, 3});
    ChangeEditorCase(*Main(), TCaseChange::Upper, "en_US");
    // The offsets are worked out after the change but applied to the original text. That holds
    // because é and É are one unit each, so nothing has moved.
    const qsizetype from = memo.Document().OffsetOf({2, 3});
    const qsizetype to = memo.Document().OffsetOf({4997, 6});
    EXPECT_EQ(Text(), original.left(from) + original.mid(from, to - from).toUpper() + original.mid(to));
    EXPECT_EQ(memo.SelText(), original.mid(from, to - from).toUpper());
    EXPECT_TRUE(memo.Document().Buffer().CheckInvariants());
    memo.Undo();
    EXPECT_EQ(Text(), original);
    EXPECT_FALSE(memo.CanUndo());
}

// Sends the commands through the dispatcher, which picks the locale itself, whereas the tests
// above pass one to the routine. It also covers a sort with nothing to do, a cancelled sort and
// the count shown to the user.
TEST_F(SmallCommandsTest, SortingThroughTheCommandsInTheUsersLocale)
{
    Document(pkUnicode, QStringLiteral("z\nÉ\ne\nb"));
    const QString br = Main()->GetLineBreakText();
    Run(evSortAscending);
    // Ordered by character code, É would come after z. Its place next to e shows that the lines
    // are collated.
    EXPECT_EQ(Text(), QStringLiteral("b\ne\nÉ\nz").replace(u'\n', br)) << "the C locale collates as the root locale";
    Run(evSortDescending);
    EXPECT_EQ(Text(), QStringLiteral("z\nÉ\ne\nb").replace(u'\n', br));

    // Nothing to change: no change made.
    TCustomPlusMemo& memo = Main()->Memo();
    memo.SetModified(false);
    Run(evSortDescending);
    EXPECT_FALSE(memo.Modified());

    // A stop asked for leaves the text as it was.
    TLongRun stop{.CarryOn = [](qint64, qint64) { return false; }};
    // The text is in descending order, so an ascending sort would have to change it; only the stop
    // keeps it as it is. The result is still 0, so the caller has to read Cancelled to tell the
    // cases apart.
    EXPECT_EQ(ProcessEditorLines(*Main(), TLineOperation::SortAscending, "", &stop), 0);
    EXPECT_TRUE(stop.Cancelled);
    EXPECT_EQ(Text(), QStringLiteral("z\nÉ\ne\nb").replace(u'\n', br));
    EXPECT_FALSE(memo.Modified());

    // The count is reported in the status bar.
    Spy(evSetStatusText);
    memo.SetText(QStringLiteral("x\ny\nx\nx"));
    EXPECT_EQ(Run(evRemoveDuplicateLines), 0);
    EXPECT_EQ(Text(), QStringLiteral("x\ny").replace(u'\n', br));
    // Other status texts may come first, so only the last two are compared: the notice before the
    // work and the count after it.
    const QStringList texts = StatusTexts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.mid(texts.size() - 2), (QStringList{QStringLiteral("Finding and Removing Duplicates, Please Wait..."),
                                                        QStringLiteral("2 Lines Removed")}));
}

// Lines already in order, or with no duplicate, are not written again: the
// document stays unmodified, with nothing to undo ("0 Lines Removed" changes
// nothing).
TEST_F(SmallCommandsTest, LinesThatNeedNoChangeAreLeftAlone)
{
    const struct {
        TEventId Id;
        const char* Text;
    } rows[] = {
        {evSortAscending, "a\nb\nc\n"},
        {evSortDescending, "c\nb\na"},
        {evRemoveDuplicateLines, "x\ny\nz"},
    };
    for (int kind : {pkUnicode, pkAnsi}) {
        for (const auto& row : rows) {
            for (const bool selected : {false, true}) {
                SCOPED_TRACE(std::string(EventName(row.Id)) + (kind == pkAnsi ? " ANSI" : " Unicode") +
                             (selected ? " selected" : ""));
                Document(kind, QString::fromLatin1(row.Text));
                Main()->Memo().ClearUndo();
                const QString before = Text();
                if (selected) {
                    Main()->Memo().SetSelStart(0);
                    Main()->Memo().SetSelLength(Main()->Memo().Document().OffsetOf(2, 0));
                }
                EXPECT_EQ(Run(row.Id), 0);
                EXPECT_EQ(Text(), before);
                EXPECT_FALSE(Main()->IsModified());
                EXPECT_FALSE(Main()->Memo().CanUndo());
            }
        }
    }
}

// A right click inside a column block keeps the block, as it keeps a
// selection, in either editor kind and in the split view; the menu's sort
// then sorts the block's lines only, and the block stays over them. Without
// a selection the caret still goes under the mouse.
TEST_F(SmallCommandsTest, ARightClickKeepsAColumnBlockForTheMenusCommands)
{
    SplitOnRequest();
    const QString lines = QStringLiteral("d\nc\nb\na\nz\ny");
    const TPlusBlockBounds secondAndThird{0, 1, 1, 2};
    for (int kind : {pkUnicode, pkAnsi}) {
        for (const bool split : {false, true}) {
            SCOPED_TRACE(testing::Message() << (kind == pkAnsi ? "ANSI" : "Unicode") << (split ? " split" : ""));
            Document(kind, lines);
            TBrnCustomMemo* editor = Main();
            if (split) {
                auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
                page->ToggleSplit(2);
                editor = page->SplitEditor();
                ASSERT_TRUE(editor);
                // The split editor gets its text with its own call, so each editor's result can be
                // checked separately further down.
                editor->Memo().SetText(lines);
            }
            // Entering the editor makes it the active one. The commands act on the active memo, so
            // in the split case they would otherwise go to the upper editor; the assertion after
            // this line confirms the switch.
            editor->OnEnterMemo(editor);
            ASSERT_EQ(Pages.GetActiveMemo(), editor);
            TCustomPlusMemo& memo = editor->Memo();
            const QString br = editor->GetLineBreakText();
            // Sends the mouse press and release and then the context menu event, because the
            // synthetic click does not bring the menu event along. The small offset puts the point
            // inside the character, not on its edge.
            const auto rightClick = [&](TPlusPos at) {
                const QPoint point = memo.PointOfPos(at) + QPoint(1, 2);
                QTest::mouseClick(memo.viewport(), Qt::RightButton, {}, point);
                QContextMenuEvent menu(QContextMenuEvent::Mouse, point, memo.viewport()->mapToGlobal(point));
                QApplication::sendEvent(memo.viewport(), &menu);
            };

            memo.SetBlockBounds(secondAndThird);
            rightClick({2, 0});
            ASSERT_TRUE(memo.ColumnSelection());
            EXPECT_EQ(memo.BlockBounds(), secondAndThird);
            Run(evSortAscending);
            EXPECT_EQ(memo.Text(), QStringLiteral("d\nb\nc\na\nz\ny").replace(u'\n', br));
            EXPECT_TRUE(memo.ColumnSelection());
            EXPECT_EQ(memo.BlockBounds(), secondAndThird);
            // Without a split, Main() is the editor that was just sorted; with one, it is the
            // other view and must still hold the unsorted lines.
            EXPECT_EQ(Main()->Memo().Text(), QString(split ? lines : QStringLiteral("d\nb\nc\na\nz\ny"))
                                                  .replace(u'\n', Main()->GetLineBreakText()))
                << "the other view keeps its text";
            // So does the menu's indent.
            Run(evIncreaseIndent);
            // The indent puts a tab before b and c alone, so the block that survived the click and
            // the sort still limits the next command.
            EXPECT_EQ(memo.Text(), QStringLiteral("d\n\tb\n\tc\na\nz\ny").replace(u'\n', br));

            // Without a selection the caret goes where the menu opens.
            memo.SetSelStart(0);
            rightClick({4, 0});
            EXPECT_EQ(memo.CaretPar(), 4);
        }
    }
}

// ---------------------------------------------------------------------------
// Bullets

TEST_F(SmallCommandsTest, BulletsGoOnAndComeOffAgain)
{
    const QString lines = QStringLiteral(" one \ntwo\nthree");
    for (int kind : {pkUnicode, pkAnsi}) {
        SCOPED_TRACE(kind);
        Document(kind, lines);
        TCustomPlusMemo& memo = Main()->Memo();
        memo.SetSelStart(0);
        // The selection ends inside "two". A line that is only partly selected still gets a
        // bullet, while "three" is not touched.
        memo.SetSelLength(5 + Main()->GetLineBreakText().size() + 2); // " one ", the break and "tw"
        ToggleEditorBullets(*Main(), QStringLiteral("*"));
        const bool ansi = kind == pkAnsi;
        // The prefix is a tab, the bullet and a blank. The ANSI editor trims the line first, so "
        // one " becomes "one" behind the prefix; the Unicode editor keeps the blanks.
        EXPECT_EQ(memo.Paragraph(0), ansi ? QStringLiteral("\t* one") : QStringLiteral("\t*  one "));
        EXPECT_EQ(memo.Paragraph(1), QStringLiteral("\t* two"));
        EXPECT_EQ(memo.Paragraph(2), QStringLiteral("three"));
        EXPECT_EQ(memo.CaretPar(), 0) << "the caret was at the selection's start";
        // The caret stood at column 0 and moves behind the three characters of the prefix.
        EXPECT_EQ(memo.CaretCol(), 3);

        // Another bullet chosen meanwhile: the prefix written comes off.
        memo.SetSelStart(0);
        memo.SetSelLength(memo.Paragraph(0).size() + Main()->GetLineBreakText().size() + 2);
        // The bullet passed in is "-", but the lines carry "*". The call has to remove what was
        // written, not look for the new bullet or put a second one in front.
        ToggleEditorBullets(*Main(), QStringLiteral("-"));
        // The blanks trimmed in the ANSI editor do not come back: taking the bullet off leaves
        // "one" there, and " one " in the Unicode editor.
        EXPECT_EQ(memo.Paragraph(0), ansi ? QStringLiteral("one") : QStringLiteral(" one "));
        EXPECT_EQ(memo.Paragraph(1), QStringLiteral("two"));
        EXPECT_EQ(memo.Paragraph(2), QStringLiteral("three"));
        EXPECT_FALSE(Main()->BulletActive);
    }
}

// With no selection, an empty line can still be given a bullet to type behind. The second call
// must recognise the prefix and remove it, leaving the line empty and the caret back at column 0.
TEST_F(SmallCommandsTest, ABlankCaretLineGetsThePrefixOnce)
{
    Document(pkUnicode, QStringLiteral("a\n\nb"));
    TCustomPlusMemo& memo = Main()->Memo();
    memo.SetCaretPar(1);
    ToggleEditorBullets(*Main(), QStringLiteral("o"));
    EXPECT_EQ(memo.Paragraph(1), QStringLiteral("\to "));
    EXPECT_EQ(memo.CaretCol(), 3);
    ToggleEditorBullets(*Main(), QStringLiteral("o"));
    EXPECT_EQ(memo.Paragraph(1), QString());
    EXPECT_EQ(memo.CaretCol(), 0);
    EXPECT_EQ(Text(), QStringLiteral("a\n\nb").replace(u'\n', Main()->GetLineBreakText()));
}

// ---------------------------------------------------------------------------
// Progress and status lock

TEST(CircularProgress, IsMadeHiddenOnTheFirstCallAndHandedOutAfterwards)
{
    // Progress() only reports the widget and gives null until CircularProgress() has made it. The
    // bar is its parent, so Qt deletes it together with the bar, and later calls, ShowProgress
    // included, use the same widget.
    TOvStatusBar bar;
    EXPECT_FALSE(bar.Progress());
    TCircularProgress* progress = bar.CircularProgress();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isHidden());
    EXPECT_EQ(progress->parentWidget(), &bar);
    EXPECT_EQ(bar.CircularProgress(), progress);
    bar.ShowProgress(10);
    EXPECT_EQ(bar.Progress(), progress);
}

// Showing the progress sets the status lock, and a show request without a text hides it and lifts
// the lock. While it is set, a deferred command is dropped, not kept for later.
TEST_F(SmallCommandsTest, TheProgressShowsWhereAskedAndHoldsBackTheDelayedCommands)
{
    TOvStatusBar bar;
    bar.resize(1000, 22);
    // The fake main window keeps only a pointer to this local bar, so it is set back to null at
    // the end, before the fixture is torn down.
    Fakes.MainWindow.StatusOf = &bar;
    Spy(evGotoLine);

    Run(evShowProgress, {.S = QStringLiteral("Loading...")});
    ASSERT_TRUE(bar.Progress());
    EXPECT_FALSE(bar.Progress()->isHidden());
    TStatusPanelWidths widths{};
    for (int i = 0; i < StatusPanelCount; ++i)
        widths[size_t(i)] = bar.PanelWidth(i);
    // No position was given, so it is computed: edge 5, where panel 6 begins, plus half of that
    // panel's width, less 40. The widths are read back from the bar, so the check does not depend
    // on their actual values.
    EXPECT_EQ(bar.Progress()->x(), ComputeStatusPanelEdges(widths)[5] + bar.PanelWidth(6) / 2 - 40);
    EXPECT_TRUE(D->State().StatusLock);
    EXPECT_EQ(bar.PanelText(6), QStringLiteral("Loading..."));

    // Running all the timers shows that no delayed call was left waiting, and the stored line
    // differing from 5 shows that the request was refused at once.
    D->HandleEvent(nullptr, evGotoLineDeferred, {.J1 = 5});
    Fakes.Timers.RunAll();
    EXPECT_TRUE(Calls().empty()) << "nothing fires under the lock";
    EXPECT_NE(D->StoredLineColor(), 5) << "nothing is stored under the lock";

    Run(evShowProgress, {.S = QStringLiteral("Saving..."), .J1 = 200});
    // A position passed in J1 is used as it is, in place of the computed one.
    EXPECT_EQ(bar.Progress()->x(), 200);

    Run(evShowProgress);
    EXPECT_TRUE(bar.Progress()->isHidden());
    EXPECT_FALSE(D->State().StatusLock);
    D->HandleEvent(nullptr, evGotoLineDeferred, {.J1 = 1});
    Fakes.Timers.Advance(50);
    D->HandleEvent(nullptr, evGotoLineDeferred, {.J1 = 2});
    Fakes.Timers.RunAll();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].J1, 2);
    Fakes.MainWindow.StatusOf = nullptr;
}

// Wraps the handler of evShowProgress to record each request, then runs a load that works and one
// that fails. Both have to end with the progress hidden and the lock gone, or the delayed commands
// would stay blocked.
TEST_F(SmallCommandsTest, ALoadShowsTheProgressAndHidesItAlsoWhenItFails)
{
    TOvStatusBar bar;
    Fakes.MainWindow.StatusOf = &bar;
    QStringList progress;
    // The handler is copied before it is replaced, so the wrapper can call the original one and
    // does not end up calling itself.
    const TMainHandler show = *D->Commands().FindMain(evShowProgress);
    D->Commands().ReplaceMain(evShowProgress, [&](TOvEventHandler& d, QObject* s, TEventId id, TMainArgs& a) {
        progress << (a.S.isEmpty() ? QStringLiteral("<hide>") : a.S);
        return show(d, s, id, a);
    });
    const QString good = WriteFile(QStringLiteral("good.txt"), "text");
    QStringList missing{Folders().Path(QStringLiteral("missing.txt"))};
    const struct
    {
        const char* Name;
        std::function<int()> Load;
        int Result;
    } rows[] = {
        {"a file", [&] { return Open(good); }, 0},
        {"a list whose file is missing", [&] { return Run(evOpenFiles, {.I4 = &missing}); }, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        progress.clear();
        EXPECT_EQ(row.Load(), row.Result);
        // Texts set in between are allowed; what counts is that the first request shows
        // "Loading..." and the last one hides the progress.
        ASSERT_GE(progress.size(), 2);
        EXPECT_EQ(progress.first(), QStringLiteral("Loading..."));
        EXPECT_EQ(progress.last(), QStringLiteral("<hide>"));
        EXPECT_FALSE(D->State().StatusLock);
        EXPECT_TRUE(bar.Progress() && bar.Progress()->isHidden());
    }
    Fakes.MainWindow.StatusOf = nullptr;
}

// ---------------------------------------------------------------------------
// Export

TEST_F(SmallCommandsTest, TheExportDialogProposesTheNameAndKindAndAsksBeforeOverwriting)
{
    Document(pkUnicode, QStringLiteral("<a> & b"));
    // The name as the tab shows it, with the modified mark behind it. The proposal must drop the
    // mark and exchange the extension, so "notes.txt *" gives "notes.html".
    Main()->DisplayName = QStringLiteral("notes.txt *");
    Main()->ModifiedMarkShown = true;

    QStringList names;
    Dialogs.QueueFileCancel();
    // J1 selects the format: 101 proposes HTML with filter 13, and 102 below proposes RTF with
    // filter 12. A cancelled dialog gives 2.
    EXPECT_EQ(Run(evSaveExport, {.I4 = &names, .J1 = 101}), 2);
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].File.FileName, QStringLiteral("notes.html"));
    EXPECT_EQ(Dialogs.Shown()[0].File.FilterIndex, 13);

    Dialogs.Clear();
    Dialogs.QueueFileCancel();
    Run(evSaveExport, {.I4 = &names, .J1 = 102});
    EXPECT_EQ(Dialogs.Shown()[0].File.FileName, QStringLiteral("notes.rtf"));
    EXPECT_EQ(Dialogs.Shown()[0].File.FilterIndex, 12);

    // An existing file answered No: nothing written, nothing listed.
    const QString existing = WriteFile(QStringLiteral("out.html"), "keep");
    Dialogs.Clear();
    // The answers are queued before the command runs, because the dialogs take them at the moment
    // they are opened: first the file dialog, then the overwrite question.
    Dialogs.QueueFileAnswer({existing}, 13);
    Dialogs.QueueMessageAnswer(mrNo);
    // Declining to overwrite counts as done for evExportHTML, which returns 0. evSaveExport, which
    // hands a file name back to its caller, returns 2 for the same answer and leaves the list
    // empty.
    EXPECT_EQ(Run(evExportHTML), 0);
    EXPECT_EQ(ReadFile(existing), QByteArray("keep"));
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_EQ(Dialogs.Shown()[1].Message.Caption, QStringLiteral("File Overwrite Warning!"));
    EXPECT_EQ(MessageDlgDefaultButton(Dialogs.Shown()[1].Message), mbNo) << "Enter keeps the file";
    Dialogs.Clear();
    Dialogs.QueueFileAnswer({existing}, 13);
    Dialogs.QueueMessageAnswer(mrNo);
    EXPECT_EQ(Run(evSaveExport, {.I4 = &names, .J1 = 101}), 2);
    EXPECT_TRUE(names.isEmpty());

    // A name without extension gets the file type's; the page is written.
    const QString target = Folders().Path(QStringLiteral("exported"));
    Dialogs.Clear();
    Dialogs.QueueFileAnswer({target}, 13);
    EXPECT_EQ(Run(evExportHTML), 0);
    const QByteArray page = ReadFile(target + QLatin1Char('.') + ExtensionOfFilterIndex(13));
    // The document's text is "<a> & b". Finding it escaped shows that it is written as text and
    // not taken over as markup.
    EXPECT_TRUE(page.contains("&lt;a&gt; &amp; b")) << page.toStdString();

    // A folder that is not there: the user is told, and 2.
    Dialogs.Clear();
    Dialogs.QueueFileAnswer({Folders().Path(QStringLiteral("no/such/folder/x.rtf"))}, 12);
    EXPECT_EQ(Run(evExportRTF), 2);
    // The second dialog is the error message. A failed write has to be told to the user as well as
    // returned as 2.
    ASSERT_EQ(Dialogs.Shown().size(), 2u);
    EXPECT_TRUE(Dialogs.Shown()[1].Message.Message.contains(QStringLiteral("could not be written")));
}

// The export writes the text's own colours: the mark on the caret's line is
// the view's, and goes out with neither format.
TEST_F(SmallCommandsTest, TheExportLeavesTheCaretLinesMarkOut)
{
    Document(pkUnicode, QStringLiteral("one\r\ntwo"));
    TBrnCustomMemo& editor = *Main();
    // A precondition: with no colour set for the caret's line there would be no mark, and the
    // checks for a missing background would prove nothing.
    ASSERT_FALSE(PlusIsNoColor(editor.GetCurrentLineColor()));
    // "one" and its two-character break take offsets 0 to 4, so offset 5 is the start of "two" in
    // paragraph 1, which then gets the mark.
    editor.Memo().SetSelStart(5);
    editor.MarkCaretParagraph();
    ASSERT_EQ(editor.Memo().ParBackground(1), editor.GetCurrentLineColor());
    for (const auto& [id, filter, name] : {std::tuple{evExportHTML, 13, "page.html"}, std::tuple{evExportRTF, 12, "page.rtf"}}) {
        SCOPED_TRACE(name);
        const QString target = Folders().Path(QString::fromLatin1(name));
        Dialogs.Clear();
        Dialogs.QueueFileAnswer({target}, filter);
        EXPECT_EQ(Run(id), 0);
        const QByteArray page = ReadFile(target);
        // Makes sure the text was exported at all; an empty page would pass the two checks below
        // it.
        ASSERT_TRUE(page.contains("two")) << page.toStdString();
        EXPECT_FALSE(page.contains("<span style=\"background-color")) << page.toStdString();
        EXPECT_FALSE(page.contains("\\highlight")) << page.toStdString();
    }
    EXPECT_EQ(editor.Memo().ParBackground(1), editor.GetCurrentLineColor()); // the view keeps its mark
}

// ---------------------------------------------------------------------------
// Browser view and help

TEST(BrowserTargetTest, NeverReplacesAFileThatIsNotOurs)
{
    TTempFolders folders;
    const QString folder = folders.Path(QStringLiteral("docs"));
    QDir().mkpath(folder);
    const QString page = folder + QStringLiteral("/page.html");
    const QString data = folders.DataDir();
    const QString stamp = QStringLiteral("120000010120");
    // A file that already stands where the third row would write. With the stamp fixed, the name
    // is known beforehand and the clash is certain.
    const QString clash = folder + QStringLiteral("/") + stamp + QStringLiteral(".xml");
    QFile file(clash);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const struct
    {
        const char* Name;
        QString FileName;
        // An unmodified file is opened directly, with nothing to write. A modified one is written
        // under a stamped name instead, so the user's own file is not saved behind their back.
        bool Modified;
        QString DocClass;
        // The files this session has written itself. A name in use gets "_1" behind the stamp,
        // unless the file is in this list; then it is simply written again.
        QStringList Temp;
        TBrowserTarget Expected;
    } rows[] = {
        {"saved", page, false, QStringLiteral("HTML"), {}, {page, false}},
        {"unnamed", QString(), true, QStringLiteral("HTML"), {},
         {QDir(data).filePath(QStringLiteral("Temp/")) + stamp + QStringLiteral(".html"), true}},
        {"modified xml clashes", folder + QStringLiteral("/a.xml"), true, QStringLiteral("xml"), {},
         {folder + QStringLiteral("/") + stamp + QStringLiteral("_1.xml"), true}},
        {"our own file again", folder + QStringLiteral("/a.xml"), true, QStringLiteral("XML"), {clash}, {clash, true}},
    };
    for (const auto& row : rows) {
        const TBrowserTarget target = BrowserTarget(row.FileName, row.Modified, row.DocClass, data, stamp, row.Temp);
        EXPECT_EQ(target.Path, row.Expected.Path) << row.Name;
        EXPECT_EQ(target.Write, row.Expected.Write) << row.Name;
    }
}

// A document without a file cannot be opened by path, so its text is written to the Temp folder,
// the file is listed among the temporary files and its path goes to the shell.
TEST_F(SmallCommandsTest, TheBrowserViewOfAnUnnamedDocumentIsATemporaryFile)
{
    Document(pkUnicode, QStringLiteral("<p>hi</p>"));
    EXPECT_EQ(Run(evOpenInBrowser), 0);
    ASSERT_EQ(D->GetTempFileList().size(), 1);
    const QString written = D->GetTempFileList().first();
    EXPECT_TRUE(written.startsWith(D->DataFolder() + QStringLiteral("Temp/")));
    EXPECT_TRUE(written.endsWith(QStringLiteral(".html")));
    EXPECT_EQ(ReadFile(written), QByteArray("<p>hi</p>"));
    ASSERT_EQ(Fakes.Shell.Calls().size(), 1u);
    EXPECT_EQ(Fakes.Shell.Calls()[0].Target, written);
}

// A web address has to be http or https. Anything else must be an existing local page, given as a
// plain path or a file URL; an invalid URL comes back when the setting does not qualify.
TEST(QuickHelpUrlTest, OpensOnlyWebAddressesAndLocalPages)
{
    TTempFolders folders;
    const QString data = folders.DataDir();
    const QString page = folders.Path(QStringLiteral("help.htm"));
    const QString text = folders.Path(QStringLiteral("help.txt"));
    // Both files exist, so help.txt is refused for its extension and not because it is missing.
    for (const QString& path : {page, text}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct
    {
        QString Setting;
        QString Expected; // empty: nothing is opened
    } rows[] = {
        {QStringLiteral("https://example.org/help"), QStringLiteral("https://example.org/help")},
        {QStringLiteral("HTTP://example.org"), QStringLiteral("http://example.org")},
        {QStringLiteral("javascript:alert(1)"), QString()},
        {QStringLiteral("ftp://example.org/help.html"), QString()},
        {QStringLiteral("/bin/sh"), QString()},
        {text, QString()},
        {page, QUrl::fromLocalFile(page).toString()},
        {QUrl::fromLocalFile(page).toString(), QUrl::fromLocalFile(page).toString()},
        {folders.Path(QStringLiteral("missing.html")), QString()},
        {QString(), QString()}, // the data folder has no help pages
    };
    for (const auto& row : rows) {
        const QUrl url = QuickHelpUrl(row.Setting, data);
        EXPECT_EQ(url.isValid() ? url.toString() : QString(), row.Expected) << row.Setting.toStdString();
    }
    // The help pages are made only after the loop, because its last row relies on their absence.
    // From here on, a setting left blank leads to the index page in the data folder.
    QDir().mkpath(data + QStringLiteral("HelpFiles"));
    QFile index(data + QStringLiteral("HelpFiles/index.html"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.close();
    EXPECT_EQ(QuickHelpUrl(QString(), data), QUrl::fromLocalFile(QFileInfo(index).absoluteFilePath()));
}

// ---------------------------------------------------------------------------
// Tabs, wrapping, file path, resources

TEST_F(SmallCommandsTest, TabNamesFollowTheirPagesAfterATabDrag)
{
    const QString a = WriteFile(QStringLiteral("a.txt"), "a");
    const QString b = WriteFile(QStringLiteral("a-rather-long-file-name.txt"), "b");
    Open(a);
    Open(b);
    NewDocument(pkUnicode); // unnamed: its tab stays as it is
    ASSERT_EQ(Bar.count(), 3);
    const QString unnamed = Bar.tabText(2);
    // Moves the first tab behind the second, so that a tab's index no longer tells which page it
    // belongs to.
    Bar.moveTab(0, 1);
    GeneralPrefs->ShortenTabNames = true;
    GeneralPrefs->ShowFullTabPath = false;
    GeneralPrefs->LeftPathIndent = 3;
    GeneralPrefs->RightPathIndent = 5;
    // The page list in yet another order than the tabs.
    QList<int> tags = PageTags();
    std::reverse(tags.begin(), tags.end());
    Pages.OrderByTags(tags);
    // The test means something only if the two orders differ; with equal ones, a lookup by index
    // would pass as well.
    ASSERT_NE(PageTags(), BarTags());
    Run(evUpdateTabNames);
    // Works out the caption a tab should carry by looking up its page through the tag, among the
    // Unicode editors first and then the ANSI ones. Names above 15 characters are shortened with 3
    // and 5, the same values as the indents set above.
    const auto caption = [this](int tab) {
        const int tag = Bar.TabTag(tab);
        TBrnCustomMemo* editor = Pages.GetMemoViaTag(tag);
        if (!editor)
            editor = Pages.GetAnsiMemoViaTag(tag);
        const QString full = MakeTabCaption(editor ? editor->DisplayName : QString(), true, false, false);
        return full.size() > 15 ? ShortenPath(full, 3, 5) : full;
    };
    for (int tab = 0; tab < 2; ++tab)
        EXPECT_EQ(Bar.tabText(tab), caption(tab)) << tab;
    // If the tags led to no editor, both captions would be made from an empty name and the
    // comparisons above could still agree. Two different captions rule that out.
    EXPECT_NE(caption(0), caption(1));
    // The long name has 27 characters, so a tab text below 27 shows that it was cut.
    EXPECT_TRUE(Bar.tabText(0).size() < 27 && Bar.tabText(1).size() < 27) << "a long name is shortened";
    EXPECT_EQ(Bar.tabText(2), unnamed);
}

// Covers a main editor, the second half of a split page and an ANSI editor on another page, so the
// toggle has to reach editors that are not active.
TEST_F(SmallCommandsTest, WrapAtTheRightMarginTwiceRestoresEveryEditor)
{
    Document(pkUnicode, QStringLiteral("one"));
    auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
    ASSERT_TRUE(page);
    page->ToggleSplit(2);
    ASSERT_TRUE(page->SplitEditor());
    Document(pkAnsi, QStringLiteral("two"));
    std::vector<TBrnCustomMemo*> editors{Pages.GetMemoAt(0), page->SplitEditor(), Pages.GetAnsiMemoAt(1)};
    std::vector<int> before;
    for (TBrnCustomMemo* editor : editors)
        before.push_back(editor->Memo().ColumnWrap());
    Run(evToggleWrapAtRightMargin);
    // The preference is read after the command has switched it, so the check holds whichever way
    // it stood at the start: the margin column when wrapping is on, 0 when it is off.
    for (TBrnCustomMemo* editor : editors)
        EXPECT_EQ(editor->Memo().ColumnWrap(), EditorPrefs().RightMarginWrap ? EditorPrefs().RightMarginLine : 0);
    Run(evToggleWrapAtRightMargin);
    // Compared with the values noted before the first toggle, so the second one has to give back
    // whatever each editor had.
    for (size_t i = 0; i < editors.size(); ++i)
        EXPECT_EQ(editors[i]->Memo().ColumnWrap(), before[i]) << i;
}

// The path comes from the tab's hint, which may end in a line break. The copied text has to be the
// bare path in both cases.
TEST_F(SmallCommandsTest, TheFilePathIsCopiedFromTheTabWithoutALineBreak)
{
    const QString path = WriteFile(QStringLiteral("copy me.txt"), "x");
    Open(path);
    for (const QString& hint : {path, QString(path + QStringLiteral("\r\n"))}) {
        Tabs.SetTabHint(Tabs.GetTabIndex_via_Tag(Main()->Tag), hint);
        // Cleared in each round, so the second cannot pass on the path left there by the first.
        QGuiApplication::clipboard()->clear();
        Run(evCopyFilePath);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
    }
}

// The path of the library is stored only once the file has been registered. A failed attempt
// leaves it empty, and so the next call tries again.
TEST_F(SmallCommandsTest, TheResourceFileIsRegisteredOnceAndRetriedWhileMissing)
{
    const QString target = QCoreApplication::applicationDirPath() + QStringLiteral("/BrnResources.rcc");
    // Removes a copy that an earlier run may have left, since the first call has to find no file.
    QFile::remove(target);
    Run(evLoadResourceLibrary);
    EXPECT_TRUE(D->State().ResourceLibrary.isEmpty());

    ASSERT_TRUE(QFile::copy(QStringLiteral(OV_TEST_RCC), target));
    // Runs when the test ends, also when an assertion leaves it early. The library is unregistered
    // before its file is deleted, so Qt does not keep resources of a file that is gone.
    const TFinally removeCopy([&] {
        UnloadResourceLibrary(*D);
        QFile::remove(target);
    });
    Run(evLoadResourceLibrary);
    EXPECT_EQ(D->State().ResourceLibrary, target);
    EXPECT_TRUE(QFile::exists(QStringLiteral(":/orvanta-test/marker.txt")));
    // The second load must not register the file again. If it did, the single unload that follows
    // would undo only one registration, and the marker would still be found.
    Run(evLoadResourceLibrary);
    UnloadResourceLibrary(*D);
    EXPECT_FALSE(QFile::exists(QStringLiteral(":/orvanta-test/marker.txt"))) << "registered more than once";
}

// The build leaves the resource library the command looks for beside the
// program, with the pictures it is known by.
TEST(ResourceLibrary, TheBuildMakesItBesideTheProgram)
{
    const QString library = QStringLiteral(OV_PROGRAM_BIN_DIR "/BrnResources.rcc");
    ASSERT_TRUE(QFileInfo::exists(library));
    ASSERT_TRUE(QResource::registerResource(library));
    // An image that is missing and one that cannot be decoded both come back null, so each name is
    // checked for a usable picture and not just for an entry.
    for (const char* name : {"FS_BOLD", "FS_ITALIC", "FS_UNDERLINE", "ALT"})
        EXPECT_FALSE(QImage(QStringLiteral(":/BrnResources/") + QLatin1String(name)).isNull()) << name;
    // Registered resources belong to the whole process, so they are taken out again before other
    // tests run.
    QResource::unregisterResource(library);
}

// The sender serves as the dialog's owner and I4 carries the list. If either is absent, the
// command returns 2 before any dialog opens.
TEST_F(SmallCommandsTest, TheSearchFolderIsChosenOnlyWithAnOwnerAndAList)
{
    QWidget owner;
    // The first entry goes in as the start folder and comes back as the chosen one; the second is
    // the dialog's title. After a cancel the first entry keeps its old value.
    QStringList list{QStringLiteral("/start"), QStringLiteral("Search in"), QString()};
    EXPECT_EQ(Run(evBrowseSearchFolder, {}, &owner), 2) << "no list";
    EXPECT_EQ(Run(evBrowseSearchFolder, {.I4 = &list}), 2) << "no owner";
    EXPECT_TRUE(Dialogs.Shown().empty());

    Dialogs.QueueFolderCancel();
    EXPECT_EQ(Run(evBrowseSearchFolder, {.I4 = &list}, &owner), 2);
    EXPECT_EQ(list.at(0), QStringLiteral("/start"));
    ASSERT_EQ(Dialogs.Shown().size(), 1u);
    EXPECT_EQ(Dialogs.Shown()[0].Folder.Title, QStringLiteral("Search in"));

    Dialogs.QueueFolderAnswer(Folders().Root());
    EXPECT_EQ(Run(evBrowseSearchFolder, {.I4 = &list}, &owner), 0);
    EXPECT_EQ(list.at(0), Folders().Root());
}

// Follows the bullets through the whole round: the menu is filled from the stored ones, a choice
// sets the index used for writing, and changed captions are stored again.
TEST_F(SmallCommandsTest, TheBulletDropDownOffersTheStoredBulletsAndTheChosenOneIsWritten)
{
    QMainWindow window;
    TBarManager bars(&window);
    QMenu* menu = bars.AddPopup(QStringLiteral("dxBulletDropDown"));
    bars.AddItem({.Name = "CustomizePopupItem", .Caption = "Customize"});
    Fakes.MainWindow.BarsOf = &bars;
    D->State().BulletIndex = 1;

    // Turns the menu into plain strings for comparison, with "|" for a separator and "+" behind
    // the checked entry.
    const auto captions = [menu] {
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("|") : action->text() + (action->isChecked() ? "+" : ""));
        return texts;
    };
    // Filled twice on purpose: the second call has to replace the entries and not add another set
    // behind the first.
    Run(evFillBulletMenu);
    Run(evFillBulletMenu);
    EXPECT_EQ(captions(), (QStringList{"*", "-+", "o", "|", "Customize"}));

    Document(pkUnicode, QStringLiteral("item"));
    Run(evToggleBullets);
    // Index 1 is the second of the bullets *, - and o, so the line gets the "-".
    EXPECT_EQ(Main()->Memo().Paragraph(0), QStringLiteral("\t- item"));

    // Choosing the third entry changes the index and moves the check mark in the open menu,
    // without another fill.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(D->State().BulletIndex, 2);
    EXPECT_EQ(captions(), (QStringList{"*", "-", "o+", "|", "Customize"}));

    // The caption of the menu entry is what gets saved, so a new text there ends up in the stored
    // list. It is read back through a separate TRegistryUse, which shows that it was written to
    // the settings and not just kept in the menu.
    menu->actions().at(0)->setText(QStringLiteral("»"));
    Run(evSaveBullets);
    QStringList stored;
    TRegistryUse()->LoadBullets(stored);
    EXPECT_EQ(stored, (QStringList{"»", "-", "o"}));
    // The bar manager is local to this test, so the fake window must let go of it before it is
    // destroyed.
    Fakes.MainWindow.BarsOf = nullptr;
}
