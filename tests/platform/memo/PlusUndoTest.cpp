#include "MemoTestSupport.h"

#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusMemoCore.h"

#include <QRandomGenerator>

#include <functional>
#include <memory>
#include <optional>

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

    // The space drops the oldest steps the same way.
    TPlusMemoCore spaced;
    spaced.SetUndoMaxSpace(1000);
    for (int i = 0; i < 20; ++i) {
        spaced.SetSelStart(spaced.TextLength());
        spaced.SetSelText(QString::number(i % 10));
    }
    const TPlusUndoHistory& history = spaced.Document().UndoHistory();
    EXPECT_LT(history.Levels(), 20);
    EXPECT_LE(history.SpaceUsed(), 1000);
    while (spaced.CanUndo())
        spaced.Undo();
    EXPECT_EQ(spaced.Text(), QStringLiteral("01234567890123456789").left(20 - history.Levels()));
}

// A change larger than the undo space can be undone all the same: the newest
// step stays whatever it costs, and the space drops older steps only. Made
// every way a change reaches the history, from a 600-character text with a
// space of 1000 bytes, which a step of a few letters fits and none of these.
TEST(PlusUndo, AChangeLargerThanTheSpaceCanBeUndone)
{
    QString original;
    for (int i = 0; i < 40; ++i)
        original += QStringLiteral("line %1 texts\r\n").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_EQ(original.size(), 600);
    const struct {
        const char* Name;
        std::function<void(TPlusMemoCore&)> Change;
    } ways[] = {
        {"the whole text as a string", [](TPlusMemoCore& m) { m.SetText(m.Text().toUpper()); }},
        {"the whole text as a built buffer",
         [](TPlusMemoCore& m) {
             TPlusDocument& d = m.Document();
             d.SetText(TParagraphBuilder::Build(m.Text().toUpper(), d.TextBuildOptions()));
         }},
        {"a range as a string",
         [](TPlusMemoCore& m) {
             m.SetSelStart(1);
             m.SetSelLength(m.TextLength() - 3);
             m.SetSelText(m.SelText().toUpper());
         }},
        {"a range kept as paragraphs, as a large one is",
         [](TPlusMemoCore& m) {
             m.Document().SetUndoKeepsParagraphsFrom(100);
             m.SetSelStart(1);
             m.SetSelLength(m.TextLength() - 3);
             m.SetSelText(m.SelText().toUpper());
         }},
        {"a replace-all made in parts",
         [](TPlusMemoCore& m) {
             m.SetReplacePart(3);
             TPlusMemoCore::TReplaceAll run;
             ASSERT_EQ(m.ReplaceAllTxt(u"e", u"EEE", true, true, false, true, run), 80);
         }},
        {"a group of edits, one per line",
         [](TPlusMemoCore& m) {
             m.BeginUpdate();
             for (qsizetype par = 0; par < m.ParagraphCount(); ++par)
                 m.Document().Replace({par, 0}, {par, 0}, u"\t");
             m.EndUpdate();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Name);
        TPlusMemoCore memo;
        memo.SetUndoMaxSpace(1000);
        memo.SetText(original);
        memo.ClearUndo();
        memo.SetModified(false);
        const TPlusUndoHistory& history = memo.Document().UndoHistory();

        // A small step before it, then the change.
        memo.SetSelStart(0);
        memo.TypeText(u"<");
        const QString before = memo.Text();
        way.Change(memo);
        const QString changed = memo.Text();
        ASSERT_NE(changed, before);
        ASSERT_GT(history.SpaceBeyondLimit(), 1000) << "the change alone outgrows the space";
        EXPECT_TRUE(memo.CanUndo());

        // Typing on after it: steps of their own, which leave it in place.
        for (int i = 0; i < 3; ++i) {
            memo.SetSelStart(memo.TextLength());
            memo.TypeText(u"z");
        }
        const QString typed = memo.Text();
        for (int i = 0; i < 3; ++i)
            memo.Undo();
        EXPECT_EQ(memo.Text(), changed);
        memo.Undo();
        EXPECT_EQ(memo.Text(), before);
        memo.Undo();
        EXPECT_EQ(memo.Text(), original) << "the small step before it fits the space beside it";
        EXPECT_FALSE(memo.Modified()) << "undone back to the saved text";
        EXPECT_FALSE(memo.CanUndo());

        // Redo and undo again, and a space made smaller meanwhile, as a new
        // preference does: the change stays while it is to redo and while
        // it is the newest step to undo; the small step before it goes.
        memo.Redo();
        memo.SetUndoMaxSpace(900);
        memo.Redo();
        EXPECT_EQ(memo.Text(), changed);
        memo.SetUndoMaxSpace(100);
        memo.Undo();
        EXPECT_EQ(memo.Text(), before);
        EXPECT_FALSE(memo.CanUndo());
        memo.Redo();
        EXPECT_EQ(memo.Text(), changed);
        memo.SetUndoMaxSpace(1000);

        // Steps after it that fill the space by themselves push it out, the
        // oldest first, as any step; so does a newer change that outgrows
        // the space too: one such step is kept, never two.
        for (int i = 0; i < 40; ++i) {
            memo.SetSelStart(0);
            memo.TypeText(u"y");
        }
        EXPECT_LE(history.SpaceUsed(), 1000);
        EXPECT_EQ(history.SpaceBeyondLimit(), 0);
        while (memo.CanUndo())
            memo.Undo();
        EXPECT_TRUE(memo.Text().startsWith(u'y'));

        const QString again = memo.Text();
        memo.SetText(QString(again.toLower() + "1"));
        memo.SetText(QString(again.toUpper() + "2"));
        EXPECT_EQ(history.Levels(), 1);
        memo.Undo();
        EXPECT_EQ(memo.Text(), QString(again.toLower() + "1"));
        EXPECT_FALSE(memo.CanUndo());
    }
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
// blocks small enough to split and join on the way. A second document takes
// the same edits keeping the paragraphs of every replacement for its undo, as
// a large one does: text, slots, anchors and selection go exactly as with
// the texts kept, steps of several replacements and whole-text changes among
// them.
TEST(PlusUndo, RandomEditsUndoAndRedoExactly)
{
    QRandomGenerator random(99);
    TPlusDocument texts(TinyBlocks());
    TPlusDocument paragraphs(TinyBlocks());
    paragraphs.SetUndoKeepsParagraphsFrom(0);
    TPlusDocument* const both[] = {&texts, &paragraphs};
    std::vector<std::unique_ptr<TPlusAnchor>> anchors;
    for (TPlusDocument* document : both) {
        document->SetText(u"alpha\nbeta\n\ngamma");
        document->ClearUndo();
        for (qsizetype offset : {0, 3, 8, 14})
            anchors.push_back(std::make_unique<TPlusAnchor>(*document, offset, offset == 8));
    }
    const auto same = [&](const char* what, qsizetype at) {
        ASSERT_EQ(Pars(paragraphs), Pars(texts)) << what << " " << at;
        for (qsizetype par = 0; par < texts.ParagraphCount(); ++par)
            ASSERT_EQ(paragraphs.ParState(par), texts.ParState(par)) << what << " " << at << " paragraph " << par;
        for (size_t k = 0; k < anchors.size() / 2; ++k)
            ASSERT_EQ(anchors[k + anchors.size() / 2]->Pos(), anchors[k]->Pos()) << what << " " << at << " anchor " << k;
        ASSERT_EQ(paragraphs.Selection(), texts.Selection()) << what << " " << at;
        ASSERT_TRUE(paragraphs.Buffer().CheckInvariants()) << what << " " << at;
    };
    QStringList history{texts.Text()};
    for (int step = 0; step < 400; ++step) {
        const qsizetype length = texts.TextLength();
        TPlusPos from = texts.PositionOf(qsizetype(random.bounded(int(length) + 1)));
        TPlusPos to = texts.PositionOf(qsizetype(random.bounded(int(length) + 1)));
        if (to < from)
            std::swap(from, to);
        static const char16_t* const inserts[] = {u"", u"x", u"\n", u"yz\r\nw", u"\r\n\r\n", u"long text here"};
        const char16_t* insert = inserts[random.bounded(6)];
        const int way = int(random.bounded(8));
        const qint64 count = texts.ChangeCount();
        for (TPlusDocument* document : both) {
            // Highlighter states to carry, or not, as the text changes.
            for (qsizetype par = 0; par < document->ParagraphCount(); par += 2)
                document->SetParState(par, quint32(step + 1));
            document->SetSelection(from, to);
            if (way == 0) {
                // Several replacements as one step.
                document->BeginUndoGroup();
                document->Replace(from, to, insert);
                document->Replace({0, 0}, {0, 0}, u"<\n");
                document->EndUndoGroup();
            } else if (way == 1) {
                document->SetText(QString(QStringView(insert).toString() + u"whole\ntext"));
            } else {
                document->Replace(from, to, insert);
            }
        }
        same("edit", step);
        if (texts.ChangeCount() != count)
            history.append(texts.Text());
    }
    for (qsizetype i = history.size() - 2; i >= 0; --i) {
        for (TPlusDocument* document : both) {
            ASSERT_TRUE(document->CanUndo());
            document->Undo();
        }
        ASSERT_EQ(texts.Text(), history[i]) << "undo to " << i;
        same("undo to", i);
    }
    EXPECT_FALSE(texts.CanUndo());
    EXPECT_FALSE(paragraphs.CanUndo());
    for (qsizetype i = 1; i < history.size(); ++i) {
        for (TPlusDocument* document : both)
            document->Redo();
        ASSERT_EQ(texts.Text(), history[i]) << "redo to " << i;
        same("redo to", i);
    }
    anchors.clear();
}

// A replacement of the whole text keeps the old paragraphs for its undo as
// they are, whether the new text comes as a string or as a built buffer:
// undo gives the old text back exactly (paragraph attributes are not part of
// the history, so none come back), redo the new one, back and forth and
// after further edits, on blocks small enough to be many.
TEST(PlusUndo, AWholeTextReplacementUndoesAndRedoesExactly)
{
    const QString oldText = QStringLiteral("alpha\r\nbeta\r\n\r\ngamma delta epsilon\r\nzeta");
    const QString newText = QStringLiteral("one\r\ntwo three four five\r\n");
    const struct {
        const char* name;
        std::function<void(TPlusDocument&, const QString&)> set;
    } ways[] = {
        {"string", [](TPlusDocument& d, const QString& t) { d.SetText(t); }},
        {"buffer",
         [](TPlusDocument& d, const QString& t) { d.SetText(TParagraphBuilder::Build(t, d.TextBuildOptions())); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        TPlusDocument document(TinyBlocks());
        document.SetText(oldText);
        document.ClearUndo();
        document.SetParBackground(1, 5);
        document.SetParState(3, 9);
        document.SetSelection({1, 2}, {3, 4});
        TPlusAnchor anchor(document, TPlusPos{4, 2});
        const QStringList oldPars = Pars(document);

        way.set(document, newText);
        EXPECT_EQ(document.Text(), newText);
        EXPECT_EQ(document.ParBackground(1), pcNoColor);
        EXPECT_EQ(document.ParState(1), 0u);
        EXPECT_EQ(anchor.Pos(), (TPlusPos{0, 0}));
        const TPlusSelection after = document.Selection();
        const QStringList newPars = Pars(document);

        for (int round = 0; round < 2; ++round) {
            const qint64 count = document.ChangeCount();
            document.Undo();
            EXPECT_EQ(document.Text(), oldText);
            EXPECT_EQ(Pars(document), oldPars);
            EXPECT_GT(document.ChangeCount(), count);
            EXPECT_EQ(document.Selection(), (TPlusSelection{{1, 2}, {3, 4}}));
            EXPECT_EQ(document.ParBackground(1), pcNoColor);
            EXPECT_EQ(document.ParState(3), 0u);
            EXPECT_TRUE(document.Buffer().CheckInvariants());
            EXPECT_FALSE(document.CanUndo());
            document.Redo();
            EXPECT_EQ(Pars(document), newPars);
            EXPECT_EQ(document.Selection(), after);
            EXPECT_FALSE(document.CanRedo());
        }

        // Edits after it undo first, then it; redo goes the same way forward.
        document.Replace({1, 3}, {1, 3}, u"X\nY");
        document.Replace({0, 0}, {0, 1}, u"");
        const QString edited = document.Text();
        document.Undo();
        document.Undo();
        EXPECT_EQ(document.Text(), newText);
        document.Undo();
        EXPECT_EQ(document.Text(), oldText);
        for (int i = 0; i < 3; ++i)
            document.Redo();
        EXPECT_EQ(document.Text(), edited);

        // A new change after an undo drops the redo side with its text.
        document.Undo();
        document.Undo();
        document.Undo();
        document.Replace({0, 0}, {0, 0}, u"new ");
        EXPECT_FALSE(document.CanRedo());
        document.Undo();
        EXPECT_EQ(document.Text(), oldText);
    }
}

// Whole-text replacements and edits in one group undo as one step, each
// replacement getting back exactly the text it replaced.
TEST(PlusUndo, WholeTextReplacementsInAGroupAreOneStep)
{
    TPlusDocument document(TinyBlocks());
    document.SetText(u"first\nsecond\nthird");
    document.ClearUndo();
    const QString before = document.Text();
    document.BeginUndoGroup();
    document.SetText(TParagraphBuilder::Build(u"a\nb\nc\nd", document.TextBuildOptions()));
    document.Replace({2, 0}, {3, 1}, u"x\ny");
    document.SetText(u"last\n");
    document.Replace({1, 0}, {1, 0}, u"tail");
    document.EndUndoGroup();
    const QString after = document.Text();
    EXPECT_EQ(after, "last\r\ntail");
    document.Undo();
    EXPECT_EQ(document.Text(), before);
    EXPECT_FALSE(document.CanUndo());
    document.Redo();
    EXPECT_EQ(document.Text(), after);
    document.Undo();
    EXPECT_EQ(document.Text(), before);
}

// Typing over a selection of the whole text goes on as one typing step; a
// typed line break still ends its step. A whole-text change too large for
// the undo space is kept all the same.
TEST(PlusUndo, TypingOverTheWholeTextAndTheUndoSpace)
{
    // Over the whole text, and over a large selection of part of it, which
    // keeps its paragraphs for the undo.
    const struct {
        const char* Name;
        QString Text;
        qsizetype Start, Length; // -1: Select All
        qsizetype KeepParagraphsFrom;
        QString Typed;
    } selections[] = {
        {"the whole text", "x\r\ny", -1, 0, qsizetype(1) << 20, "ab"},
        {"a part kept as paragraphs", "x\r\ny\r\nz", 1, 5, 3, "xabz"},
    };
    for (const auto& selection : selections) {
        SCOPED_TRACE(selection.Name);
        TPlusMemoCore typed;
        typed.Document().SetUndoKeepsParagraphsFrom(selection.KeepParagraphsFrom);
        typed.SetText(selection.Text);
        typed.ClearUndo();
        if (selection.Start < 0) {
            typed.SelectAll();
        } else {
            typed.SetSelStart(selection.Start);
            typed.SetSelLength(selection.Length);
        }
        typed.TypeText(u"a");
        typed.TypeText(u"b");
        EXPECT_EQ(typed.Text(), selection.Typed);
        typed.Undo();
        EXPECT_EQ(typed.Text(), selection.Text);
        EXPECT_FALSE(typed.CanUndo());
        typed.Redo();
        EXPECT_EQ(typed.Text(), selection.Typed);
    }

    TPlusMemoCore empty;
    empty.TypeText(u"\r\n");
    empty.TypeText(u"c");
    empty.Undo();
    EXPECT_EQ(empty.Text(), "\r\n");
    empty.Undo();
    EXPECT_EQ(empty.Text(), "");

    TPlusMemoCore memo;
    memo.SetText(u"x\r\ny");
    memo.ClearUndo();
    TPlusDocument& document = memo.Document();
    memo.SetUndoMaxSpace(600);
    document.SetText(TParagraphBuilder::Build(QString(QString(400, u'w') + "\n"), document.TextBuildOptions()));
    EXPECT_EQ(memo.Text(), QString(400, u'w') + "\r\n");
    memo.Undo();
    EXPECT_EQ(memo.Text(), "x\r\ny");
}

// The save point: the memo is unmodified exactly while undo and redo have led
// back to the text it had when it was saved, whatever kind of step led away;
// a change made after undoing past it makes it unreachable, and a mark set
// apart from the text stays until the next save. Each script runs on both
// kinds, one letter an action, with the state expected after each.
TEST(PlusUndo, TheSavePointFollowsUndoAndRedo)
{
    const struct {
        const char* Name;
        const char* Script;
        const char* Expected; // '*' modified, '.' not, after each action
    } cases[] = {
        // t type a letter, b Backspace, c move the caret, s save, u undo,
        // r redo, w replace the whole text, g replace all in one change,
        // m mark modified apart from the text, z a change with no undo,
        // k set the history aside and put it back around a rewrite.
        {"type, undo, redo", "tur", "*.*"},
        {"save, type, undo", "tstu", "*.*."},
        {"typing on after a save undoes to the save", "ttstu", "**.*."},
        {"undo past the save point and redo back", "ttsuur", "**.**."},
        {"a change after undoing past the save point", "tsutur", "*.****"},
        {"Backspace and a caret move", "tttsbcbuu", "***.****."},
        {"a whole-text replacement", "swur", ".*.*"},
        {"a replace-all in one change", "tsgur", "*.*.*"},
        {"a mark apart from the text stays until saved", "tsmtus", "*.***."},
        {"a change with no undo", "tszu", "*.**"},
        {"a history set aside and put back", "tskur", "*..*."},
    };
    for (TPlusTextKind kind : {TPlusTextKind::Unicode, TPlusTextKind::Ansi}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind == TPlusTextKind::Ansi ? "ANSI: " : "Unicode: ") + c.Name);
            TPlusMemoCore memo(kind);
            memo.SetText(u"one two\r\none");
            memo.ClearUndo();
            memo.SetModified(false);
            memo.SetSelStart(memo.TextLength());
            QString states;
            for (const char* step = c.Script; *step; ++step) {
                switch (*step) {
                case 't': memo.TypeText(u"x"); break;
                case 'b': memo.DeleteBack(); break;
                case 'c': memo.SetSelStart(memo.SelStart() - 1); break;
                case 's': memo.SetModified(false); break;
                case 'u': memo.Undo(); break;
                case 'r': memo.Redo(); break;
                case 'w': memo.SetText(u"new\r\nwhole\r\ntext"); break;
                case 'g': {
                    TPlusMemoCore::TReplaceAll run;
                    ASSERT_EQ(memo.ReplaceAllTxt(u"one", u"1", true, true, false, true, run), 2);
                    break;
                }
                case 'm': memo.SetModified(true); break;
                case 'z': {
                    const int level = memo.UndoMaxLevel();
                    memo.SetUndoMaxLevel(0);
                    memo.SetSelText(u"unrecorded");
                    memo.SetUndoMaxLevel(level);
                    break;
                }
                case 'k': {
                    TPlusDocument& document = memo.Document();
                    const QString kept = memo.Text();
                    TPlusUndoHistory history = document.TakeUndoHistory();
                    memo.SetText(u"aligned\r\nlines");
                    memo.SetText(kept);
                    document.PutBackUndoHistory(std::move(history));
                    break;
                }
                }
                states += memo.Modified() ? u'*' : u'.';
            }
            EXPECT_EQ(states, QString::fromLatin1(c.Expected));
        }
    }
}

// Room made ahead in a group's step makes no step of its own, outside a
// group or before the group's first replacement, and the step it is made in
// records, undoes and redoes as any other.
TEST(PlusUndo, RoomMadeAheadInAGroupChangesNoStep)
{
    TPlusUndoHistory history;
    const TPlusSelection none;
    history.ReserveInGroup(100, 100);
    history.BeginGroup();
    history.ReserveInGroup(100, 100);
    EXPECT_EQ(history.Levels(), 0);
    EXPECT_FALSE(history.CanUndo());
    history.Record({0, 0}, u"", u"\t", ukEdit, none, 0);
    history.ReserveInGroup(2, 2);
    for (qsizetype par = 1; par < 4; ++par) // one beyond the room made
        history.Record({par, 0}, u"", u"\t", ukEdit, none, 0);
    history.EndGroup();
    history.ReserveInGroup(100, 100);
    ASSERT_EQ(history.Levels(), 1);
    TPlusUndoHistory::TStep* step = history.StepBack();
    ASSERT_TRUE(step);
    ASSERT_EQ(step->Actions.size(), 4u);
    for (const TPlusUndoHistory::TAction& action : step->Actions)
        EXPECT_EQ(step->Inserted(action), u"\t");
    EXPECT_EQ(step->Actions.back().From, (TPlusPos{3, 0}));
    EXPECT_TRUE(history.StepForward());
}

// A replace-all of a short word that fills its lines keeps, for each part,
// the blocks of the paragraphs it changed rather than a record of every
// replacement, which would weigh many times that text; undo and redo still
// give back each text exactly, forward and backward runs alike, and what is
// anchored in the text away from the replacements stays where it was. Kept
// either way, and put back in batches of a few replacements or paragraphs.
TEST(PlusUndo, ADenseReplaceAllUndoesExactlyKeepingNoMoreThanItsText)
{
    QString original;
    for (int i = 0; i < 300; ++i)
        original += QStringLiteral("%1: a a a a a a\n").arg(i, 3, 10, QLatin1Char('0'));
    for (const bool keepParagraphs : {true, false})
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "forward" : "backward");
        SCOPED_TRACE(keepParagraphs ? "paragraphs kept" : "a record of each");
        TPlusMemoCore memo(TPlusTextKind::Unicode, TinyBlocks());
        memo.SetText(original);
        memo.ClearUndo();
        const QString start = memo.Text(); // with the document's line breaks
        TPlusDocument& document = memo.Document();
        ASSERT_GT(document.Buffer().Blocks().size(), 4u);
        if (keepParagraphs)
            document.SetUndoKeepsParagraphsFrom(16);
        document.SetUndoBatch(7);
        memo.SetReplacePart(64); // about thirty parts
        const TPlusUndoHistory& history = document.UndoHistory();
        // At the start of lines 5 and 250, inside "120:", at the end of line 299.
        const TPlusAnchor atLineStart(document, document.OffsetOf({5, 0}), false);
        const TPlusAnchor farDown(document, document.OffsetOf({250, 0}), true);
        const TPlusAnchor inNumber(document, document.OffsetOf({120, 2}), false);
        const TPlusAnchor atLineEnd(document, document.OffsetOf({299, 16}), false);
        const std::vector<const TPlusAnchor*> anchors{&atLineStart, &farDown, &inNumber, &atLineEnd};
        const auto places = [&] {
            std::vector<TPlusPos> at;
            for (const TPlusAnchor* anchor : anchors)
                at.push_back(anchor->Pos());
            return at;
        };
        const std::vector<TPlusPos> before = places();

        memo.SetSelStart(forward ? 0 : memo.TextLength());
        TPlusMemoCore::TReplaceAll run;
        ASSERT_EQ(memo.ReplaceAllTxt(u"a", u"bc", forward, true, false, true, run), 1800);
        const QString replaced = memo.Text();
        ASSERT_EQ(replaced, QString(start).replace(u'a', QStringLiteral("bc")));
        const std::vector<TPlusPos> after = places();
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[2], before[2]);
        EXPECT_EQ(after[3], (TPlusPos{299, 22}));
        // A record of each replacement would weigh about 80 KB here; the
        // paragraphs kept weigh one of the two texts.
        if (keepParagraphs) {
            EXPECT_LT(history.SpaceUsed() + history.SpaceBeyondLimit(), 2 * replaced.size() + 4096);
        }

        for (int round = 0; round < 2; ++round) {
            memo.Undo();
            ASSERT_EQ(memo.Text(), start) << "round " << round;
            EXPECT_EQ(places(), before) << "round " << round;
            memo.Redo();
            ASSERT_EQ(memo.Text(), replaced) << "round " << round;
            EXPECT_EQ(places(), after) << "round " << round;
        }
        ASSERT_TRUE(document.Buffer().CheckInvariants());
    }
}

