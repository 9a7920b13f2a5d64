// The whole program in this process (its single instances, the main window
// with its bars and key filter) with keys sent through the window as the
// window system would send them: typing reaches the editor, the program's
// shortcuts run their commands wherever the focus is, and edit boxes keep
// their own keys.

#include "ProgramFixture.h"

#include "platform/ui/LoopGuard.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QtTest/QTest>

namespace {

using enum TEventId;

using ProgramKeysTest = ProgramTest;

// As after a dialog closed where no window manager gives the activation back:
// no window of the program is active.
void LeaveNoWindowActive()
{
    {
        QDialog other;
        other.show();
        other.activateWindow();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(ProgramKeysTest, TypingUndoAndTheClipboardKeysWorkInTheEditor)
{
    ASSERT_TRUE(Editor());
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Editor()->Memo().hasFocus() || Editor()->Memo().viewport()->hasFocus());

    Type(QStringLiteral("hello"));
    EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("hello"));

    Key(Qt::Key_A, Qt::ControlModifier); // select all (the Edit menu's shortcut)
    EXPECT_EQ(Editor()->Memo().SelLength() != 0, true);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier); // the filter's key: the Paste item
    EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("hellohello"));
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("hello"));

    // The edit menu follows: the document is modified.
    EXPECT_TRUE(Window->Bars().IsEnabled(QStringLiteral("SaveToolBtn")));
}

TEST_F(ProgramKeysTest, AnEditBoxKeepsItsOwnClipboardKeys)
{
    QLineEdit edit(Window.get());
    edit.setText(QStringLiteral("box"));
    edit.show();
    edit.setFocus();
    edit.selectAll();
    QCoreApplication::processEvents();
    const QString before = Editor()->Memo().Text();
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("pasted"));
    EXPECT_EQ(Editor()->Memo().Text(), before);
    edit.selectAll();
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("pasted"));
}

TEST_F(ProgramKeysTest, InsertSwitchesOverwriteForEveryEditorAndShowsIt)
{
    Editor()->Memo().setFocus();
    Key(Qt::Key_Insert);
    EXPECT_TRUE(Services->Dispatcher().State().Overwrite);
    EXPECT_TRUE(Editor()->Memo().Overwrite());
    Key(Qt::Key_Insert);
    EXPECT_FALSE(Editor()->Memo().Overwrite());
}

