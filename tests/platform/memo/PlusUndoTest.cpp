#include "MemoTestSupport.h"

#include "platform/memo/PlusMemoCore.h"

#include <QRandomGenerator>

TEST(PlusUndo, UndoAndRedoRestoreTextAndSelectionAndCountOnwards)
{
    TPlusMemoCore memo;
    memo.SetText(u"hello world");
    memo.ClearUndo();
    memo.SetSelStart(6);
    memo.SetSelLength(5);
    memo.SetSelText(u"there\r\nfriend");
    EXPECT_EQ(memo.Text(), "hello there\r\nfriend");
    EXPECT_EQ(memo.SelStart(), 19);
    const qint64 afterEdit = memo.ChangeCount();
    memo.Undo();
    EXPECT_EQ(memo.Text(), "hello world");
    EXPECT_EQ(memo.SelStart(), 6);
    EXPECT_EQ(memo.SelLength(), 5);
    EXPECT_GT(memo.ChangeCount(), afterEdit); // undo is a change too
    memo.Redo();
    EXPECT_EQ(memo.Text(), "hello there\r\nfriend");
    EXPECT_EQ(memo.SelStart(), 19);
    EXPECT_FALSE(memo.CanRedo());
}

// Typing is grouped into steps: a run of typed text, of Backspace or of
// Delete is one step; a caret move or a typed line break ends it.
TEST(PlusUndo, TypingIsGroupedIntoSteps)
{
    TPlusMemoCore memo;
    for (QChar c : QStringLiteral("abc"))
        memo.TypeText(QString(c));
    memo.TypeText(u"\r\n");
    memo.TypeText(u"d");
    memo.TypeText(u"e");
    memo.SetSelStart(1);
    memo.TypeText(u"X");
    memo.SetSelStart(8);
    memo.DeleteBack();
    memo.DeleteBack();
    memo.SetSelStart(0);
    memo.DeleteForward();
    memo.DeleteForward();
    EXPECT_EQ(memo.Text(), "bc\r\n");
    const QStringList expected = {"aXbc\r\n", "aXbc\r\nde", "abc\r\nde", "abc\r\n", ""};
    for (const QString& text : expected) {
        memo.Undo();
        EXPECT_EQ(memo.Text(), text);
    }
    EXPECT_FALSE(memo.CanUndo());
    for (int i = 0; i < 5; ++i)
        memo.Redo();
    EXPECT_EQ(memo.Text(), "bc\r\n");
}

TEST(PlusUndo, AnUpdateBracketIsOneStep)
{
    TPlusMemoCore memo;
    memo.SetText(u"a\nb\nc");
    memo.ClearUndo();
    memo.BeginUpdate();
    memo.BeginUpdate(); // nested: still one step
    for (qsizetype p = 0; p < 3; ++p)
        memo.Document().Replace({p, 0}, {p, 0}, u"\t");
    memo.EndUpdate();
    memo.Document().DeleteParagraphs(1, 1);
    memo.EndUpdate();
    memo.EndUpdate(); // never below 0
    EXPECT_EQ(memo.UpdateCount(), 0);
    EXPECT_EQ(memo.Text(), "\ta\r\n\tc");
    memo.Undo();
    EXPECT_EQ(memo.Text(), "a\r\nb\r\nc");
    EXPECT_FALSE(memo.CanUndo());
}

TEST(PlusUndo, LimitsDropTheOldestWholeSteps)
{
    TPlusMemoCore memo;
    memo.SetUndoMaxLevel(3);
    for (int i = 0; i < 5; ++i) {
        memo.SetSelStart(memo.TextLength());
        memo.SetSelText(QString::number(i));
    }
    int undone = 0;
    while (memo.CanUndo()) {
        memo.Undo();
        ++undone;
    }
    EXPECT_EQ(undone, 3);
    EXPECT_EQ(memo.Text(), "01");

    // A step that alone outgrows the space is not kept, nor the rest of its group.
    TPlusMemoCore spaced;
    spaced.SetUndoMaxSpace(600);
    spaced.SetSelText(u"small");
    spaced.BeginUpdate();
    spaced.SetSelText(QString(400, u'x'));
    spaced.SetSelText(u"tail");
    spaced.EndUpdate();
    EXPECT_FALSE(spaced.CanUndo());
    EXPECT_LE(spaced.Document().UndoHistory().SpaceUsed(), 600);
    spaced.SetSelText(u"next");
    spaced.Undo();
    EXPECT_EQ(spaced.Text(), "small" + QString(400, u'x') + "tail");
}

// A limit of 0 records nothing, as while a file loads; a change made then
// empties the history, whose steps would no longer fit the text. Set and put
// back without a change, the limits keep it.
TEST(PlusUndo, ALimitOfZeroRecordsNothing)
{
    TPlusMemoCore memo;
    memo.SetSelText(u"kept");
    memo.SetUndoMaxSpace(0);
    memo.SetUndoMaxSpace(200000000);
    EXPECT_TRUE(memo.CanUndo());

    memo.SetUndoMaxLevel(0);
    memo.SetSelText(u" loaded");
    memo.SetUndoMaxLevel(10000);
    EXPECT_FALSE(memo.CanUndo());
    EXPECT_EQ(memo.Text(), "kept loaded");
}

// Random edits, then every step undone and redone, give the texts back, on
// blocks small enough to split and join on the way.
TEST(PlusUndo, RandomEditsUndoAndRedoExactly)
{
    QRandomGenerator random(99);
    TPlusDocument document(TinyBlocks());
    document.SetText(u"alpha\nbeta\n\ngamma");
    document.ClearUndo();
    QStringList texts{document.Text()};
    for (int step = 0; step < 400; ++step) {
        const qsizetype length = document.TextLength();
        TPlusPos from = document.PositionOf(qsizetype(random.bounded(int(length) + 1)));
        TPlusPos to = document.PositionOf(qsizetype(random.bounded(int(length) + 1)));
        if (to < from)
            std::swap(from, to);
        static const char16_t* const inserts[] = {u"", u"x", u"\n", u"yz\r\nw", u"\r\n\r\n", u"long text here"};
        const qint64 count = document.ChangeCount();
        document.Replace(from, to, inserts[random.bounded(6)]);
        if (document.ChangeCount() != count)
            texts.append(document.Text());
    }
    for (qsizetype i = texts.size() - 2; i >= 0; --i) {
        ASSERT_TRUE(document.CanUndo());
        document.Undo();
        ASSERT_EQ(document.Text(), texts[i]) << "undo to " << i;
        ASSERT_TRUE(document.Buffer().CheckInvariants());
    }
    EXPECT_FALSE(document.CanUndo());
    for (qsizetype i = 1; i < texts.size(); ++i) {
        document.Redo();
        ASSERT_EQ(document.Text(), texts[i]) << "redo to " << i;
    }
}