// Undo and redo in parts: a step of many replacements goes back part by
// part with carryOn between the parts, to the same text, selection, text
// state and anchors as in one go. Stopped at any part, the parts made go
// back: the text, the selection, the text state, the anchors and the
// history are as before, and the step can still be undone (or redone). A
// change made from elsewhere between the parts ends the run and empties the
// history. Each kind of step that goes in parts, on batches of a few
// replacements or paragraphs so that every run crosses several of them.
TEST(PlusUndo, UndoAndRedoInPartsGoBackExactlyAndCanBeStopped)
{
    QString original;
    for (int i = 0; i < 200; ++i)
        original += QStringLiteral("%1: a a\n").arg(i, 3, 10, QLatin1Char('0'));
    const auto indentEvery = [](TPlusMemoCore& memo) {
        std::vector<TPlusSpanEdit> edits;
        for (qsizetype par = 0; par + 1 < memo.Document().ParagraphCount(); ++par)
            edits.push_back({par, 0, 0, u"\t"});
        memo.Document().ReplaceSpans(std::move(edits));
    };
    const auto replaceAll = [](bool keepParagraphs) {
        return [keepParagraphs](TPlusMemoCore& memo) {
            if (keepParagraphs)
                memo.Document().SetUndoKeepsParagraphsFrom(16);
            memo.SetReplacePart(64);
            TPlusMemoCore::TReplaceAll run;
            memo.ReplaceAllTxt(u"a", u"bc", true, true, false, true, run);
        };
    };
    struct TCase {
        const char* Name;
        std::function<void(TPlusMemoCore&)> Change;
        bool SameLines = true; // anchors come back to their lines
    };
    const TCase cases[] = {
        {"an indent of every line", indentEvery},
        {"a dense replace-all kept as paragraphs", replaceAll(true)},
        {"a replace-all kept as a record of each", replaceAll(false)},
        {"replacements of every kind in one step",
         [&](TPlusMemoCore& memo) {
             TPlusDocument& document = memo.Document();
             TPlusUndoGroupScope oneStep(document);
             indentEvery(memo);
             document.Replace({3, 2}, {9, 4}, u"lines\njoined");
             replaceAll(false)(memo);
             document.SetText(QString(document.Text() + u"\nand more"));
             document.Replace({150, 0}, {150, 0}, u"x");
             replaceAll(true)(memo);
         },
         false},
    };
    // Paragraph starts, inside a line's replacements, a line's end.
    const TPlusPos marks[] = {{5, 0}, {120, 6}, {121, 8}, {199, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // One memo undoes in one go, the other in parts.
        TPlusMemoCore whole(TPlusTextKind::Unicode, TinyBlocks());
        TPlusMemoCore parts(TPlusTextKind::Unicode, TinyBlocks());
        std::vector<std::unique_ptr<TPlusAnchor>> anchors;
        QString before; // with the document's line breaks
        for (TPlusMemoCore* memo : {&whole, &parts}) {
            memo->SetText(original);
            memo->ClearUndo();
            before = memo->Text();
            memo->Document().SetUndoBatch(7);
            for (const TPlusPos at : marks)
                anchors.push_back(std::make_unique<TPlusAnchor>(memo->Document(), at));
            memo->Document().SetSelection({2, 1}, {180, 3});
            c.Change(*memo);
        }
        TPlusDocument& document = parts.Document();
        const auto places = [&](size_t first) {
            std::vector<TPlusPos> at;
            for (size_t k = first; k < first + anchors.size() / 2; ++k)
                at.push_back(anchors[k]->Pos());
            return at;
        };
        const QString changed = parts.Text();
        ASSERT_NE(changed, before);
        ASSERT_EQ(whole.Text(), changed);

        int calls = 0;
        const auto every = [&](qint64 done, qint64 total) {
            ++calls;
            EXPECT_LT(done, total);
            // The history is set aside meanwhile.
            EXPECT_FALSE(document.CanUndo() || document.CanRedo());
            return true;
        };
        const auto stopAt = [&](int stop) {
            return [&calls, stop](qint64, qint64) { return ++calls < stop; };
        };
        // Stopped at the first part, at the second, half-way, at the last.
        const auto stopped = [&](bool undo, const QString& text, int parts) {
            const TPlusSelection selection = document.Selection();
            const qint64 state = document.TextState();
            const std::vector<TPlusPos> at = places(anchors.size() / 2);
            for (const int stop : {1, 2, parts / 2, parts}) {
                calls = 0;
                EXPECT_FALSE(undo ? document.Undo(stopAt(stop)) : document.Redo(stopAt(stop)))
                    << "stopped at " << stop;
                ASSERT_EQ(document.Text(), text) << "stopped at " << stop;
                EXPECT_EQ(document.Selection(), selection) << "stopped at " << stop;
                EXPECT_EQ(document.TextState(), state) << "stopped at " << stop;
                EXPECT_EQ(places(anchors.size() / 2), at) << "stopped at " << stop;
                EXPECT_EQ(document.CanUndo(), undo) << "stopped at " << stop;
                EXPECT_EQ(document.CanRedo(), !undo) << "stopped at " << stop;
                ASSERT_TRUE(document.Buffer().CheckInvariants());
            }
        };
        // Stopped right after the change, with anchors where it put them
        // (one between two replacements of a line among them).
        stopped(true, changed, 20);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            whole.Undo();
            calls = 0;
            ASSERT_TRUE(parts.Undo(every));
            const int undoParts = calls;
            EXPECT_GE(undoParts, 3);
            ASSERT_EQ(parts.Text(), before);
            EXPECT_EQ(document.Selection(), whole.Document().Selection());
            EXPECT_EQ(document.TextState(), whole.Document().TextState());
            EXPECT_EQ(places(anchors.size() / 2), places(0));
            if (c.SameLines) {
                for (size_t k = 0; k < std::size(marks); ++k)
                    EXPECT_EQ(places(anchors.size() / 2)[k].Par, marks[k].Par) << "anchor " << k;
            }
            EXPECT_TRUE(document.CanRedo());
            EXPECT_FALSE(document.CanUndo());

            stopped(false, before, undoParts);
            whole.Redo();
            calls = 0;
            ASSERT_TRUE(parts.Redo(every));
            EXPECT_GE(calls, 3);
            ASSERT_EQ(parts.Text(), changed);
            EXPECT_EQ(document.Selection(), whole.Document().Selection());
            EXPECT_EQ(places(anchors.size() / 2), places(0));
            stopped(true, changed, calls);
        }

        // Something else changes the text between two parts: what is left
        // of the history no longer fits it.
        calls = 0;
        EXPECT_FALSE(parts.Undo([&](qint64, qint64) {
            if (++calls == 2)
                document.Replace({0, 0}, {0, 0}, u"typed ");
            return true;
        }));
        EXPECT_EQ(calls, 2);
        EXPECT_FALSE(document.CanUndo());
        EXPECT_FALSE(document.CanRedo());
        EXPECT_TRUE(document.Paragraph(0).startsWith(u"typed "));
        ASSERT_TRUE(document.Buffer().CheckInvariants());
        anchors.clear();
    }
}

