// Code completion: reading the completion file, the popup's list, its keys
// and filter, inserting the chosen name, a missing or blank file, and the
// popup's size across shows and runs.

#include "PartsTestSupport.h"

#include "editor/BrnMemoCCPopup.h"

#include "core/settings/RegistryHandlerU.h"
#include "platform/codepage/CodePage.h"

namespace {

// The completion file of the examples.
const QByteArray kFixture = "function Copy(S: string; Index, Count: Integer): string\r\n"
                            "class procedure Free\r\n"
                            "property Count: Integer\r\n"
                            "TStringList = class(TStrings)\r\n"
                            "Beep\r\n";

// Each test works on the one popup that CCPopup() returns, not on a popup of its own, so
// visibility, items and size left by one step are still there for the next. A test drives it
// either through an editor's keys or by passing a Request() straight to ShowCodeCompletion.
class CCPopupTest : public PartsTest
{
protected:
    // The pointer is dereferenced here, so CCPopup() must already give a live popup when the
    // fixture is built. The PartsTest base is constructed before this member, so whatever it sets
    // up is in place by then.
    CCPopupTest() : popup(*CCPopup()) {}

    // The folder is made first because writing a file does not create its parents. The path comes
    // from the same GetCCDocFileName call that Request() uses, so the popup reads exactly the file
    // written here.
    void WriteCompletionFile(const QString& className, const QByteArray& bytes)
    {
        const QString file = classes.GetCCDocFileName(className);
        QDir().mkpath(QFileInfo(file).absolutePath());
        WriteBytes(file, bytes);
    }

    // An editor with the text and the caret at the offset, the popup bound to it.
    TBrnMemo& EditorWith(const QString& text, qsizetype caret)
    {
        TBrnMemo& editor = Make<TBrnMemo>();
        editor.Memo().SetText(text);
        editor.Memo().SetSelStart(caret);
        // Binding comes last, once the text and caret are in place, so tests can call
        // ShowCodeCompletion directly without going through Ctrl+Space.
        editor.PrepareCodeCompletion();
        return editor;
    }

    // What the editor asks for on a trigger (showAll) or on Ctrl+Space.
    TCCShowRequest Request(TBrnCustomMemo& editor, bool showAll, const QString& className = QStringLiteral("TXT"))
    {
        // Items stays unset, so the list comes from CCFile. A test that wants the editor to supply
        // the items fills Items in afterwards, as the PAS case does.
        TCCShowRequest request;
        request.DocClass = className;
        request.CCFile = classes.GetCCDocFileName(className);
        request.ShowAll = showAll;
        request.Editor = &editor;
        request.MemoKind = editor.MemoKind;
        return request;
    }

    QStringList ShownNames() const
    {
        QStringList names;
        for (const TLineObject& item : popup.ShownItems())
            names << item.Name;
        return names;
    }

    // With no selection this gives "-", which equals no name in the fixture, so a comparison fails
    // readably instead of dereferencing null.
    QString SelectedName() const { return popup.SelectedNode() ? popup.SelectedNode()->Name : QStringLiteral("-"); }

    TBrnMemoCCPopup& popup;
};

} // namespace

