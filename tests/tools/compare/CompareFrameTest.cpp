// The compare frame over fake editors: the aligned rewrite with its marks and
// notes, the overview, a failing editor, and an empty side.

#include "tools/compare/CompareFrameU.h"
#include "tools/compare/HashUnit.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// An editor as the frame sees it, recording what happens to it.
class TFakeCompareEditor : public ICompareEditor
{
public:
    TFakeCompareEditor(bool split, QStringList lines) : Split(split), Lines(std::move(lines)) {}

    int Kind() const override { return EditorKind; }
    bool IsSplit() const override { return Split; }
    int LineCount() const override { return int(Lines.size()); }
    void StoreBackup() override { Backup = Lines; }
    void BeginUpdate() override { ++Locks; }
    void EndUpdate() override { --Locks; }
    void ClearLines() override
    {
        Lines.clear();
        Marks.clear();
    }
    void AppendLine(const QString& text, TLineObj mark) override
    {
        if (++Appends == ThrowOnAppend)
            throw std::runtime_error("append failed");
        Lines.append(text);
        Marks.push_back(mark);
    }
    std::vector<TLineObj>& LineMarks() override { return Marks; }

    int EditorKind = 1;
    bool Split = false;
    QStringList Lines;
    QStringList Backup;
    std::vector<TLineObj> Marks;
    int Locks = 0;
    int Appends = 0;
    int ThrowOnAppend = 0;
};

// An editor that keeps its rows aside until its lock goes, as the program's
// do: they may be written before anything else of the compare happens to it.
// Each row takes a while when asked to.
class TFakePreparingEditor : public TFakeCompareEditor
{
public:
    using TFakeCompareEditor::TFakeCompareEditor;

    bool PreparesRows() const override { return true; }
    void PrepareRows(TRowRoom&&, qsizetype rows) override
    {
        Prepared = true;
        PreparedRows = rows;
    }
    bool RowsPrepared() const override { return Prepared; }
    void AppendLine(const QString& text, TLineObj mark) override
    {
        if (Locks > 0)
            ++AppendedUnderLock;
        if (AppendDelay.count() > 0)
            std::this_thread::sleep_for(AppendDelay);
        if (!Prepared) {
            TFakeCompareEditor::AppendLine(text, mark);
            return;
        }
        AsideLines.append(text);
        AsideMarks.push_back(mark);
        ++Appended;
    }
    int LineCount() const override { return int(Prepared ? AsideLines.size() : Lines.size()); }
    std::vector<TLineObj>& LineMarks() override { return Prepared ? AsideMarks : Marks; }
    void EndUpdate() override
    {
        TFakeCompareEditor::EndUpdate();
        if (Prepared && Locks == 0) {
            Lines = std::exchange(AsideLines, {});
            Marks = std::exchange(AsideMarks, {});
            Prepared = false;
        }
    }

    bool Prepared = false;
    qsizetype PreparedRows = 0;
    QStringList AsideLines;
    std::vector<TLineObj> AsideMarks;
    std::atomic<int> Appended = 0;
    int AppendedUnderLock = 0;
    std::chrono::microseconds AppendDelay{0};
};

// A text of the lines, in blocks of a few paragraphs: the parts a
// comparison takes cross the blocks' ends.
TParagraphBuffer TextOf(const QStringList& lines)
{
    TParagraphBuffer text(TBlockLimits{.TargetUnits = 64, .TargetPars = 8, .MaxUnits = 128, .MaxPars = 16,
                                       .MinUnits = 8, .MinPars = 2});
    const std::vector<QStringView> pieces(lines.begin(), lines.end());
    text.Replace({0, 0}, {0, 0}, pieces, false);
    return text;
}

std::vector<std::pair<int, TColor>> OverviewOf(const TCompareFrame& frame)
{
    std::vector<std::pair<int, TColor>> marks;
    for (const TCompareFrame::TOverviewMark& mark : frame.OverviewMarks())
        marks.emplace_back(mark.Y, mark.Color);
    return marks;
}

// Lines of a file and of an edited copy: lines changed, added and removed.
void EditedPair(int count, QStringList& left, QStringList& right)
{
    for (int i = 0; i < count; ++i) {
        const QString line = QStringLiteral("line %1 of the text").arg(i);
        left << line;
        if (i % 17 == 5)
            continue;
        right << (i % 10 == 3 ? line + QStringLiteral(" /*c*/") : line);
        if (i % 23 == 7)
            right << QStringLiteral("added %1").arg(i);
    }
}