// A bookmark between two replacements of a line goes back to its column when
// the replace-all is undone, and to where the replace-all put it when it is
// redone: in one go and in parts run to their end, across many parts,
// whether the step keeps the paragraphs it changed or a record of each
// replacement. Kept as paragraphs, a line goes back from its first change to
// its last as one, which alone would leave the bookmark at its line's start.
TEST(PlusUndo, AnAnchorBetweenTheReplacementsOfALineKeepsItsColumn)
{
    const QString original = QStringLiteral("00x00x00 line\n").repeated(60);
    struct TCase {
        const char* Name;
        bool KeepParagraphs;
        bool InParts;
    };
    const TCase cases[] = {
        {"paragraphs kept, in parts", true, true},
        {"paragraphs kept, in one go", true, false},
        {"a record of each, in parts", false, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlusMemoCore memo(TPlusTextKind::Unicode, TinyBlocks());
        memo.SetText(original);
        memo.ClearUndo();
        TPlusDocument& document = memo.Document();
        if (c.KeepParagraphs)
            document.SetUndoKeepsParagraphsFrom(16);
        document.SetUndoBatch(4);
        memo.SetReplacePart(64); // several actions in the step
        // Between the third and the fourth hit; at the second hit, moved on
        // by an insertion there; on the "x" after the first two hits.
        const TPlusAnchor between(document, TPlusPos{41, 4});
        const TPlusAnchor atHit(document, TPlusPos{20, 1}, true);
        const TPlusAnchor onX(document, TPlusPos{7, 2});
        const auto places = [&] { return std::vector<TPlusPos>{between.Pos(), atHit.Pos(), onX.Pos()}; };
        const std::vector<TPlusPos> before = places();
        const std::vector<TPlusPos> after{{41, 7}, {20, 2}, {7, 4}};
        const QString start = memo.Text();
        TPlusMemoCore::TReplaceAll run;
        ASSERT_EQ(memo.ReplaceAllTxt(u"0", u"xy", true, true, false, true, run), 360);
        const QString replaced = memo.Text();
        ASSERT_EQ(places(), after);

        int parts = 0;
        const auto count = [&parts](qint64, qint64) {
            ++parts;
            return true;
        };
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            parts = 0;
            if (c.InParts)
                ASSERT_TRUE(document.Undo(count));
            else
                document.Undo();
            ASSERT_EQ(memo.Text(), start);
            EXPECT_EQ(places(), before);
            if (c.InParts) {
                EXPECT_GE(parts, 3);
                ASSERT_TRUE(document.Redo(count));
            } else {
                document.Redo();
            }
            ASSERT_EQ(memo.Text(), replaced);
            EXPECT_EQ(places(), after);
        }
    }
}