TEST(CompletionFile, LinesReadAsKindDeclarationAndName)
{
    // Each row gives a raw line and the three parts expected from it. The kind word and one blank
    // are cut off, a semicolon is appended to form the declaration, and the name is what stands
    // before the first parenthesis, colon or semicolon. "property Count: Integer" thus gives
    // "Count: Integer;" and the name "Count".
    struct TCase {
        const char* Line;
        int Kind;
        const char* Declaration;
        const char* Name;
    } cases[] = {
        {"function Copy(S: string; Index, Count: Integer): string", ckFunction,
         "Copy(S: string; Index, Count: Integer): string;", "Copy"},
        {"class procedure Free", ckProcedure, "Free;", "Free"},
        {"property Count: Integer", ckProperty, "Count: Integer;", "Count"},
        {"TStringList = class(TStrings)", ckType, "= class(TStrings);", "= class"},
        {"Beep", ckWord, "Beep;", "Beep"},
        {"CONSTRUCTOR Create(AOwner: TComponent)", ckConstructor, "Create(AOwner: TComponent);", "Create"},
        {"destructor Destroy; override", ckDestructor, "Destroy; override;", "Destroy"},
        {"functional Foo", ckFunction, "Foo;", "Foo"}, // a plain prefix
        {"classic Foo", ckWord, "Foo;", "Foo"},
        {"function   Foo(X: Integer)", ckFunction, "  Foo(X: Integer);", "  Foo"}, // one blank separates
        {" \tBeep\t ", ckWord, "Beep;", "Beep"},
        {"   ", ckWord, ";", ""}, // blanks only: an item without a name
        {"procedure Add<T>(const Item: T)", ckProcedure, "Add<T>(const Item: T);", "Add<T>"},
    };
    for (const TCase& c : cases) {
        const std::optional<TLineObject> item = ParseCompletionLine(QString::fromLatin1(c.Line));
        // The optional is dereferenced in the checks below, so a line that gives no item must end
        // the test here.
        ASSERT_TRUE(item) << c.Line;
        EXPECT_EQ(item->Kind, c.Kind) << c.Line;
        EXPECT_EQ(item->Declaration, QString::fromLatin1(c.Declaration)) << c.Line;
        EXPECT_EQ(item->Name, QString::fromLatin1(c.Name)) << c.Line;
        EXPECT_EQ(item->Line, QString::fromLatin1(c.Line).trimmed()) << c.Line;
        // The name is always the start of the declaration, so the display text is the name in bold
        // followed by the remainder: "Free;" becomes "<B>Free</B>;". For the blank row the name is
        // empty and only "<B></B>;" is left.
        EXPECT_EQ(item->Display, QStringLiteral("<B>%1</B>").arg(item->Name) + item->Declaration.mid(item->Name.size()))
            << c.Line;
    }
    // Only a line with no characters gives no item. The row of three blanks above still gives one,
    // although its trimmed text is empty too.
    EXPECT_FALSE(ParseCompletionLine(QString())) << "an empty line gives no item";
}

TEST(CompletionFile, AnyLineBreakEndsALineAndUtf8AndTheCodePageBothRead)
{
    // CR LF counts as one break, while a lone CR or LF also ends a line. The break at the very end
    // adds no empty fifth entry.
    EXPECT_EQ(CompletionFileLines("a\r\nb\rc\nd\r\n"), (QStringList{"a", "b", "c", "d"}));
    // An empty line between two others is kept as an entry of its own, so dropping it is left to
    // later steps.
    EXPECT_EQ(CompletionFileLines("a\r\n\r\nb"), (QStringList{"a", "", "b"}));
    EXPECT_EQ(CompletionFileLines(""), QStringList());
    // A file written through the code page, as older lists are.
    const QByteArray bytes("caf\xE9");
    // A lone E9 at the end is an unfinished UTF-8 sequence, so the bytes cannot be read as UTF-8
    // and the code page is used. The expected value is decoded the same way, which keeps the check
    // valid under any system code page.
    EXPECT_EQ(CompletionFileLines(bytes), QStringList{TCodePage::System().Decode(bytes)});
    // What is written is UTF-8, and every character of it comes back.
    const QStringList list = {QStringLiteral("function \u03A9mega(\u00E9: T): \u4E2D"), QStringLiteral("\U0001F600 x")};
    EXPECT_EQ(CompletionFileLines(CompletionFileBytes(list.join(QStringLiteral("\r\n")))), list);
    // The three leading bytes are the UTF-8 byte order mark, which must not become part of the
    // first name. The literal is split after them because c, a and f are hex digits and would
    // otherwise be read into the \xBF escape.
    EXPECT_EQ(CompletionFileLines("\xEF\xBB\xBF" "caf\xC3\xA9"), QStringList{QStringLiteral("caf\u00E9")});
}

