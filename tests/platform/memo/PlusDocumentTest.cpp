/*
 * Drives a text document made of paragraphs through edits, attributes, anchors, undo and listener
 * calls, and compares what it reports with expected values. Documents made with TinyBlocks() store
 * their text in small blocks, so that even short texts meet block borders. Where the right result
 * is long to write out, the same edits are made on a second document with plain Replace calls and
 * the two are compared. TRecorder turns listener calls into a list of words, which checks their
 * order as well as their number; a test removes it from the document before it goes out of scope.
 */
#include "MemoTestSupport.h"

#include "platform/codepage/CodePage.h"
#include "platform/memo/ParagraphBuilder.h"
#include "platform/memo/PlusAnchor.h"

#include <memory>
#include <string>

namespace {

QStringList Numbered(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("line %1").arg(i));
    return list;
}

// Records what a listener hears, one word per call.
class TRecorder : public IPlusDocumentListener
{
public:
    // In the order heard. Tests clear it between phases, so that each comparison covers one phase
    // alone.
    QStringList Calls;

    void DocumentBeforeChange(TPlusDocument&) override { Calls.append("before"); }
    void DocumentEdited(TPlusDocument&, const TPlusEdit&) override { Calls.append("edit"); }
    void DocumentReset(TPlusDocument&) override { Calls.append("reset"); }
    void DocumentChanged(TPlusDocument&) override { Calls.append("changed"); }
    void DocumentSelectionMoved(TPlusDocument&) override { Calls.append("moved"); }
    // Records the first paragraph's index and drops the second number, so an entry such as attr0
    // does not tell how far the call reached.
    void DocumentAttributesChanged(TPlusDocument&, qsizetype first, qsizetype) override
    {
        Calls.append(QStringLiteral("attr%1").arg(first));
    }
    void DocumentLineBreakChanged(TPlusDocument&) override { Calls.append("linebreak"); }
};

} // namespace

TEST(PlusDocument, ParagraphCallsKeepOneParagraphAtLeast)
{
    TPlusDocument document(TinyBlocks());
    // A new document already holds one empty paragraph. Inserting at 0 pushes it down, which is
    // why the expected list ends with "".
    document.InsertParagraphs(0, Numbered(6));
    EXPECT_EQ(Pars(document), Numbered(6) << "");
    document.SetParagraph(1, u"x\r\ny"); // breaks split it
    EXPECT_EQ(Pars(document), (QStringList{"line 0", "x", "y", "line 2", "line 3", "line 4", "line 5", ""}));
    document.DeleteParagraphs(6, 5); // through the end: the count is cut
    EXPECT_EQ(Pars(document), (QStringList{"line 0", "x", "y", "line 2", "line 3", "line 4"}));
    // An index equal to the paragraph count is still valid for inserting and appends; here it is
    // 6.
    document.InsertParagraphs(document.ParagraphCount(), {"end"});
    EXPECT_EQ(document.Paragraph(6), "end");
    // Deletes all seven paragraphs, yet one empty paragraph stays. That leaves index 0 as the only
    // valid one, and column 0 as the only valid column, for the range errors below.
    document.DeleteParagraphs(0, 7);
    EXPECT_EQ(Pars(document), QStringList{""});
    EXPECT_THROW(document.Paragraph(1), EPlusRangeError);
    EXPECT_THROW(document.SetParagraph(-1, u"x"), EPlusRangeError);
    EXPECT_THROW(document.Replace({0, 0}, {0, 1}, u"x"), EPlusRangeError);
}

