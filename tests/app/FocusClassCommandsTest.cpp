// The save question before a page closes, the document class and highlight
// level of the current page, and the focus given back to an editor.

#include "DocumentsFixture.h"

#include "core/docclasses/FileHandlerU.h"
#include "editor/BrnMemo.h"

#include <QAction>

namespace {

using enum TEventId;

// Sends events to the dispatcher through the shared fixture and checks the return value, the
// editor's state and what the fakes recorded. Dialog answers are queued before the event goes out,
// because the handler asks its question while the event is still being handled. The class and
// highlight tests share a derived fixture that spies on two button and command updates, so their
// order and arguments can be compared. The sender matters throughout: a null sender acts on the
// current page, while a menu item is handled differently from an editor.
TEST_F(DocumentsTest, QuerySaveTable)
{
    struct Row
    {
        const char* Name;
        bool Modified;
        bool Named; // else the save asks for a name, which is cancelled
        // Index into the Yes, No, Cancel buttons checked below; a dismissed dialog has its own
        // value and must count as Cancel.
        int Answer;
        // 0 goes with an unmodified, saved or declined page, 2 with a question or a file name that
        // was cancelled.
        int Result;
        bool Asked;
        bool Saved;
    };
    const Row rows[] = {
        {"unmodified", false, true, 0, 0, false, false},
        {"yes", true, true, 0, 0, true, true},
        {"yes, but the save is cancelled", true, false, 0, 2, true, false},
        {"no", true, true, 1, 0, true, false},
        {"cancel", true, true, 2, 2, true, false},
        {"closed", true, true, TaskDialogDismissed, 2, true, false},
    };
    // Gives each row its own file, q0.txt to q5.txt, so text saved by one row cannot be read as
    // the result of another.
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        D->HandleEvent(nullptr, evCloseAllPages, {});
        // Written for the unnamed row too: its file keeps "text", so the comparison with "text+"
        // comes out false there as it should.
        const QString path = WriteFile(QStringLiteral("q%1.txt").arg(serial++), "text");
        if (row.Named) {
            ASSERT_EQ(Open(path), 0);
        } else {
            NewDocument(pkUnicode);
        }
        if (row.Modified)
            Type(QStringLiteral("+"));
        Dialogs.Clear();
        Dialogs.QueueTaskAnswer(row.Answer);
        // Yes on a page without a name leads on to the file dialog; cancelling there has to give
        // 2, as if the question itself had been cancelled.
        if (!row.Named)
            Dialogs.QueueFileCancel();

        EXPECT_EQ(D->HandleEvent(MainSender(), evQuerySaveDocument), row.Result);
        EXPECT_EQ(!Dialogs.Shown().empty(), row.Asked);
        if (row.Asked) {
            EXPECT_EQ(Dialogs.Shown()[0].Task.Buttons,
                      QStringList({QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}));
        }
        // The opened file holds "text" and the typed "+" makes it "text+", so finding that on disk
        // proves the save took place.
        EXPECT_EQ(ReadFile(path) == "text+", row.Saved);
        Dialogs.Clear();
        Main()->MarkSaved(); // nothing left to ask about
    }
}

TEST_F(DocumentsTest, TheQuestionShowsItsPageAndAboutASplitViewTheMainDocument)
{
    const QString path = WriteFile(QStringLiteral("main.txt"), "main");
    ASSERT_EQ(Open(path), 0); // an ANSI page
    auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
    page->ToggleSplit(1);
    Type(QStringLiteral("+"));
    NewDocument(pkUnicode);
    // The split page must be in the background here, or the later check that the question brought
    // it forward would pass without any switch.
    ASSERT_NE(Pages.CurrentPage(), page);

    Dialogs.QueueTaskAnswer(0);
    // The sender is the second editor of the split. Answer 0 is Yes, and "main+" on disk shows
    // that the page's main document was saved.
    EXPECT_EQ(D->HandleEvent(Widget(page->SplitEditor()), evQuerySaveDocument), 0);
    EXPECT_EQ(Pages.CurrentPage(), page);
    EXPECT_EQ(ReadFile(path), "main+");
}

class DocClassTest : public DocumentsTest
{
protected:
    // Registers one user class, which the tests reach as index 16. The spies come after the new
    // document, so updates sent while it is created do not appear in Calls().
    DocClassTest()
    {
        TFileHandler store(Folders().DataDir());
        store.AddClass(QStringLiteral("MyDoc"));
        NewDocument(pkUnicode);
        Spy(evUpdateHighlightLevelButton);
        Spy(evUpdateCommandStates);
    }
};