namespace {

QString W(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Whatever the layout gives goes in: letters beyond ASCII, signs, other
// scripts, characters beyond U+FFFF and composed input. A UTF-8 file keeps
// every one of them. An ANSI file keeps what its code page holds; for what it
// cannot hold, typed, composed or pasted, the program asks once: switched to
// UTF-8 the whole file is written in UTF-8, kept ANSI those characters
// become "?".
TEST_F(ProgramKeysTest, TypedTextOfEveryScriptIsSavedByteForByte)
{
    struct TRow
    {
        const char* Name;
        QByteArray Start;   // the file before
        QString Typed;      // through the keyboard
        QString Composed;   // then through an input method
        QByteArray Added;   // what the save appends to the file
        QString Pasted = {}; // then through the clipboard
        int Answer = -1;    // to the question about the code page, when it is asked
        QByteArray Whole = {}; // the file saved, when it is written afresh
    };
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray cafeUtf8("caf\xC3\xA9");
    const std::vector<TRow> rows = {
        {"UTF-8 ascii", bom + "x", W(u"hello"), {}, "hello"},
        {"UTF-8 latin", bom + "x", W(u"a\u00E9\u00FCb"), {}, "a\xC3\xA9\xC3\xBC" "b"},
        {"UTF-8 euro and cjk", bom + "x", W(u"\u20AC\u4E2D\u6587"), {}, "\xE2\x82\xAC\xE4\xB8\xAD\xE6\x96\x87"},
        {"UTF-8 emoji", bom + "x", W(u"a\U0001F600b"), {}, "a\xF0\x9F\x98\x80" "b"},
        {"UTF-8 dead key", bom + "x", W(u"c"), W(u"\u00E9"), "c\xC3\xA9"},
        {"ANSI latin", "caf\xE9", W(u"\u00E9\u00FC\u20AC"), {}, "\xE9\xFC\x80"},
        {"ANSI cjk and emoji kept", "caf\xE9", W(u"a\u4E2D\U0001F600b"), {}, "a??b", {}, 1},
        {"ANSI dead key", "caf\xE9", W(u"n"), W(u"\u00E8"), "n\xE8"},
        {"ANSI cjk and emoji switched", "caf\xE9", W(u"a\u4E2D\U0001F600b"), {}, {}, {}, 0,
         cafeUtf8 + "a\xE4\xB8\xAD\xF0\x9F\x98\x80" "b"},
        {"ANSI composed cjk switched", "caf\xE9", W(u"n"), W(u"\u4E2D"), {}, {}, 0, cafeUtf8 + "n\xE4\xB8\xAD"},
        {"ANSI paste kept", "caf\xE9", {}, {}, "hello ??? end", W(u"hello \u4E2D\u6587\U0001F600 end"), 1},
        {"ANSI paste switched", "caf\xE9", {}, {}, {}, W(u"hello \u4E2D\u6587\U0001F600 end"), 0,
         cafeUtf8 + "hello \xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80 end"},
    };
    int index = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString path = Folders().Path(QStringLiteral("typed%1.txt").arg(index++));
        ASSERT_TRUE(WriteBytes(path, row.Start));
        TBrnCustomMemo* editor = Open(path);
        ASSERT_TRUE(editor);
        ASSERT_EQ(editor->FileName, path);
        Dialogs.Clear();
        if (row.Answer >= 0)
            Dialogs.QueueTaskAnswer(row.Answer);
        Key(Qt::Key_End, Qt::ControlModifier);
        TypeChars(row.Typed);
        if (!row.Composed.isEmpty())
            Compose(QStringLiteral("\u00B4"), row.Composed);
        if (!row.Pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(row.Pasted);
            Key(Qt::Key_V, Qt::ControlModifier);
        }
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(ReadBytes(path), row.Whole.isEmpty() ? row.Start + row.Added : row.Whole);
        EXPECT_EQ(Dialogs.Shown().size(), row.Answer >= 0 ? 1u : 0u) << "one question, only when it is needed";
        EXPECT_EQ(Dialogs.Pending(), 0u);
    }
}

// Keys typed while a file loads (its wait lets them in) would reach an
// editor that takes none: they wait, and come once the text is in, in their
// order, a shortcut among them; nothing lands in the document meanwhile.
TEST_F(ProgramKeysTest, KeysTypedWhileAFileLoadsComeOnceTheTextIsIn)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("line %1").arg(i);
    const QString path = Folders().Path(QStringLiteral("loading.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join(u'\n').toUtf8());
    file.close();

    TBrnCustomMemo* editor = Editor();
    ASSERT_TRUE(editor);
    editor->Memo().setFocus();
    QCoreApplication::processEvents();
    const TBrnNotifyEvent started = editor->OnStreamStart;
    bool typed = false;
    QString duringLoad;
    editor->OnStreamStart = [&](TBrnCustomMemo* loading) {
        started(loading);
        Key(Qt::Key_End, Qt::ControlModifier);
        Type(QStringLiteral("z"));
        Key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier); // Increase Indent
        duringLoad = loading->Memo().Text();
        typed = true;
    };
    EXPECT_EQ(Services->Dispatcher().HandleEvent(nullptr, TEventId::evOpenFile, {.S = path}), 0);
    editor->OnStreamStart = started;
    ASSERT_TRUE(typed);
    EXPECT_TRUE(duringLoad.isEmpty()) << duringLoad.left(40).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Services->Dispatcher().HasPutOffWork(); }, 5000));
    ASSERT_EQ(Editor(), editor);
    EXPECT_EQ(editor->Memo().Paragraph(1999), QStringLiteral("\tline 1999z"));
    EXPECT_EQ(editor->Memo().Paragraph(1998), QStringLiteral("line 1998"));
    EXPECT_EQ(editor->Memo().ParagraphCount(), 2000);
}