// The step's record of where an anchor was goes with the anchor. A bookmark
// deleted after a replace-all that keeps its lines whole, and a new one made
// where the step left the old one at the very address the old one had (the
// allocator gives a freed place out again): undo and redo move the new one
// as any anchor made after the step, like a twin made beside it, never to
// where the old one was. Nor does a run in parts taken back put a new one
// where the old one was when the run began; the others go back.
TEST(PlusUndo, AnAnchorsRecordsGoWithIt)
{
    const QString original = QStringLiteral("00x00x00 line\n").repeated(60);
    const auto start = [&](TPlusMemoCore& memo) {
        memo.SetText(original);
        memo.ClearUndo();
        memo.Document().SetUndoKeepsParagraphsFrom(16);
        memo.Document().SetUndoBatch(4);
        memo.SetReplacePart(64);
    };
    const auto replaceAll = [](TPlusMemoCore& memo) {
        TPlusMemoCore::TReplaceAll run;
        return memo.ReplaceAllTxt(u"0", u"xy", true, true, false, true, run);
    };
    const auto count = [](qint64, qint64) { return true; };
    // Between the third and the fourth hit of its line, before and after.
    const TPlusPos undone{41, 4};
    const TPlusPos done{41, 7};
    for (const bool undo : {true, false}) {
        for (const bool inParts : {false, true}) {
            SCOPED_TRACE(std::string(undo ? "undo" : "redo") + (inParts ? ", in parts" : ", in one go"));
            TPlusMemoCore memo(TPlusTextKind::Unicode, TinyBlocks());
            start(memo);
            TPlusDocument& document = memo.Document();
            std::optional<TPlusAnchor> mark;
            mark.emplace(document, undone);
            ASSERT_EQ(replaceAll(memo), 360);
            if (!undo)
                memo.Undo();
            ASSERT_EQ(mark->Pos(), undo ? done : undone);
            const TPlusAnchor* const old = &*mark;
            mark.reset();
            mark.emplace(document, undo ? done : undone);
            ASSERT_EQ(&*mark, old);
            const TPlusAnchor twin(document, mark->Pos());
            if (inParts)
                ASSERT_TRUE(undo ? document.Undo(count) : document.Redo(count));
            else
                undo ? document.Undo() : document.Redo();
            ASSERT_NE(twin.Pos(), undo ? undone : done); // where the old one's record would take it
            EXPECT_EQ(mark->Pos(), twin.Pos());
        }
    }

    // Made after the step: the first part changes the line of one, and
    // taking it back puts it where it was, not at the start of its line's
    // changes.
    TPlusMemoCore memo(TPlusTextKind::Unicode, TinyBlocks());
    start(memo);
    TPlusDocument& document = memo.Document();
    ASSERT_EQ(replaceAll(memo), 360);
    const QString replaced = memo.Text();
    const TPlusAnchor other(document, TPlusPos{56, 7});
    std::optional<TPlusAnchor> mark;
    mark.emplace(document, TPlusPos{30, 7});
    // The paragraph after the last line break, which the step leaves alone.
    const TPlusPos untouched{60, 0};
    EXPECT_FALSE(document.Undo([&](qint64, qint64) {
        EXPECT_NE(other.Pos(), (TPlusPos{56, 7}));
        const TPlusAnchor* const old = &*mark;
        mark.reset();
        mark.emplace(document, untouched);
        EXPECT_EQ(&*mark, old);
        return false;
    }));
    ASSERT_EQ(memo.Text(), replaced);
    EXPECT_EQ(mark->Pos(), untouched);
    EXPECT_EQ(other.Pos(), (TPlusPos{56, 7}));
}