TEST_F(DocClassTest, ABuiltInClassFromTheMenuOrTheFileTypes)
{
    D->HandleEvent(nullptr, evSetDocumentClass, {.J1 = 3});
    // With no sender the handler has to press the menu item itself; a click has already done so,
    // as the next test shows.
    EXPECT_EQ(Fakes.MainWindow.SyntaxItems, std::vector<int>{3});
    ASSERT_EQ(Fakes.MainWindow.SyntaxButtons.size(), 1u);
    EXPECT_EQ(Fakes.MainWindow.SyntaxButtons[0].ClassIndex, 3);
    // A built-in class is passed by index alone; the name is filled in for a user class.
    EXPECT_TRUE(Fakes.MainWindow.SyntaxButtons[0].ClassName.isEmpty());
    EXPECT_EQ(PageFakes.Window.IconsAsked.back(), 3);
    EXPECT_EQ(Main()->DocClass, u"PAS");
    EXPECT_EQ(Fakes.Highlighting.Applied.back(), MainSender());
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evUpdateHighlightLevelButton, evUpdateCommandStates}));
    EXPECT_EQ(Calls()[0].J1, 3);

    // Menu and tab only: the editor keeps its class.
    const size_t applied = Fakes.Highlighting.Applied.size();
    // I2 = 1 limits the change to the display and J2 picks the page by its tag: the tab icon
    // becomes 8 while the editor stays PAS.
    D->HandleEvent(nullptr, evSetDocumentClass, {.I2 = 1, .J1 = 8, .J2 = Pages.CurrentPage()->PageTag});
    EXPECT_EQ(Main()->DocClass, u"PAS");
    EXPECT_EQ(Fakes.Highlighting.Applied.size(), applied);
    EXPECT_EQ(PageFakes.Window.IconsAsked.back(), 8);
}

TEST_F(DocClassTest, AUserClassShowsItsNameAndOutOfRangeDoesNothing)
{
    PageFakes.Window.IconsAsked.clear();
    QAction item;
    // Index 16 is the first one after the built-in classes, so it finds MyDoc.
    D->HandleEvent(&item, evSetDocumentClass, {.J1 = 16, .J2 = -2});
    EXPECT_TRUE(Fakes.MainWindow.SyntaxItems.empty()); // a click pressed the item itself
    ASSERT_EQ(Fakes.MainWindow.SyntaxButtons.size(), 1u);
    EXPECT_EQ(Fakes.MainWindow.SyntaxButtons[0].ClassName, u"MyDoc");
    EXPECT_TRUE(PageFakes.Window.IconsAsked.empty()); // no tab
    EXPECT_EQ(Main()->DocClass.toUpper(), u"MYDOC");

    // One user class ends the range at 16, so 17 is just past the end and -1 just before the
    // start. The button count staying at 1 shows that neither got as far as the display.
    D->HandleEvent(nullptr, evSetDocumentClass, {.J1 = 17});
    D->HandleEvent(nullptr, evSetDocumentClass, {.J1 = -1});
    EXPECT_EQ(Fakes.MainWindow.SyntaxButtons.size(), 1u);
    EXPECT_EQ(Main()->DocClass.toUpper(), u"MYDOC");
}

TEST_F(DocClassTest, TheHighlightLevel)
{
    Main()->HighlightLevel = 3;
    D->HandleEvent(nullptr, evSetHighlightLevel, {.J1 = 3});
    EXPECT_TRUE(Calls().empty()); // the same level: nothing

    Main()->HighlightingApplied = true;
    // 0x102 has the low byte 2, which becomes the level, while the button update further down
    // still receives the whole 0x102.
    D->HandleEvent(nullptr, evSetHighlightLevel, {.J1 = 0x102}); // the low byte counts
    EXPECT_EQ(Main()->HighlightLevel, 2);
    EXPECT_TRUE(Main()->HighlightingApplied); // cleared, then applied again
    EXPECT_TRUE(Fakes.Highlighting.Removed.empty());

    // Level 0 takes the highlighting off with Reapply set, and also adds an entry to Applied,
    // which is why the count at the end is 3.
    D->HandleEvent(nullptr, evSetHighlightLevel, {.J1 = 0});
    ASSERT_EQ(Fakes.Highlighting.Removed.size(), 1u);
    EXPECT_TRUE(Fakes.Highlighting.Removed[0].Reapply);
    // One update for each real change; the first event, which repeated level 3, sent none.
    EXPECT_EQ(CalledIds(), std::vector<TEventId>({evUpdateHighlightLevelButton, evUpdateHighlightLevelButton}));
    EXPECT_EQ(Calls()[0].J1, 0x102);

    // A Sender that is no editor gives none.
    QAction item;
    D->HandleEvent(&item, evSetHighlightLevel, {.J1 = 3});
    D->HandleEvent(&item, evApplyHighlighting);
    D->HandleEvent(MainSender(), evApplyHighlighting, {.I2 = 1});
    EXPECT_EQ(Main()->HighlightLevel, 0);
    EXPECT_EQ(Fakes.Highlighting.Applied.size(), 3u); // the new document's, then the two level changes
}

TEST_F(DocumentsTest, TheFocusGoesBackWithTheSelectionAsItWas)
{
    NewDocument(pkUnicode);
    Type(QStringLiteral("some words here"));
    QLineEdit other(&Container);
    other.show();
    other.setFocus();

    // A menu item as Sender is no editor.
    QAction item;
    D->HandleEvent(&item, evFocusEditor);
    EXPECT_TRUE(other.hasFocus());

    // A selection made backwards keeps its extent.
    TCustomPlusMemo& memo = Main()->Memo();
    memo.SetSelStart(10);
    // Start 10 and length -5 cover offsets 5 to 10, the word "words". Normalising it to 5 and 5
    // would select the same text but move the caret to the other end.
    memo.SetSelLength(-5);
    D->HandleEvent(nullptr, evFocusEditor);
    EXPECT_TRUE(memo.hasFocus());
    EXPECT_EQ(memo.SelStart(), 10);
    EXPECT_EQ(memo.SelLength(), -5);

    // Nothing while the main window is still being made.
    other.setFocus();
    Fakes.MainWindow.Flags().FirstActivation = true;
    D->HandleEvent(nullptr, evFocusEditor);
    EXPECT_TRUE(other.hasFocus());
}

} // namespace