// Keys typed while work that lets the events run is on the stack (a change in
// parts before its progress window shows, a replace) would act inside it, on
// a text it is about to change: they wait for it, and come in their order
// once it is over. The menu key opens the document's menu at the caret.
TEST_F(ProgramKeysTest, KeysTypedWhileWorkRunsComeOnceItIsOverAndTheMenuKeyOpensTheMenu)
{
    QString duringWork = QStringLiteral("not run");
    QAction work(Window.get());
    work.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    work.setShortcutContext(Qt::WindowShortcut);
    Window->addAction(&work);
    QObject::connect(&work, &QAction::triggered, [&] {
        // The user types on meanwhile, the first time the events run.
        QTimer::singleShot(0, Window.get(), [this] {
            Type(QStringLiteral("xy"));
            Key(Qt::Key_End, Qt::ControlModifier);
        });
        const TLoopGuard guard(QStringLiteral("Change of the text"));
        for (int turn = 0; turn < 20; ++turn)
            QCoreApplication::processEvents();
        duringWork = Editor()->Memo().Text();
    });
    Editor()->Memo().SetText(QStringLiteral("text"));
    Editor()->Memo().SetSelStart(0);
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();
    Key(Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(duringWork, QStringLiteral("text"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Services->Dispatcher().HasPutOffWork(); }, 5000));
    Type(QStringLiteral("z"));
    EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("xytextz"));
    Window->removeAction(&work);

    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, {Qt::Key_F10, Qt::ShiftModifier}}) {
        SCOPED_TRACE(key == Qt::Key_Menu ? "the menu key" : "Shift+F10");
        Key(key, modifiers);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->objectName(), QStringLiteral("MainPopupMenu"));
        const QRect caret(Editor()->Memo().viewport()->mapToGlobal(Editor()->Memo().CaretPoint()),
                          QSize(1, 2 * Editor()->Memo().LineHeight()));
        EXPECT_TRUE(caret.contains(menu->geometry().topLeft())) << "at the caret";
        menu->close();
        EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("xytextz")) << "the key types nothing";
    }
}

// Keys held back behind one that opens a dialog go into that dialog, as
// they would have had they been typed after it showed: the typed name and
// the Return that closes it; the document gets none of them.
TEST_F(ProgramKeysTest, HeldKeysAfterOneThatOpensADialogGoIntoTheDialog)
{
    QString entered;
    bool closedByKey = false;
    QAction ask(Window.get());
    ask.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    ask.setShortcutContext(Qt::WindowShortcut);
    Window->addAction(&ask);
    QObject::connect(&ask, &QAction::triggered, [&] {
        QDialog dialog(Window.get());
        QLineEdit edit(&dialog);
        QObject::connect(&edit, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
        QTimer::singleShot(5000, &dialog, &QDialog::reject); // should the keys go elsewhere
        edit.setFocus();
        closedByKey = dialog.exec() == QDialog::Accepted;
        entered = edit.text();
    });
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();
    const QString before = Editor()->Memo().Text();

    TMainWindowFlags& flags = Services->WindowLink().Flags();
    flags.Streaming = true; // a load waits for its worker
    Key(Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    // As after a dialog closed with no window manager to activate the
    // window again: the held shortcut still runs when it comes back.
    LeaveNoWindowActive();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    Type(QStringLiteral("ab"));
    Key(Qt::Key_Return);
    EXPECT_TRUE(entered.isEmpty());
    EXPECT_EQ(Editor()->Memo().Text(), before);
    flags.Streaming = false;
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Services->Dispatcher().HasPutOffWork(); }, 8000));
    EXPECT_TRUE(closedByKey);
    EXPECT_EQ(entered, QStringLiteral("ab"));
    EXPECT_EQ(Editor()->Memo().Text(), before);
}