struct TRow
{
    QString Text;
    TColor Color;
    int Number;
    QString Notes;

    friend bool operator==(const TRow&, const TRow&) = default;
    friend void PrintTo(const TRow& row, std::ostream* out)
    {
        *out << '"' << row.Text.toStdString() << "\" " << std::hex << row.Color << std::dec << " #" << row.Number
             << " \"" << row.Notes.toStdString() << '"';
    }
};

std::vector<TRow> Rows(const TFakeCompareEditor& editor)
{
    std::vector<TRow> rows;
    for (qsizetype i = 0; i < editor.Lines.size(); ++i) {
        const TLineObj& mark = editor.Marks.at(std::size_t(i));
        rows.push_back({editor.Lines[i], TColor(mark.MarkColor), mark.LineNumber, mark.Notes.Text()});
    }
    return rows;
}

constexpr TColor W = clWindow;
constexpr TColor Grey = CompareAddColor;
constexpr TColor Pink = CompareModifyColor;
constexpr TColor Blue = CompareDeleteColor;

} // namespace

TEST(CompareFrame, ShowDifferencesTable)
{
    struct Case
    {
        const char* name;
        QStringList left;
        QStringList right;
        std::vector<TRow> main;
        std::vector<TRow> split;
    };
    const QString u1 = QStringLiteral("x\u0416");
    const QString u2 = QStringLiteral("x\u0417");
    const QString crcLeft = QStringLiteral("left line 726977 payload ca1f6f5b");
    const QString crcRight = QStringLiteral("right line 91 payload 29cf6e70");
    const QString crcZero = QStringLiteral("zero crc line 78 [#Y`");
    ASSERT_EQ(LineCRC32(crcLeft, false, false), LineCRC32(crcRight, false, false));
    ASSERT_EQ(LineCRC32(crcZero, false, false), 0u);
    const Case cases[] = {
        {"equal", {"a", "b"}, {"a", "b"}, {{"a", W, 1, ""}, {"b", W, 2, ""}}, {{"a", W, 1, ""}, {"b", W, 2, ""}}},
        {"inserted on the right",
         {"a", "b"},
         {"a", "X", "b"},
         {{"a", W, 1, ""}, {"", Grey, 0, " <> X, "}, {"b", W, 2, ""}},
         {{"a", W, 1, ""}, {"X", Blue, 2, "X <> , "}, {"b", W, 3, ""}}},
        {"deleted on the right",
         {"a", "X", "b"},
         {"a", "b"},
         {{"a", W, 1, ""}, {"X", Blue, 2, "X <> , "}, {"b", W, 3, ""}},
         {{"a", W, 1, ""}, {"", Grey, 0, " <> X, "}, {"b", W, 2, ""}}},
        {"case only",
         {"a", "Word", "b"},
         {"a", "WORD", "b"},
         {{"a", W, 1, ""}, {"Word", Pink, 2, ""}, {"b", W, 3, ""}},
         {{"a", W, 1, ""}, {"WORD", Pink, 2, ""}, {"b", W, 3, ""}}},
        // Characters no 8-bit code page holds: still a difference, both
        // texts intact.
        {"outside the code page",
         {u1},
         {u2},
         {{u1, Pink, 1, u1 + " <> " + u2 + ", "}},
         {{u2, Pink, 1, u2 + " <> " + u1 + ", "}}},
        // Different lines that share their CRC-32: still a difference. An
        // empty line hashes to 0, as does the second line here.
        {"one CRC-32",
         {"first", crcLeft, "last"},
         {"first", crcRight, "last"},
         {{"first", W, 1, ""}, {crcLeft, Pink, 2, crcLeft + " <> " + crcRight + ", "}, {"last", W, 3, ""}},
         {{"first", W, 1, ""}, {crcRight, Pink, 2, crcRight + " <> " + crcLeft + ", "}, {"last", W, 3, ""}}},
        {"CRC-32 0 and an empty line",
         {"a", crcZero, "b"},
         {"a", "", "b"},
         {{"a", W, 1, ""}, {crcZero, Pink, 2, crcZero + " <> , "}, {"b", W, 3, ""}},
         {{"a", W, 1, ""}, {"", Pink, 2, " <> " + crcZero + ", "}, {"b", W, 3, ""}}},
    };
    for (const Case& c : cases) {
        TCompareFrame frame;
        frame.OverviewHeight = 100;
        TFakeCompareEditor main(false, c.left);
        TFakeCompareEditor split(true, c.right);
        ASSERT_TRUE(frame.CompareLists(c.left, c.right)) << c.name;
        frame.ShowDifferences(main, split);
        EXPECT_EQ(Rows(main), c.main) << c.name;
        EXPECT_EQ(Rows(split), c.split) << c.name;
        EXPECT_EQ(main.Backup, c.left) << c.name;
        EXPECT_EQ(split.Backup, c.right) << c.name;
        EXPECT_EQ(main.Locks, 0) << c.name;
        EXPECT_EQ(split.Locks, 0) << c.name;
    }
}