// A colour reads back exactly as set, system colours included; -1 and
// $1FFFFFFF remove it, and on a paragraph without one change nothing.
TEST(PlusDocument, ParagraphColoursReadBackExactly)
{
    TPlusDocument document;
    document.SetText(u"a\nb");
    TRecorder recorder;
    document.AddListener(&recorder);
    // Zero is a colour of its own here and must not read back as "no colour"; the last two values
    // have their top bit set and must not be cut or sign-changed on the way.
    for (TPlusColor color : {TPlusColor(0x00B1AFFE), TPlusColor(0x00FFFF00), TPlusColor(0), TPlusColor(0xFF00000F),
                             TPlusColor(0x80000005)}) {
        document.SetParBackground(1, color);
        EXPECT_EQ(document.ParBackground(1), color);
    }
    for (TPlusColor none : {pcNoColor, pcClNone}) {
        // Gives the paragraph a real colour first, so that the removal on the next line has
        // something to remove.
        document.SetParBackground(1, 0x123456);
        document.SetParBackground(1, none);
        EXPECT_EQ(document.ParBackground(1), pcNoColor);
    }
    recorder.Calls.clear();
    const qint64 count = document.ChangeCount();
    // Paragraph 0 has had no background so far, so both removals must stay unheard.
    document.SetParBackground(0, pcClNone);
    document.SetParBackground(0, pcNoColor);
    EXPECT_TRUE(recorder.Calls.isEmpty());
    document.SetParForeground(0, 0xFF);
    // Covers paragraphs 0 and 1, left indent 4 and right indent 2. Of the four calls expected
    // below, the foreground gives the first attr0, the indents attr0 and attr1, and hiding gives
    // the last attr1.
    document.SetParIndents(0, 1, 4, 2);
    document.SetParHidden(1, true);
    EXPECT_EQ(document.ChangeCount(), count); // attributes are never a change of the text
    EXPECT_EQ(recorder.Calls, (QStringList{"attr0", "attr0", "attr1", "attr1"}));
    EXPECT_EQ(document.ParForeground(0), 0xFF);
    EXPECT_EQ(document.ParLeftIndent(1), 4);
    EXPECT_EQ(document.ParRightIndent(1), 2);
    EXPECT_TRUE(document.ParHidden(1));
    EXPECT_FALSE(document.ParHidden(0));
    // The recorder is declared after the document and is destroyed first; removing it keeps the
    // document from holding a pointer to a dead listener.
    document.RemoveListener(&recorder);
}

// Attributes belong to their paragraph: inserting or deleting whole
// paragraphs elsewhere moves them along; joining keeps the first paragraph's.
TEST(PlusDocument, AttributesMoveWithTheirParagraph)
{
    TPlusDocument document(TinyBlocks());
    document.InsertParagraphs(0, Numbered(10));
    document.SetParBackground(5, 0x111111);
    document.SetParFoldData(5, 77);
    document.SetParState(5, 9);
    document.InsertParagraphs(2, {"new a", "new b"});
    EXPECT_EQ(document.ParBackground(7), 0x111111);
    EXPECT_EQ(document.ParFoldData(7), 77u);
    EXPECT_EQ(document.ParBackground(5), pcNoColor);
    document.DeleteParagraphs(0, 3);
    EXPECT_EQ(document.Paragraph(4), "line 5");
    EXPECT_EQ(document.ParBackground(4), 0x111111);
    // Typing Enter at the start of the paragraph pushes it down, colour and all.
    document.Replace({4, 0}, {4, 0}, u"\n");
    EXPECT_EQ(document.ParBackground(5), 0x111111);
    // The highlighter state belongs to the place: a new paragraph starts unknown.
    EXPECT_EQ(document.ParState(5), 0u);
    // Joining with the paragraph before keeps that one's attributes.
    document.SetParBackground(3, 0x222222);
    document.Replace({3, document.ParagraphLength(3)}, {5, 0}, {});
    EXPECT_EQ(document.Paragraph(3), "line 4line 5");
    EXPECT_EQ(document.ParBackground(3), 0x222222);
    EXPECT_TRUE(document.Buffer().CheckInvariants());
}

// Many replacements at once: each block written once, which may split it;
// paragraphs keep what they carry; listeners hear one edit a paragraph; one
// undo step that undo and redo put back whole.
// In an ANSI document each replacement keeps its own text, also where two
// views of one string start at the same place.
TEST(PlusDocument, SpanReplacementsInACodePageKeepEachText)
{
    TPlusDocument document;
    document.SetCodePage(TCodePage::Find(1252));
    document.InsertParagraphs(0, {QStringLiteral("one"), QStringLiteral("two")});
    const QString text = QStringLiteral("ab\u017Dc"); // U+017D is in 1252, as 0x8E
    // Both views begin at the same address and differ only in length, 2 and 4 units. Converted
    // text looked up by address alone would give one paragraph the other's text.
    document.ReplaceSpans({{0, 0, 3, QStringView(text).left(2)}, {1, 0, 3, QStringView(text)}});
    EXPECT_EQ(document.ParagraphView(0), u"ab");
    EXPECT_EQ(document.ParagraphView(1), text);
}