// Keys the user types into the dialog that a held key opened, while the keys
// typed before it are still coming back, go in after those: the name typed
// during the load comes first, then what was typed once the dialog showed,
// then the Return that closes it. With a command put off behind the key that
// opened the dialog (it waits for the dialog to close), what is typed into
// the dialog goes straight in: held behind that command, it would never
// reach the dialog.
TEST_F(ProgramKeysTest, KeysTypedIntoADialogFollowTheHeldKeysBeforeThem)
{
    for (const bool commandBehind : {false, true}) {
        SCOPED_TRACE(commandBehind ? "a command put off behind the key" : "keys alone");
        QString entered;
        bool closedByKey = false;
        bool commandRan = false;
        QAction ask(Window.get());
        ask.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
        ask.setShortcutContext(Qt::WindowShortcut);
        Window->addAction(&ask);
        QObject::connect(&ask, &QAction::triggered, [&] {
            QDialog dialog(Window.get());
            QLineEdit edit(&dialog);
            QObject::connect(&edit, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
            QTimer::singleShot(5000, &dialog, &QDialog::reject); // should the keys go elsewhere
            edit.setFocus();
            // The user goes on typing as soon as the dialog shows.
            QTimer::singleShot(0, &dialog, [&dialog] {
                for (const char c : {'c', 'd'})
                    QTest::keyClick(dialog.windowHandle(), c);
                QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
            });
            closedByKey = dialog.exec() == QDialog::Accepted;
            entered = edit.text();
        });
        Editor()->Memo().setFocus();
        QCoreApplication::processEvents();
        const QString before = Editor()->Memo().Text();

        TMainWindowFlags& flags = Services->WindowLink().Flags();
        flags.Streaming = true; // a load waits for its worker
        Key(Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
        if (commandBehind)
            Services->Dispatcher().PutOff([&] { commandRan = true; }, true);
        else
            Type(QStringLiteral("ab"));
        flags.Streaming = false;
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Services->Dispatcher().HasPutOffWork(); }, 8000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, 8000));
        EXPECT_TRUE(closedByKey);
        EXPECT_EQ(entered, commandBehind ? QStringLiteral("cd") : QStringLiteral("abcd"));
        EXPECT_EQ(commandRan, commandBehind);
        EXPECT_EQ(Editor()->Memo().Text(), before);
        Window->removeAction(&ask);
    }
}

// Ctrl+S, then at once more typing and a key that opens a dialog: the save
// lets events in before its write starts, and what was typed after its key
// went into the text it wrote, the dialog opened inside the save, and the
// save waited for the dialog. The save writes the text of the moment its key
// was pressed and is over before the next key runs; the typing lands in the
// document after it, and the keys after the dialog's key go into the dialog.
TEST_F(ProgramKeysTest, KeysAfterASaveWaitForItToFinish)
{
    const QString path = Folders().Path(QStringLiteral("saved.txt"));
    ASSERT_TRUE(WriteBytes(path, "first"));
    TBrnCustomMemo* editor = Open(path);
    ASSERT_TRUE(editor);
    Key(Qt::Key_End, Qt::ControlModifier);
    Type(QStringLiteral("m"));

    bool savingWhenAsked = true;
    QByteArray fileWhenAsked;
    QString entered;
    QAction ask(Window.get());
    ask.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    ask.setShortcutContext(Qt::WindowShortcut);
    Window->addAction(&ask);
    QObject::connect(&ask, &QAction::triggered, [&] {
        savingWhenAsked = editor->Streaming || Services->Dispatcher().NestingCount() > 0;
        fileWhenAsked = ReadBytes(path);
        QDialog dialog(Window.get());
        QLineEdit edit(&dialog);
        QObject::connect(&edit, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
        QTimer::singleShot(5000, &dialog, &QDialog::reject); // should the keys go elsewhere
        edit.setFocus();
        dialog.exec();
        entered = edit.text();
    });
    // Typed while the save command runs: the first turn of the event loop
    // inside it gives them.
    TCommandTable& commands = Services->Dispatcher().Commands();
    const TMainHandler save = *commands.FindMain(evSaveDocument);
    commands.ReplaceMain(evSaveDocument, [this, save](TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs& a) {
        QTimer::singleShot(0, Window.get(), [this] {
            Type(QStringLiteral("x"));
            Key(Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
            Type(QStringLiteral("ab"));
            Key(Qt::Key_Return);
        });
        return save(d, sender, id, a);
    });
    Key(Qt::Key_S, Qt::ControlModifier);
    commands.ReplaceMain(evSaveDocument, save);
    EXPECT_EQ(ReadBytes(path), "firstm");
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return !Services->Dispatcher().HasPutOffWork() && !QApplication::activeModalWidget(); }, 8000));
    EXPECT_FALSE(savingWhenAsked);
    EXPECT_EQ(fileWhenAsked, "firstm");
    EXPECT_EQ(entered, QStringLiteral("ab"));
    EXPECT_EQ(editor->Memo().Text(), QStringLiteral("firstmx"));
    EXPECT_EQ(ReadBytes(path), "firstm");
    Window->removeAction(&ask);
}