// A second note on a row follows the first.
TEST(CompareFrame, NotesAddUp)
{
    TCompareFrame frame;
    TFakeCompareEditor main(false, {});
    TFakeCompareEditor split(true, {});
    for (TFakeCompareEditor* editor : {&main, &split}) {
        editor->AppendLine(QStringLiteral("row"), TLineObj{.MarkColor = std::uint32_t(CompareModifyColor)});
        frame.AddLineNote(*editor, QStringLiteral("a"), QStringLiteral("b"), CompareModifyColor);
        frame.AddLineNote(*editor, QStringLiteral("c"), QStringLiteral("D"), CompareModifyColor);
        frame.AddLineNote(*editor, QStringLiteral("same"), QStringLiteral("SAME"), CompareModifyColor);
    }
    EXPECT_EQ(main.Marks.back().Notes.Text(), QStringLiteral("a <> b, c <> D, "));
    EXPECT_EQ(split.Marks.back().Notes.Text(), QStringLiteral("b <> a, D <> c, "));
    EXPECT_EQ(main.Marks.back().KindColor, std::uint32_t(CompareModifyColor));
}

TEST(CompareFrame, OverviewMarksRoundHalvesToEven)
{
    TCompareFrame frame;
    frame.InitCompare();
    frame.OverviewHeight = 1004;
    TFakeCompareEditor main(false, {});
    TFakeCompareEditor split(true, {});
    for (int i = 0; i < 8; ++i) {
        const TColor color = (i == 1 || i == 3) ? CompareModifyColor : clWindow;
        main.Lines << QStringLiteral("line");
        main.Marks.push_back({.MarkColor = std::uint32_t(color), .LineNumber = i + 1});
        split.Lines << QStringLiteral("line");
    }
    frame.DrawOverview(main, split);
    ASSERT_EQ(frame.OverviewMarks().size(), 2u);
    EXPECT_EQ(frame.OverviewMarks()[0].Y, 126);
    EXPECT_EQ(frame.OverviewMarks()[1].Y, 376);
    EXPECT_EQ(frame.OverviewMarks()[0].Color, CompareOverviewRed);
    EXPECT_EQ(frame.OverviewPicture().height(), 1004);
    EXPECT_EQ(frame.OverviewPicture().pixelColor(3, 126), QColor(255, 0, 0));

    // A line beyond the marks counts as changed; an editor without lines
    // draws nothing.
    main.Lines << QStringLiteral("extra");
    frame.DrawOverview(main, split);
    EXPECT_EQ(frame.OverviewMarks().size(), 3u);
    TFakeCompareEditor empty(false, {});
    frame.DrawOverview(empty, split);
    EXPECT_EQ(frame.OverviewMarks().size(), 3u);
}

TEST(CompareFrame, AFailingEditorStillReleasesBothLocks)
{
    TCompareFrame frame;
    frame.OverviewHeight = 100;
    const QStringList left{"a", "b", "c", "d"};
    const QStringList right{"a", "x", "c", "d"};
    TFakeCompareEditor main(false, left);
    TFakeCompareEditor split(true, right);
    main.ThrowOnAppend = 3;
    ASSERT_TRUE(frame.CompareLists(left, right));
    EXPECT_THROW(frame.ShowDifferences(main, split), std::runtime_error);
    EXPECT_EQ(main.Locks, 0);
    EXPECT_EQ(split.Locks, 0);
    // The overview was drawn over the two rows made before the failure.
    EXPECT_EQ(frame.OverviewMarks().size(), 1u);
}