TEST(PlusDocument, SpanReplacementsKeepParagraphsAndUndoAsOne)
{
    TPlusDocument document(TinyBlocks());
    // The reference: it gets the same edits one at a time and shows what the text must become.
    TPlusDocument oneByOne(TinyBlocks());
    for (TPlusDocument* d : {&document, &oneByOne}) {
        d->InsertParagraphs(0, Numbered(40));
        // Forgets the insertion, so that a single Undo later must both restore this text and leave
        // nothing more to undo.
        d->ClearUndo();
    }
    // Paragraphs 7 and 8 lie between the edited 6 and 9. Their text is not replaced, but what they
    // carry must survive the rewriting of blocks around them.
    document.SetParBackground(7, 0x111111);
    document.SetParHidden(8, true);
    document.SetParFoldData(8, 5);
    const QString longer(300, u'x'); // grows blocks past their limit
    std::vector<TPlusSpanEdit> edits;
    // Visits 0, 3, 6 up to 39: 14 paragraphs with two spans each, 28 in all, in rising order as
    // ReplaceSpans demands.
    for (qsizetype par = 0; par < 40; par += 3) {
        edits.push_back({par, 0, 4, u"L"});
        edits.push_back({par, 5, 1, par % 2 ? QStringView(longer) : QStringView()});
    }
    // Runs from the last span to the first: an earlier replacement would shift the columns of
    // later ones in its paragraph, since Replace takes positions in the text as it stands.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        oneByOne.Replace({it->Par, it->Col}, {it->Par, it->Col + it->Length}, it->Text);
    const QString before = document.Text();
    TPlusAnchor mark(document, TPlusPos{3, 6});
    TRecorder recorder;
    document.AddListener(&recorder);
    document.ReplaceSpans(edits);
    document.RemoveListener(&recorder);
    EXPECT_EQ(document.Text(), oneByOne.Text());
    EXPECT_TRUE(document.Buffer().CheckInvariants());
    // 28 spans are heard as 14 edits, because the two spans in a paragraph are reported together.
    EXPECT_EQ(recorder.Calls.count("edit"), 14);
    EXPECT_EQ(recorder.Calls.count("before"), 1);
    EXPECT_EQ(recorder.Calls.count("changed"), 1);
    EXPECT_EQ(document.ParBackground(7), 0x111111);
    EXPECT_TRUE(document.ParHidden(8));
    EXPECT_EQ(document.ParFoldData(8), 5u);
    EXPECT_EQ(mark.Pos(), (TPlusPos{3, 1 + 300 + 1})); // "L 3" -> "L" + 300 x + "3", after the "3"
    document.Undo();
    EXPECT_EQ(document.Text(), before);
    EXPECT_EQ(mark.Pos(), (TPlusPos{3, 6}));
    EXPECT_FALSE(document.CanUndo());
    EXPECT_TRUE(document.Buffer().CheckInvariants());
    document.Redo();
    EXPECT_EQ(document.Text(), oneByOne.Text());
    EXPECT_TRUE(document.Buffer().CheckInvariants());

    // Replacements out of order, overlapping, outside their paragraph or
    // with a break are refused before anything changes.
    const QString now = document.Text();
    const std::vector<std::vector<TPlusSpanEdit>> bad = {
        {{2, 0, 1, u"a"}, {1, 0, 1, u"b"}},
        {{2, 0, 3, u"a"}, {2, 2, 1, u"b"}},
        {{2, 0, 999, u"a"}},
        {{99, 0, 0, u"a"}},
        {{2, 0, 1, u"a\nb"}},
    };
    for (const auto& edit : bad)
        EXPECT_THROW(document.ReplaceSpans(edit), EPlusRangeError);
    EXPECT_EQ(document.Text(), now);
}