TEST_F(CCPopupTest, CtrlSpaceAfterCoThenEnterMakesCopy)
{
    WriteCompletionFile(QStringLiteral("TXT"), kFixture);
    TBrnMemo& editor = Make<TBrnMemo>();
    editor.Memo().SetText(u"x := Co;");
    // Offset 7 lies between "Co" and the semicolon: "x := " takes 5 characters and "Co" two more.
    editor.Memo().SetSelStart(7);
    int textChanges = 0;
    // The handler is attached after SetText, so the count covers only what the keys below cause.
    editor.OnTextChange = [&](TBrnCustomMemo* sender) {
        EXPECT_EQ(sender, &editor);
        ++textChanges;
    };

    Key(editor, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(popup.isVisible());
    EXPECT_TRUE(editor.CCPopupShown);
    EXPECT_EQ(ShownNames(), (QStringList{"Copy", "Count"})) << "names starting with co, in file order";
    EXPECT_EQ(SelectedName(), QStringLiteral("Copy"));
    const TCustomPlusMemo& memo = editor.Memo();
    // The popup's top-left corner sits one line height below the caret, in screen coordinates, so
    // the list does not cover the word being completed.
    EXPECT_EQ(popup.pos(), memo.viewport()->mapToGlobal(memo.CaretPoint() + QPoint(0, kLineHeight)));
    EXPECT_EQ(memo.Text(), QStringLiteral("x := Co;")) << "Ctrl+Space types nothing";

    Key(editor, Qt::Key_Return);
    EXPECT_EQ(memo.Text(), QStringLiteral("x := Copy;"));
    // The typed "Co" is replaced rather than added to: the word starts at 5 and "Copy" is 4 long,
    // which puts the caret at 9.
    EXPECT_EQ(memo.SelStart(), 9) << "the caret after the name";
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(editor.CCPopupShown);
    EXPECT_GT(textChanges, 0);
    EXPECT_TRUE(editor.DisplayName.endsWith(QStringLiteral(" *")));

    // Down chooses the next name; the text after the caret stays.
    editor.Memo().SetText(u"x := Co;y");
    editor.Memo().SetSelStart(7);
    Key(editor, Qt::Key_Space, Qt::ControlModifier);
    Key(editor, Qt::Key_Down);
    // A plain Space accepts the selection just as Return does, and the blank itself is not typed
    // into the text.
    Key(editor, Qt::Key_Space);
    EXPECT_EQ(memo.Text(), QStringLiteral("x := Count;y"));
}

TEST_F(CCPopupTest, NothingIsCompletedInAReadOnlyEditorOrACompareView)
{
    WriteCompletionFile(QStringLiteral("TXT"), kFixture);
    const struct {
        const char* Mode;
        void (*Enter)(TBrnMemo&);
    } modes[] = {
        {"read-only", [](TBrnMemo& e) { e.Memo().SetReadOnly(true); }},
        {"compare view", [](TBrnMemo& e) { e.SetCompareMode(true); }},
    };
    // Each mode is tried in two orders: entered before Ctrl+Space, where no list may open, and
    // entered while the list is open, where Return must close it without inserting anything.
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.Mode);
        TBrnMemo& editor = EditorWith(QStringLiteral("x := Co;"), 7);
        mode.Enter(editor);
        Key(editor, Qt::Key_Space, Qt::ControlModifier);
        EXPECT_FALSE(popup.isVisible()) << "Ctrl+Space opens no list";
        EXPECT_FALSE(editor.CCPopupShown);

        // A list that was open when the editor stopped taking text inserts nothing.
        TBrnMemo& other = EditorWith(QStringLiteral("x := Co;"), 7);
        Key(other, Qt::Key_Space, Qt::ControlModifier);
        ASSERT_TRUE(popup.isVisible());
        mode.Enter(other);
        Key(other, Qt::Key_Return);
        // The text is compared whole, so this also shows that Return added no line break.
        EXPECT_EQ(other.Memo().Text(), QStringLiteral("x := Co;"));
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(editor.Memo().Text(), QStringLiteral("x := Co;"));
    }
}