// An undo or redo in parts that is stopped leaves the history as it was,
// with the typing step still open: a Delete after a cancelled undo joins the
// Deletes before it, as if no undo had been asked for. Through the document
// and through the memo, which holds its view (an update bracket) meanwhile.
TEST(PlusUndo, AStoppedRunInPartsLeavesTheTypingStepOpen)
{
    for (const bool throughMemo : {false, true}) {
        SCOPED_TRACE(throughMemo ? "through the memo" : "through the document");
        TPlusMemoCore memo;
        TPlusDocument& document = memo.Document();
        document.SetUndoBatch(1); // one Delete a part
        const auto inParts = [&](bool undo, const TPlusCarryOn& carryOn) {
            if (throughMemo)
                return undo ? memo.Undo(carryOn) : memo.Redo(carryOn);
            return undo ? document.Undo(carryOn) : document.Redo(carryOn);
        };
        const auto stopAtFirst = [](qint64, qint64) { return false; };
        memo.SetText(u"abcdef");
        memo.SetSelStart(0);
        memo.DeleteForward();
        memo.DeleteForward();
        ASSERT_EQ(document.UndoHistory().Levels(), 2);

        EXPECT_FALSE(inParts(true, stopAtFirst));
        ASSERT_EQ(memo.Text(), "cdef");
        memo.DeleteForward();
        EXPECT_EQ(document.UndoHistory().Levels(), 2);
        memo.Undo();
        EXPECT_EQ(memo.Text(), "abcdef");

        // Stopped, a redo leaves the step to redo, which then goes whole.
        EXPECT_FALSE(inParts(false, stopAtFirst));
        ASSERT_EQ(memo.Text(), "abcdef");
        EXPECT_EQ(document.UndoHistory().Levels(), 2);
        EXPECT_TRUE(document.CanRedo());
        EXPECT_TRUE(inParts(false, [](qint64, qint64) { return true; }));
        EXPECT_EQ(memo.Text(), "def");
        EXPECT_FALSE(document.CanRedo());
        memo.Undo();
        EXPECT_EQ(memo.Text(), "abcdef");
    }
}