// Replacements that empty whole paragraphs leave blocks too small to stand
// alone, one after another: each joins a neighbour (some a neighbour that is
// itself still to be tidied), and the text is what the replacements made one
// by one give.
TEST(PlusDocument, SpanReplacementsThatShrinkBlocksJoinThem)
{
    TPlusDocument document(TinyBlocks());
    TPlusDocument oneByOne(TinyBlocks());
    for (TPlusDocument* d : {&document, &oneByOne})
        d->InsertParagraphs(0, Numbered(40));
    // Taken while the paragraphs are full, as the measure for how far the block count must fall.
    const size_t blocksBefore = document.Buffer().Blocks().size();
    std::vector<TPlusSpanEdit> edits;
    // Of 40 paragraphs, 3, 10, 17, 24, 31 and 38 stay whole. Seven of the others shrink to "z" and
    // 27 become empty, so little is left to fill the blocks.
    for (qsizetype par = 0; par < 40; ++par)
        if (par % 7 != 3) // a few stay whole between the emptied ones
            edits.push_back({par, 0, document.ParagraphLength(par), par % 5 ? QStringView() : QStringView(u"z")});
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
        oneByOne.Replace({it->Par, it->Col}, {it->Par, it->Col + it->Length}, it->Text);
    const QString before = document.Text();
    document.ReplaceSpans(edits);
    EXPECT_EQ(document.Text(), oneByOne.Text());
    EXPECT_TRUE(document.Buffer().CheckInvariants());
    // The count must fall below half. The text alone would also be right with the small blocks
    // left as they are, so this is what proves the joining.
    EXPECT_LT(document.Buffer().Blocks().size() * 2, blocksBefore) << "small blocks joined";
    document.Undo();
    EXPECT_EQ(document.Text(), before);
    EXPECT_TRUE(document.Buffer().CheckInvariants());
}