// Where no window manager gives the activation back after a dialog closed,
// the window's shortcuts still run: Ctrl+Shift+I indents the selected lines
// rather than typing over them the Tab that its key carries.
TEST_F(ProgramKeysTest, TheWindowsShortcutsRunWhenNoWindowIsActive)
{
    TBrnCustomMemo* editor = Editor();
    ASSERT_TRUE(editor);
    editor->Memo().SetText(QStringLiteral("one\ntwo").replace(u'\n', editor->GetLineBreakText()));
    editor->Memo().setFocus();
    QCoreApplication::processEvents();
    Key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(editor->Memo().HasSelection());
    LeaveNoWindowActive();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    // As X11 gives it: the key with the control character as its text.
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::sendKeyEvent(QTest::Press, Window->windowHandle(), Qt::Key_I, QStringLiteral("\t"), ctrlShift);
    QTest::sendKeyEvent(QTest::Release, Window->windowHandle(), Qt::Key_I, QStringLiteral("\t"), ctrlShift);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->Memo().Paragraph(0), QStringLiteral("\tone"));
    EXPECT_EQ(editor->Memo().Paragraph(1), QStringLiteral("\ttwo"));
    EXPECT_EQ(QApplication::activeWindow(), Window.get());
}

namespace {

// A right click on the editor at a place in its text, as the user gives it:
// the editor's menu opens (and takes the state of that moment), then Escape
// closes it.
void RightClickAndClose(TBrnCustomMemo& editor, TPlusPos at)
{
    TCustomPlusMemo& memo = editor.Memo();
    const QPoint point = memo.PointOfPos(at) + QPoint(1, 2);
    QTest::mouseClick(memo.viewport(), Qt::RightButton, {}, point);
    QCoreApplication::processEvents();
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_TRUE(menu) << "the editor's menu did not open";
    QTest::keyClick(menu, Qt::Key_Escape);
    QCoreApplication::processEvents();
    ASSERT_FALSE(QApplication::activePopupWidget());
}

} // namespace