TEST(CompareFrame, AnEmptySideOrAnotherKindChangesNothing)
{
    TCompareFrame frame;
    EXPECT_FALSE(frame.CompareLists({}, {"a"}));
    EXPECT_FALSE(frame.CompareLists({"a"}, {}));

    ASSERT_TRUE(frame.CompareLists({"a"}, {"b"}));
    TFakeCompareEditor main(false, {"a"});
    TFakeCompareEditor split(true, {"b"});
    split.EditorKind = 2;
    frame.ShowDifferences(main, split);
    EXPECT_EQ(main.Lines, QStringList{"a"});
    EXPECT_TRUE(main.Marks.empty());
    EXPECT_EQ(main.Locks, 0);
}

TEST(CompareFrame, CancelFromThePumpAndTheBar)
{
    TCompareFrame frame;
    int cancelled = 0;
    frame.OnCancelled = [&] { ++cancelled; };
    int pumps = 0;
    frame.Pump = [&] {
        // A second compare asked for during the run is refused.
        if (++pumps == 2) {
            EXPECT_FALSE(frame.CompareLists({"a"}, {"b"}));
        }
        if (pumps == 3)
            frame.CancelCompare();
    };
    // The same lines in the opposite order: a long search.
    QStringList left;
    QStringList right;
    for (int i = 0; i < 300; ++i) {
        left << QString::number(i);
        right.prepend(QString::number(i));
    }
    EXPECT_FALSE(frame.CompareLists(left, right));
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(frame.Diff()->GetChangeCount(), 0);
    EXPECT_FALSE(frame.Comparing());

    // The bar: lines set and cleared, the overlay edit copies a side.
    frame.SetLeftLine(QStringLiteral("left text"), 4);
    frame.SetRightLine(QStringLiteral("right text"), 5);
    EXPECT_EQ(frame.LeftText(), QStringLiteral("left text"));
    EXPECT_EQ(frame.RightLineNumber(), 5);
    frame.PaintBoxDblClick(frame.RightPaintBox);
    EXPECT_EQ(frame.FEdit->text(), QStringLiteral("right text"));
    EXPECT_EQ(frame.FEdit->geometry(), frame.RightPaintBox->geometry());
    frame.FEdit->setText(QStringLiteral("edited"));
    frame.FEditExit();
    EXPECT_EQ(frame.RightText(), QStringLiteral("edited"));
    EXPECT_EQ(frame.LeftText(), QStringLiteral("left text"));
    frame.SetCompareBarVisible(true);
    EXPECT_TRUE(frame.LeftText().isEmpty());
    EXPECT_TRUE(frame.RightText().isEmpty());
    EXPECT_FALSE(frame.isHidden());

    frame.DoneCompare();
    EXPECT_FALSE(frame.Initialized());
}

// The lines of two texts are taken a part at a time, with a turn of the pump
// after each part, as they are hashed, numbered, set aside and turned into
// runs: the result is the one of the same lines compared as lists. A cancel
// at any turn stops the run there with nothing found.
TEST(CompareFrame, TextsAreComparedAPartAtATimeAndACancelAtAnyTurnStopsIt)
{
    QStringList left;
    QStringList right;
    EditedPair(200, left, right);
    TCompareFrame lists;
    ASSERT_TRUE(lists.CompareLists(left, right));

    TCompareFrame frame;
    frame.PartLines = 8;
    std::vector<TCompareFrame::TRunPhase> phases;
    frame.Pump = [&] { phases.push_back(frame.RunPhase()); };
    ASSERT_TRUE(frame.CompareTexts(TextOf(left), TextOf(right)));
    EXPECT_EQ(frame.LeftLines(), left);
    EXPECT_EQ(frame.RightLines(), right);
    EXPECT_EQ(frame.Diff()->Changes(), lists.Diff()->Changes());
    EXPECT_FALSE(frame.Comparing());
    EXPECT_EQ(frame.RunPhase(), TCompareFrame::rpIdle);
    // Every part of either side, as it is taken, hashed, numbered, looked up
    // on the other side and set aside, and as the runs are built.
    const auto turnsIn = [&phases](TCompareFrame::TRunPhase phase) {
        return std::count(phases.begin(), phases.end(), phase);
    };
    EXPECT_TRUE(std::is_sorted(phases.begin(), phases.end()));
    EXPECT_GE(turnsIn(TCompareFrame::rpTakingLines), 2 * 200 / 8);
    EXPECT_GE(turnsIn(TCompareFrame::rpNumbering), 2 * 2 * 200 / 8);
    EXPECT_GE(turnsIn(TCompareFrame::rpSearching), 3 * 2 * 180 / 8);

    const int turns = int(phases.size());
    int cancelled = 0;
    frame.OnCancelled = [&cancelled] { ++cancelled; };
    for (int cancelAt = 1; cancelAt <= turns; ++cancelAt) {
        SCOPED_TRACE(cancelAt);
        int turn = 0;
        frame.Pump = [&] {
            if (++turn == cancelAt)
                frame.CancelCompare();
        };
        EXPECT_FALSE(frame.CompareTexts(TextOf(left), TextOf(right)));
        EXPECT_EQ(turn, cancelAt);
        EXPECT_FALSE(frame.Comparing());
        EXPECT_EQ(frame.Diff()->GetChangeCount(), 0);
    }
    EXPECT_EQ(cancelled, turns);
}