// A replacement whose paragraphs were written into blocks elsewhere (by a
// worker) is the replacement its text makes: the same paragraphs, slots,
// anchors, edit heard, undo and redo, whether the blocks between its two
// ends are taken over (many of them here, with blocks of a few paragraphs)
// or there are too few and it is made as any other.
TEST(PlusDocument, ParagraphsWrittenElsewhereReplaceAsTheirTextDoes)
{
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QStringLiteral("new %1").arg(i);
    const QString manyText = many.join(u'\n');
    // The cases vary where the ends fall and how many paragraphs come in: 25 lines for the large
    // ones, 1, 2 and 4 for the small. With the final break, paragraph 30 keeps its whole text
    // behind the new lines.
    const struct {
        const char* Name;
        TPlusPos From;
        TPlusPos To;
        QString Text;
    } cases[] = {
        {"within paragraphs at both ends", {3, 2}, {30, 4}, manyText},
        {"whole lines, a final break", {3, 0}, {30, 0}, manyText + u'\n'},
        {"inserted at one place", {10, 3}, {10, 3}, manyText},
        {"the whole text", {0, 0}, {39, 7}, manyText},
        {"one paragraph", {3, 2}, {5, 1}, QStringLiteral("xyz")},
        {"two paragraphs", {3, 2}, {4, 1}, QStringLiteral("a\nb")},
        {"a few paragraphs", {3, 2}, {4, 1}, QStringLiteral("a\nb\nc\nd")},
    };
    // Keeps copies of the edits, so that the two documents' reports can be compared field by field
    // after the replacement.
    struct TEdits : IPlusDocumentListener {
        std::vector<TPlusEdit> Heard;
        void DocumentEdited(TPlusDocument&, const TPlusEdit& edit) override { Heard.push_back(edit); }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPlusDocument byText(TinyBlocks());
        TPlusDocument byBlocks(TinyBlocks());
        std::vector<std::unique_ptr<TPlusAnchor>> anchors[2];
        TEdits heard[2];
        TPlusPos ends[2];
        int side = 0;
        for (TPlusDocument* d : {&byText, &byBlocks}) {
            d->InsertParagraphs(0, Numbered(40));
            d->DeleteParagraphs(40, 1);
            d->ClearUndo();
            // The paragraph after the replaced range, held at 39 where the range already reaches
            // the last one.
            const qsizetype next = std::min<qsizetype>(c.To.Par + 1, 39);
            for (const qsizetype par : {c.From.Par, c.To.Par, next}) {
                // The values depend on the index, so attributes that land on the wrong paragraph
                // show up as a difference.
                d->SetParBackground(par, 0x101010 + par);
                d->SetParFoldData(par, quint32(par + 1));
            }
            // Anchors around both ends: at or near the start, in the next paragraph, at the end,
            // and in the paragraph after. Depending on the case, some fall inside the replaced
            // range and some outside it.
            for (const TPlusPos pos : {TPlusPos{c.From.Par, 1}, c.From, TPlusPos{c.From.Par + 1, 2}, c.To,
                                       TPlusPos{c.To.Par, 6}, TPlusPos{next, 1}})
                anchors[side].push_back(std::make_unique<TPlusAnchor>(*d, pos));
            d->AddListener(&heard[side]);
            ++side;
        }
        const QString before = byText.Text();
        ends[0] = byText.Replace(c.From, c.To, c.Text);
        // The options come from the document that will receive the paragraphs, so that they are
        // built to its settings.
        TBuildOptions options = byBlocks.TextBuildOptions();
        ends[1] = byBlocks.ReplaceWithParagraphs(c.From, c.To, TParagraphBuilder::Build(c.Text, options));
        EXPECT_EQ(Pars(byBlocks), Pars(byText));
        EXPECT_EQ(ends[1], ends[0]);
        EXPECT_TRUE(byBlocks.Buffer().CheckInvariants());
        // Equal text is not enough: background and fold data must also sit on the same paragraphs,
        // above all at the two ends where old and new text meet.
        for (qsizetype par = 0; par < byText.ParagraphCount(); ++par) {
            EXPECT_EQ(byBlocks.ParBackground(par), byText.ParBackground(par)) << par;
            EXPECT_EQ(byBlocks.ParFoldData(par), byText.ParFoldData(par)) << par;
        }
        for (size_t i = 0; i < anchors[0].size(); ++i)
            EXPECT_EQ(anchors[1][i]->Pos(), anchors[0][i]->Pos()) << "anchor " << i;
        // Stops here on a difference, because the loop below uses one index for both lists.
        ASSERT_EQ(heard[1].Heard.size(), heard[0].Heard.size());
        for (size_t i = 0; i < heard[0].Heard.size(); ++i) {
            EXPECT_EQ(heard[1].Heard[i].From, heard[0].Heard[i].From);
            EXPECT_EQ(heard[1].Heard[i].OldEnd, heard[0].Heard[i].OldEnd);
            EXPECT_EQ(heard[1].Heard[i].NewEnd, heard[0].Heard[i].NewEnd);
            EXPECT_EQ(heard[1].Heard[i].IdentityFromEnd, heard[0].Heard[i].IdentityFromEnd);
        }
        const QString after = byText.Text();
        // Both documents are held to byText's text before and after. Undo must restore it in one
        // step, leave nothing further, and Redo must bring the new text back.
        for (TPlusDocument* d : {&byText, &byBlocks}) {
            d->Undo();
            EXPECT_EQ(d->Text(), before);
            EXPECT_FALSE(d->CanUndo());
            d->Redo();
            EXPECT_EQ(d->Text(), after);
            EXPECT_TRUE(d->Buffer().CheckInvariants());
        }
        byText.RemoveListener(&heard[0]);
        byBlocks.RemoveListener(&heard[1]);
    }
}