// The editor's menu sets its items for the selection it finds when it opens.
// A key pressed later finds its item as the item's own menu would show it at
// that moment: after a right click without a selection, a selection made by
// keys is changed in case, cut and copied by the keys, in either editor kind
// and in the split view; once the selection is gone again, the same keys
// leave text and clipboard alone.
TEST_F(ProgramKeysTest, EditKeysFollowTheSelectionMadeAfterTheEditorsMenuShowed)
{
    struct Row
    {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char16_t* Text; // afterwards
        const char16_t* Clipboard; // afterwards
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    const Row rows[] = {
        {"Upper Case", Qt::Key_K, ctrlShift, u"HELLO WORLD\nnext", u"before"},
        {"Lower Case", Qt::Key_L, ctrlShift, u"hello world\nnext", u"before"},
        {"Cut", Qt::Key_X, ctrl, u"\nnext", u"Hello World"},
        {"Copy", Qt::Key_C, ctrl, u"Hello World\nnext", u"Hello World"},
    };
    TOvEventHandler& d = Services->Dispatcher();
    for (const int kind : {pkUnicode, pkAnsi}) {
        for (const bool split : {false, true}) {
            for (const Row& row : rows) {
                SCOPED_TRACE(testing::Message() << row.Name << (kind == pkAnsi ? ", ANSI" : ", Unicode")
                                                << (split ? ", split view" : ""));
                d.HandleEvent(nullptr, evNewDocument, {.J1 = kind});
                QCoreApplication::processEvents();
                auto* page = qobject_cast<TEditorParentFrm*>(Services->Pages().CurrentPage());
                ASSERT_TRUE(page);
                TBrnCustomMemo* editor = page->MainEditor();
                if (split) {
                    d.HandleViewEvent(nullptr, evSplitHorizontal);
                    QCoreApplication::processEvents();
                    editor = page->SplitEditor();
                }
                ASSERT_TRUE(editor);
                ASSERT_EQ(editor->MemoKind, kind == pkAnsi ? mkAnsi : mkUnicode);
                TCustomPlusMemo& memo = editor->Memo();
                memo.SetText(QStringLiteral("Hello World\nnext").replace(u'\n', editor->GetLineBreakText()));
                memo.setFocus();
                QCoreApplication::processEvents();
                ASSERT_EQ(Services->Pages().GetActiveMemo(), editor);
                const auto text = [&] { return memo.Text().replace(editor->GetLineBreakText(), QStringLiteral("\n")); };
                QGuiApplication::clipboard()->setText(QStringLiteral("before"));

                // No selection where the menu opens.
                RightClickAndClose(*editor, {1, 2});
                ASSERT_FALSE(memo.HasSelection());
                Key(Qt::Key_Home, Qt::ControlModifier);
                Key(Qt::Key_End, Qt::ShiftModifier);
                ASSERT_EQ(memo.SelText(), u"Hello World");
                Key(row.Key, row.Modifiers);
                EXPECT_EQ(text(), QString::fromUtf16(row.Text));
                EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf16(row.Clipboard));

                // The other way round: the menu opens over a selection, which
                // goes before the key.
                memo.SetText(QStringLiteral("Hello World\nnext").replace(u'\n', editor->GetLineBreakText()));
                QGuiApplication::clipboard()->setText(QStringLiteral("before"));
                Key(Qt::Key_Home, Qt::ControlModifier);
                Key(Qt::Key_End, Qt::ShiftModifier);
                RightClickAndClose(*editor, {0, 2});
                ASSERT_EQ(memo.SelText(), u"Hello World");
                Key(Qt::Key_Home);
                ASSERT_FALSE(memo.HasSelection());
                Key(row.Key, row.Modifiers);
                EXPECT_EQ(text(), u"Hello World\nnext");
                EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before");
                EXPECT_FALSE(Window->Bars().IsEnabled(QStringLiteral("CutMenuItem")))
                    << "the item keeps the state the menu gave it over the selection";
            }
        }
    }
}

// The Insert items follow the page the same way: after the Edit menu showed
// with no page open, the keys insert into a page opened later.
TEST_F(ProgramKeysTest, InsertKeysWorkOnAPageOpenedAfterTheEditMenuShowedWithoutOne)
{
    TOvEventHandler& d = Services->Dispatcher();
    d.HandleEvent(nullptr, evCloseAllPages);
    QCoreApplication::processEvents();
    ASSERT_EQ(Services->Pages().Count(), 0);
    QMenu* edit = Window->Bars().Popup(QStringLiteral("EditMenu"));
    ASSERT_TRUE(edit);
    edit->popup(Window->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::processEvents();
    ASSERT_FALSE(Window->Bars().IsEnabled(QStringLiteral("TimeMenuItem")));
    QTest::keyClick(edit, Qt::Key_Escape);
    QCoreApplication::processEvents();

    d.HandleEvent(nullptr, evNewDocument, {.J1 = pkUnicode});
    QCoreApplication::processEvents();
    ASSERT_TRUE(Editor());
    Editor()->Memo().setFocus();
    QCoreApplication::processEvents();
    Key(Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(Editor()->Memo().Text().isEmpty());
}