TEST_F(CCPopupTest, KeysWhileTheListShows)
{
    WriteCompletionFile(QStringLiteral("TXT"), kFixture);
    // LastKey stands for the key pressed before this one, and it matters for Backspace: after a
    // period the list closes, after a letter it stays as long as a word is left before the caret.
    struct TCase {
        std::uint16_t Key;
        TShiftState Shift;
        std::uint16_t LastKey;
        const char* Text; // the caret stands after "Co" or after "x := "
        bool Swallowed, Hidden, Inserted;
    } cases[] = {
        {VK_HOME, {}, 'O', "x := Co", true, false, false},
        {VK_END, {}, 'O', "x := Co", true, false, false},
        {VK_LEFT, {}, 'O', "x := Co", true, false, false},
        {VK_RIGHT, {}, 'O', "x := Co", true, false, false},
        {VK_ESCAPE, {}, 'O', "x := Co", true, true, false},
        {VK_SPACE, ssCtrl, 'O', "x := Co", true, true, false},
        {VK_RETURN, {}, 'O', "x := Co", true, true, true},
        {VK_SPACE, {}, 'O', "x := Co", true, true, true},
        {VK_RETURN, ssAlt, 'O', "x := Co", true, true, true},
        {VK_RETURN, ssShift, 'O', "x := Co", false, false, false},
        {VK_RETURN, ssCtrl, 'O', "x := Co", false, false, false},
        {VK_SPACE, ssShift, 'O', "x := Co", false, false, false},
        {VK_BACK, {}, VK_OEM_PERIOD, "x := Co", false, true, false}, // back over the "." that opened it
        {VK_BACK, {}, 'O', "x := Co", false, false, false},
        {VK_BACK, {}, 'O', "x := ", false, true, false}, // no word left
        {'A', {}, 'O', "x := Co", false, false, false},
        {VK_SHIFT, ssShift, 'O', "x := Co", false, false, false},
    };
    // One editor serves all rows, so the text, caret and CCLastKey are set anew before every show.
    TBrnMemo& editor = EditorWith(QString(), 0);
    for (const TCase& c : cases) {
        const QString text = QString::fromLatin1(c.Text);
        editor.Memo().SetText(text);
        editor.Memo().SetSelStart(text.size());
        editor.CCLastKey = c.LastKey;
        popup.ShowCodeCompletion(Request(editor, false));
        ASSERT_TRUE(popup.isVisible()) << c.Key;
        // KeyDown takes the key by reference and sets it to 0 when it has used it up, so it needs
        // a variable of its own here and the row keeps the original value for the messages.
        std::uint16_t key = c.Key;
        popup.KeyDown(&editor, key, c.Shift);
        const char* row = c.Text;
        EXPECT_EQ(key == 0, c.Swallowed) << "key " << c.Key << " shift " << int(c.Shift) << " " << row;
        EXPECT_EQ(!popup.isVisible(), c.Hidden) << "key " << c.Key << " shift " << int(c.Shift) << " " << row;
        // The starting texts hold at most "Co", so finding "Copy" can only mean that the first
        // match was inserted.
        EXPECT_EQ(editor.Memo().Text().contains(QStringLiteral("Copy")), c.Inserted)
            << "key " << c.Key << " shift " << int(c.Shift) << " " << row;
        // Several rows leave the list open; closing it here makes the next row start from a hidden
        // popup.
        popup.Hide();
    }
}

TEST_F(CCPopupTest, ArrowsStopAtTheEndsAndTypingNarrowsTheList)
{
    WriteCompletionFile(QStringLiteral("TXT"), kFixture);
    TBrnMemo& editor = EditorWith(QStringLiteral("x := "), 5);
    // A trigger shows everything that has a line.
    popup.ShowCodeCompletion(Request(editor, true));
    EXPECT_EQ(ShownNames(), (QStringList{"Copy", "Free", "Count", "= class", "Beep"}));
    std::uint16_t key = VK_UP;
    popup.KeyDown(&editor, key, {});
    EXPECT_EQ(SelectedName(), QStringLiteral("Copy")) << "Up on the first item";
    EXPECT_EQ(key, 0);
    // Four steps lead from the first of the five items to the last; the other two must leave the
    // selection there instead of wrapping round. The key is reloaded in each pass because KeyDown
    // zeroes it.
    for (int i = 0; i < 6; ++i) {
        key = VK_DOWN;
        popup.KeyDown(&editor, key, {});
    }
    EXPECT_EQ(SelectedName(), QStringLiteral("Beep")) << "Down on the last item";

    // The first key release right after showing with no word does not filter.
    key = 'C';
    // The text is still "x := " at this point, so there is no word at the caret to filter by.
    popup.KeyUp(&editor, key, {});
    EXPECT_EQ(ShownNames().size(), 5);
    // Then each release narrows to the word at the caret, in any letter case.
    editor.Memo().SetText(QStringLiteral("x := cO"));
    editor.Memo().SetSelStart(7);
    key = 'O';
    popup.KeyUp(&editor, key, {});
    EXPECT_EQ(ShownNames(), (QStringList{"Copy", "Count"}));
    EXPECT_EQ(SelectedName(), QStringLiteral("Copy"));
    editor.Memo().SetText(QStringLiteral("x := cox"));
    editor.Memo().SetSelStart(8);
    key = 'X';
    popup.KeyUp(&editor, key, {});
    // No name starts with "cox", so the list empties and the selection goes with it, but the popup
    // is not closed.
    EXPECT_TRUE(ShownNames().isEmpty());
    EXPECT_EQ(popup.SelectedNode(), nullptr);
    EXPECT_TRUE(popup.isVisible()) << "an empty list still shows";
    key = VK_RETURN;
    popup.KeyDown(&editor, key, {});
    EXPECT_EQ(editor.Memo().Text(), QStringLiteral("x := cox")) << "nothing chosen, nothing inserted";
}