TEST(PlusDocument, AnchorsFollowEdits)
{
    const TPlusPos at{5, 2};
    const struct {
        const char* name;
        TPlusPos anchor;
        std::function<void(TPlusDocument&)> edit;
        TPlusPos expected;
    } cases[] = {
        {"paragraphs 3-6 deleted", at, [](TPlusDocument& d) { d.DeleteParagraphs(3, 4); }, {3, 0}},
        {"paragraph inserted above", at, [](TPlusDocument& d) { d.InsertParagraphs(0, {"x"}); }, {6, 2}},
        {"paragraph inserted at its own start", {5, 0}, [](TPlusDocument& d) { d.InsertParagraphs(5, {"x"}); },
         {6, 0}},
        {"text typed before it", at, [](TPlusDocument& d) { d.Replace({5, 0}, {5, 0}, u"xyz"); }, {5, 5}},
        {"text typed at it stays after it", at, [](TPlusDocument& d) { d.Replace({5, 2}, {5, 2}, u"xyz"); }, {5, 2}},
        {"text typed after it", at, [](TPlusDocument& d) { d.Replace({5, 3}, {5, 3}, u"xyz"); }, {5, 2}},
        {"its paragraph joined to the one before", at,
         [](TPlusDocument& d) { d.Replace({4, d.ParagraphLength(4)}, {5, 0}, {}); }, {4, 8}},
        {"its paragraph split before it", at, [](TPlusDocument& d) { d.Replace({5, 1}, {5, 1}, u"\r\n"); }, {6, 1}},
        {"the text around it replaced", at, [](TPlusDocument& d) { d.Replace({4, 3}, {6, 1}, u"q\nr"); }, {4, 3}},
        {"the whole text set", at, [](TPlusDocument& d) { d.SetText(u"new"); }, {0, 0}},
        {"everything deleted", at, [](TPlusDocument& d) { d.DeleteParagraphs(0, 10); }, {0, 0}},
        {"the last paragraphs deleted", at, [](TPlusDocument& d) { d.DeleteParagraphs(5, 5); }, {4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPlusDocument document(TinyBlocks());
        // Replaces the whole text instead of inserting paragraphs, so there are exactly ten with
        // no empty one at the end; deleting five from index 5 then really reaches the end.
        document.Replace({0, 0}, document.EndPos(), Numbered(10).join(u'\n'));
        TPlusAnchor anchor(document, c.anchor);
        c.edit(document);
        EXPECT_EQ(anchor.Pos(), c.expected);
        // The offset must name the same place as the position, so both are checked after the edit.
        EXPECT_EQ(anchor.Offset(), document.OffsetOf(c.expected));
    }
}

TEST(PlusDocument, AnchorsRefusePositionsBeyondTheTextAndOutliveNothing)
{
    auto document = std::make_unique<TPlusDocument>();
    // Six units, the break counting as two: offset 4 is the "c", so {1, 0}, and offset 7 lies past
    // the end.
    document->SetText(u"ab\r\ncd");
    EXPECT_THROW(TPlusAnchor(*document, TPlusPos{2, 0}), EPlusRangeError);
    EXPECT_THROW(TPlusAnchor(*document, TPlusPos{0, 3}), EPlusRangeError);
    EXPECT_THROW(TPlusAnchor(*document, qsizetype(7)), EPlusRangeError);
    TPlusAnchor byOffset(*document, qsizetype(4));
    EXPECT_EQ(byOffset.Pos(), (TPlusPos{1, 0}));
    document->DisplayLineOf = [](TPlusPos pos) { return pos.Par * 3; };
    EXPECT_EQ(byOffset.Line(), 3);
    auto early = std::make_unique<TPlusAnchor>(*document, TPlusPos{0, 1});
    early.reset(); // an anchor freed first leaves the document's list
    // An edit after the release: it moves the anchors still listed, and would reach freed memory
    // if the early one had stayed there.
    document->Replace({0, 0}, {0, 0}, u"x");
    document.reset(); // the document freed first leaves its anchors detached
    EXPECT_EQ(byOffset.Document(), nullptr);
}

TEST(PlusDocument, ChangeCountAndEventsFollowTheText)
{
    TPlusDocument document;
    TRecorder recorder;
    document.AddListener(&recorder);
    const qint64 start = document.ChangeCount();
    document.SetText(u"abc");
    // Setting the text is heard as an edit, not as a reset. No "moved" follows, as no selection
    // change is reported for it.
    EXPECT_EQ(recorder.Calls, (QStringList{"before", "edit", "changed"}));
    recorder.Calls.clear();
    document.SetSelection({0, 1}, {0, 1});
    EXPECT_EQ(recorder.Calls, QStringList{"moved"});
    recorder.Calls.clear();
    // A compound operation: one before, one changed, one moved.
    document.BeginOperation();
    // The caret stands at column 1, so the insertion before it moves it; that is reported once,
    // when the operation ends.
    document.Replace({0, 0}, {0, 0}, u"x");
    document.Replace({0, 3}, {0, 3}, u"y");
    document.EndOperation();
    EXPECT_EQ(recorder.Calls, (QStringList{"before", "edit", "edit", "changed", "moved"}));
    recorder.Calls.clear();
    const qint64 beforeBreak = document.ChangeCount();
    document.SetLineBreak(pbLF);
    EXPECT_EQ(document.ChangeCount(), beforeBreak); // no change of the text
    EXPECT_EQ(recorder.Calls, QStringList{"linebreak"});
    // One for SetText and one for each Replace in the operation. The selection and the line break
    // add nothing.
    EXPECT_EQ(document.ChangeCount(), start + 3);
    document.RemoveListener(&recorder);
}

TEST(PlusDocument, AdoptsABufferBuiltElsewhere)
{
    TPlusDocument document;
    document.SetText(u"old text");
    // Placed away from the start, like the selection below, so that their return to {0, 0} is
    // visible.
    TPlusAnchor anchor(document, TPlusPos{0, 4});
    document.SetSelection({0, 2}, {0, 5});
    TRecorder recorder;
    document.AddListener(&recorder);
    const qint64 count = document.ChangeCount();
    // Takes the built paragraphs in place of the whole text. Listeners hear "reset" instead of
    // "edit", anchors and caret go to the start, and nothing is left to undo.
    document.AdoptParagraphs(TParagraphBuilder::Build(u"one\ntwo\n"));
    EXPECT_EQ(Pars(document), (QStringList{"one", "two", ""}));
    EXPECT_GT(document.ChangeCount(), count);
    EXPECT_FALSE(document.CanUndo());
    EXPECT_EQ(anchor.Pos(), (TPlusPos{0, 0}));
    EXPECT_EQ(document.Caret(), (TPlusPos{0, 0}));
    EXPECT_EQ(recorder.Calls, (QStringList{"before", "reset", "changed", "moved"}));
    document.RemoveListener(&recorder);
}

TEST(PlusDocument, CopyTextWritesWhatTextGives)
{
    TPlusDocument document;
    auto copied = [&document] {
        // One unit longer than the text and filled with '#': the last must survive the copy, which
        // shows that CopyText writes no terminator and nothing past TextLength().
        std::u16string out(std::size_t(document.TextLength()) + 1, u'#');
        document.CopyText(out.data());
        EXPECT_EQ(out.back(), u'#') << "wrote past TextLength()";
        out.pop_back();
        return QString::fromStdU16String(out);
    };
    EXPECT_EQ(copied(), QString());
    // Many blocks, an empty paragraph first and last, either break.
    const QString text = QStringLiteral("\n") + Numbered(20000).join(u'\n') + QStringLiteral("\n\u00E9\U0001F600\n");
    document.SetText(text);
    // The text has 20002 breaks, so TextLength() is that much greater with CRLF than with LF. The
    // lambda sizes its buffer anew in each round.
    for (const TPlusLineBreak lineBreak : {pbCRLF, pbLF}) {
        document.SetLineBreak(lineBreak);
        EXPECT_EQ(copied(), document.Text());
    }
}

TEST(PlusDocument, NullReplacementZeroEndsTheTextAtItsFirstNul)
{
    TPlusDocument document;
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    document.SetText(text);
    EXPECT_EQ(document.Text(), text); // NULs are kept as they are
    document.SetNullReplacement(0);
    // Sets the same string again under the new setting; the NUL at index 1 now ends the text, so
    // "b" is dropped.
    document.SetText(text);
    EXPECT_EQ(document.Text(), "a");
}