// The rows of editors that keep them aside are written before anything else
// of the compare happens to them, on threads, while the pump turns; the lock
// then hands them over, and they are the rows written under it. A cancel
// while they are written stops the threads at their next part and leaves
// the editors as they were.
TEST(CompareFrame, RowsWrittenAsideAreTheRowsWrittenUnderTheLockAndACancelDropsThem)
{
    QStringList left;
    QStringList right;
    EditedPair(3000, left, right);
    TCompareFrame frame;
    frame.OverviewHeight = 100;
    TFakeCompareEditor main(false, left);
    TFakeCompareEditor split(true, right);
    ASSERT_TRUE(frame.CompareLists(left, right));
    frame.ShowDifferences(main, split);
    const std::vector<std::pair<int, TColor>> overview = OverviewOf(frame);
    ASSERT_FALSE(overview.empty());

    TFakePreparingEditor asideMain(false, left);
    TFakePreparingEditor asideSplit(true, right);
    ASSERT_TRUE(frame.CompareLists(left, right));
    int turns = 0;
    frame.Pump = [&turns] { ++turns; };
    ASSERT_TRUE(frame.PrepareRows(asideMain, asideSplit));
    EXPECT_GE(turns, 1);
    EXPECT_EQ(asideMain.PreparedRows, qsizetype(main.Lines.size()));
    EXPECT_EQ(asideMain.Lines, left);
    EXPECT_EQ(asideSplit.Lines, right);
    frame.ShowDifferences(asideMain, asideSplit);
    EXPECT_EQ(Rows(asideMain), Rows(main));
    EXPECT_EQ(Rows(asideSplit), Rows(split));
    EXPECT_EQ(asideMain.Backup, left);
    EXPECT_EQ(asideSplit.Backup, right);
    EXPECT_EQ(asideMain.AppendedUnderLock + asideSplit.AppendedUnderLock, 0);
    EXPECT_EQ(asideMain.Locks + asideSplit.Locks, 0);
    EXPECT_EQ(OverviewOf(frame), overview);

    TFakePreparingEditor slowMain(false, left);
    TFakePreparingEditor slowSplit(true, right);
    for (TFakePreparingEditor* editor : {&slowMain, &slowSplit})
        editor->AppendDelay = std::chrono::microseconds(200);
    frame.PartLines = 16;
    ASSERT_TRUE(frame.CompareLists(left, right));
    int turn = 0;
    frame.Pump = [&] {
        if (++turn == 2)
            frame.CancelCompare();
    };
    EXPECT_FALSE(frame.PrepareRows(slowMain, slowSplit));
    EXPECT_FALSE(frame.Comparing());
    for (TFakePreparingEditor* editor : {&slowMain, &slowSplit}) {
        EXPECT_LT(editor->Appended, 1000);
        EXPECT_EQ(editor->Locks, 0);
        EXPECT_TRUE(editor->Marks.empty());
    }
    EXPECT_EQ(slowMain.Lines, left);
    EXPECT_EQ(slowSplit.Lines, right);
}