TEST_F(CCPopupTest, AMissingFileIsReportedAtEveryAttemptAndABlankOneShowsNothing)
{
    WriteCompletionFile(QStringLiteral("TXT"), kFixture);
    TBrnMemo& editor = EditorWith(QStringLiteral("x"), 1);
    QStringList missing;
    // This handler only records the call, so the two attempts below can be counted without a
    // question being asked.
    popup.OnCCFileMissing = [&](TBrnMemoCCPopup*, const QString& className, const QString& fileName) {
        missing << className + u' ' + QFileInfo(fileName).fileName();
    };
    // A list is shown for TXT first, so the popup already holds items when the missing class is
    // asked for; those must not appear in its place.
    popup.ShowCodeCompletion(Request(editor, true));
    ASSERT_TRUE(popup.isVisible());
    popup.Hide();
    for (int attempt = 0; attempt < 2; ++attempt)
        popup.ShowCodeCompletion(Request(editor, true, QStringLiteral("C++")));
    EXPECT_EQ(missing, (QStringList{"C++ C++.cc", "C++ C++.cc"}));
    EXPECT_FALSE(popup.isVisible());

    // Once the file is there, the next attempt reads it.
    WriteCompletionFile(QStringLiteral("C++"), "int printf(const char* format, ...)\n");
    popup.ShowCodeCompletion(Request(editor, true, QStringLiteral("C++")));
    EXPECT_TRUE(popup.isVisible());
    // The line starts with none of the known kind words, so it is kept whole and the name runs up
    // to the parenthesis.
    EXPECT_EQ(ShownNames(), QStringList{"int printf"});
    popup.Hide();

    // Blank lines only: nothing shows and nothing is said.
    WriteCompletionFile(QStringLiteral("SQL"), "  \r\n\r\n\t\r\n");
    popup.ShowCodeCompletion(Request(editor, true, QStringLiteral("SQL")));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(missing.size(), 2);

    // A Pascal document's items come from the editor, anew every time.
    TCCShowRequest pascal = Request(editor, true, QStringLiteral("PAS"));
    pascal.Items = QStringList{QStringLiteral("TFoo"), QStringLiteral("procedure Run")};
    popup.ShowCodeCompletion(pascal);
    EXPECT_EQ(ShownNames(), (QStringList{"TFoo", "Run"}));
    popup.Hide();
    pascal.Items = QStringList{QStringLiteral("function Done: Boolean")};
    popup.ShowCodeCompletion(pascal);
    // The class is PAS both times and only Items differs, so items kept from the previous show
    // under the same class name would fail here.
    EXPECT_EQ(ShownNames(), QStringList{"Done"});
}

TEST_F(CCPopupTest, TheMissingFileQuestionCreatesTheFileOrSaysWhyItCouldNot)
{
    // A class name is put in first so that the clearing checked below can be seen.
    popup.ItemsClass = QStringLiteral("TXT");
    const QString file = Path(QStringLiteral("data/SyntaxDocs/NEW.cc"));
    // No: nothing is made.
    dialogs.QueueTaskAnswer(1);
    // The queued answer is the index of a button: 1 is "No" and 0 is "Yes", in the order of
    // Buttons. Answers have to be queued before the call, since it asks while it runs.
    CCMissingDocument(&popup, QStringLiteral("NEW"), file);
    EXPECT_TRUE(popup.ItemsClass.isEmpty()) << "the next attempt reads the file again";
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const TTaskDialogRequest& question = dialogs.Shown()[0].Task;
    EXPECT_EQ(question.Caption, QStringLiteral("Code Completion..."));
    EXPECT_EQ(question.Instruction, QStringLiteral("No Code Completion document!"));
    EXPECT_TRUE(question.Content.startsWith(
        QStringLiteral("There is no Code Completion document found for the current Document Class NEW.")));
    EXPECT_TRUE(question.Content.endsWith(
        QStringLiteral("Do you want to Create a new Code Completion document for NEW?")));
    EXPECT_EQ(question.Buttons, (QStringList{"Yes", "No"}));
    EXPECT_EQ(question.DefaultButton, -1);
    EXPECT_FALSE(QFileInfo::exists(file));

    // Yes: an empty file, and the news.
    dialogs.Clear();
    dialogs.QueueTaskAnswer(0);
    dialogs.QueueMessageAnswer(mrOk);
    CCMissingDocument(&popup, QStringLiteral("NEW"), file);
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).size(), 0);
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[1].Message.Message,
              QStringLiteral("The Code Completion document was created,\r\nYou can start editing it in the Syntax Setup form."));
    EXPECT_EQ(dialogs.Shown()[1].Message.DlgType, mtInformation);

    // A file that cannot be made is reported as such.
    WriteBytes(Path(QStringLiteral("blocker")), "not a folder");
    // "blocker" is an ordinary file, so no folder can be made beneath it and creating the document
    // has to fail.
    const QString impossible = Path(QStringLiteral("blocker/SyntaxDocs/NEW.cc"));
    dialogs.Clear();
    dialogs.QueueTaskAnswer(0);
    dialogs.QueueMessageAnswer(mrOk);
    CCMissingDocument(&popup, QStringLiteral("NEW"), impossible);
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    const TMessageRequest& report = dialogs.Shown()[1].Message;
    EXPECT_EQ(report.DlgType, mtError);
    EXPECT_FALSE(report.Message.contains(QStringLiteral("was created")));
    EXPECT_TRUE(report.Message.contains(QStringLiteral("could not be created")));
    EXPECT_TRUE(report.Message.contains(impossible));
}

TEST_F(CCPopupTest, TheSizeComesFromTheRegistryAndTheUsersSizeIsKept)
{
    WriteCompletionFile(QStringLiteral("TXT"), kFixture);
    TBrnMemo& editor = EditorWith(QStringLiteral("x"), 1);
    TRegistryHandler registry;
    registry.SaveCompletionPopupSize(300, 180);
    popup.ShowCodeCompletion(Request(editor, true));
    EXPECT_EQ(popup.size(), QSize(300, 180));
    // Taking the stored size while opening must not count as a resize by the user, or the first
    // hide request would be ignored.
    EXPECT_FALSE(popup.KeepOpen);

    // The user drags it larger: it stays open through the hide request, and
    // the next show keeps the size.
    popup.resize(350, 200);
    // A resize while the popup is visible sets KeepOpen. That holds off one hide request only: the
    // first RequestClose runs its timer out with the popup still open, and the second closes it.
    EXPECT_TRUE(popup.KeepOpen);
    popup.RequestClose();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !popup.HideTimer.isActive(); }));
    EXPECT_TRUE(popup.isVisible());
    popup.RequestClose();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popup.isVisible(); })) << "the next hide request is obeyed";
    EXPECT_EQ(popup.LastWidth, 350);
    popup.ShowCodeCompletion(Request(editor, true));
    EXPECT_EQ(popup.size(), QSize(350, 200));

    // The next run opens it at that size.
    RemoveEditorParts();
    // Both start at 0, so 350 by 200 can only have come from the registry, where it replaced the
    // 300 by 180 saved at the start.
    int width = 0;
    int height = 0;
    registry.LoadCompletionPopupSize(width, height);
    EXPECT_EQ(QSize(width, height), QSize(350, 200));
}

TEST_F(CCPopupTest, AClickChoosesAnItemAndADoubleClickInsertsIt)
{
    WriteCompletionFile(QStringLiteral("TXT"), kFixture);
    TBrnMemo& editor = EditorWith(QStringLiteral("x := "), 5);
    popup.ShowCodeCompletion(Request(editor, true));
    QListWidget* list = popup.TreeView();
    // Rows count from 0 in file order, so row 2 is "Count" and row 4, used below, is "Beep".
    // visualItemRect gives viewport coordinates, which is why the mouse events go to the viewport
    // and not to the list itself.
    const QPoint third = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(SelectedName(), QStringLiteral("Count"));
    EXPECT_TRUE(popup.KeepOpen) << "the user took to the list";
    EXPECT_EQ(editor.Memo().Text(), QStringLiteral("x := "));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(4)).center());
    EXPECT_EQ(editor.Memo().Text(), QStringLiteral("x := Beep"));
    EXPECT_FALSE(popup.isVisible());
    // Inserting ends the hold that the click placed on the popup, so the next show starts without
    // it.
    EXPECT_FALSE(popup.KeepOpen);
}
