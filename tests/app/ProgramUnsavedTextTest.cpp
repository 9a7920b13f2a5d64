// Unsaved text through the whole program: a reload and every way a page goes
// drop a document's edits, or the text of its split view, only after the
// user was asked and agreed; Enter keeps the text.

#include "ProgramFixture.h"

#include "app/commands/CompareCommands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/mainwindow/StatusBarU.h"
#include "app/shared/BarNames.h"
#include "app/pages/TabSetHandlerU.h"
#include "app/shared/StatusPanelEdges.h"

#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QMenu>
#include <QTabBar>
#include <QToolButton>

namespace {

using enum TEventId;

class ProgramUnsavedTextTest : public ProgramTest
{
protected:
    TOvEventHandler& D() const { return Services->Dispatcher(); }

    QString WriteFile(const QString& name, const QByteArray& bytes) const
    {
        return WriteTestFile(Folders().Path(name), bytes);
    }
    static QByteArray ReadFile(const QString& path) { return ReadTestFile(path); }

    TEditorParentFrm* CurrentPage() const { return qobject_cast<TEditorParentFrm*>(Services->Pages().CurrentPage()); }
    int PageCount() const { return Services->Pages().Count(); }

    // Types at the end of the editor's text, through the window as keys.
    void TypeInto(TBrnCustomMemo& editor, const QString& text)
    {
        editor.Memo().setFocus();
        QCoreApplication::processEvents();
        Key(Qt::Key_End, Qt::ControlModifier);
        Type(text);
    }

    QString TabText(int index) const { return Services->Tabs().TabSet()->tabText(index); }

    // The dialogs of a kind shown since the last Clear.
    std::vector<TFakeDialogService::TShown> Shown(TFakeDialogService::TKind kind) const
    {
        std::vector<TFakeDialogService::TShown> shown;
        for (const TFakeDialogService::TShown& one : Dialogs.Shown())
            if (one.Kind == kind)
                shown.push_back(one);
        return shown;
    }

    // Runs a menu item as a click on it does, once its menu has shown
    // (which enables its items).
    void Trigger(TEventId menuShows, const char* item)
    {
        D().HandleViewEvent(nullptr, menuShows);
        QAction* action = Window->Bars().Item(QString::fromLatin1(item));
        ASSERT_TRUE(action) << item;
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
        QCoreApplication::processEvents();
    }
};

// ---------------------------------------------------------------------------
// Reload

TEST_F(ProgramUnsavedTextTest, AReloadAsksBeforeItDropsUnsavedEditsAndEnterKeepsThem)
{
    enum TPath { ReloadButton, UpdatedYes };
    struct Row
    {
        const char* Name;
        TPath Path;
        bool Modified;
        int Answer; // to the reload question, when it comes
        bool Reloaded;
    };
    const Row rows[] = {
        {"Reload button, unmodified", ReloadButton, false, mrNo, true},
        {"Reload button, modified, Enter", ReloadButton, true, mrNo, false},
        {"Reload button, modified, closed", ReloadButton, true, mrCancel, false},
        {"Reload button, modified, Yes", ReloadButton, true, mrYes, true},
        {"File was updated: Yes, unmodified", UpdatedYes, false, mrNo, true},
        {"File was updated: Yes, modified", UpdatedYes, true, mrNo, true},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString name = QStringLiteral("reloaded%1.txt").arg(serial++);
        const QString path = WriteFile(name, "original text");
        TBrnCustomMemo* editor = Open(path);
        ASSERT_TRUE(editor);
        if (row.Modified)
            TypeInto(*editor, QStringLiteral("USER"));
        const QString before = editor->Memo().Text();
        ASSERT_EQ(before, row.Modified ? u"original textUSER" : u"original text");
        WriteFile(name, "another program's text");

        // The check the window's activation runs.
        Dialogs.Clear();
        Dialogs.QueueTaskAnswer(row.Path == UpdatedYes ? 0 : 1);
        D().HandleEvent(nullptr, evCheckFileChanged);
        const auto tasks = Shown(TFakeDialogService::dkTask);
        ASSERT_EQ(tasks.size(), 1u);
        EXPECT_EQ(tasks[0].Task.Instruction, u"File was updated!");
        // A modified document's question says what goes, and Enter keeps it.
        EXPECT_EQ(tasks[0].Task.Content.contains(u"unsaved changes"), row.Modified);
        if (row.Modified) {
            EXPECT_EQ(tasks[0].Task.DefaultButton, 1);
        }
        if (row.Path == ReloadButton) {
            QToolButton* reload = Window->dxMainStatusBar->Button(spReload);
            ASSERT_TRUE(reload && reload->isVisible());
            ASSERT_EQ(reload->text(), u"Reload");
            Dialogs.QueueMessageAnswer(row.Answer);
            reload->click();
            QCoreApplication::processEvents();
            // The question unanswered by Yes leaves the button for later.
            EXPECT_EQ(reload->isVisible(), !row.Reloaded);
        }
        const auto messages = Shown(TFakeDialogService::dkMessage);
        const bool asked = row.Path == ReloadButton && row.Modified;
        ASSERT_EQ(messages.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_TRUE(messages[0].Message.Message.contains(u"will be lost")) << messages[0].Message.Message.toStdString();
            EXPECT_EQ(MessageDlgDefaultButton(messages[0].Message), mbNo);
        }
        EXPECT_EQ(Dialogs.Unscripted(), 0);

        EXPECT_EQ(editor->Memo().Text(), row.Reloaded ? QStringLiteral("another program's text") : before);
        if (!row.Reloaded) {
            // The edits and their undo are there as they were.
            EXPECT_TRUE(editor->IsModified());
            Key(Qt::Key_Z, Qt::ControlModifier);
            EXPECT_EQ(editor->Memo().Text(), u"original text");
        }
        EXPECT_EQ(ReadFile(path), "another program's text");
        Dialogs.Clear();
        Dialogs.QueueTaskAnswer(1); // the close: no save
        D().HandleEvent(nullptr, evCloseAllPages);
        ASSERT_EQ(PageCount(), 0);
    }
}

// ---------------------------------------------------------------------------
// The split view's text

// The ways a page goes, with only its split view modified: each asks about
// that text; Cancel keeps the page and the text, "Don't Save" lets them go,
// "Save Split Window" writes the text to the file the save dialog names.
TEST_F(ProgramUnsavedTextTest, TextTypedInTheSplitViewIsAskedAboutOnEveryWayItsPageGoes)
{
    enum TWay { CloseButton, CloseOtherTabs, CloseAllTabs, Exit, ExitList, ExitListSaveAll };
    enum TAnswer { Save, DontSave, Cancel };
    struct Row
    {
        const char* Name;
        TWay Way;
        TAnswer Answer;
    };
    const Row rows[] = {
        {"tab's close button, Cancel", CloseButton, Cancel},
        {"tab's close button, Don't Save", CloseButton, DontSave},
        {"tab's close button, Save", CloseButton, Save},
        {"Close Other Tabs, Cancel", CloseOtherTabs, Cancel},
        {"Close Other Tabs, Save", CloseOtherTabs, Save},
        {"Close All Tabs, Cancel", CloseAllTabs, Cancel},
        {"Close All Tabs, Don't Save", CloseAllTabs, DontSave},
        {"Exit, Cancel", Exit, Cancel},
        {"Exit, Don't Save", Exit, DontSave},
        {"Exit, Save", Exit, Save},
        {"the exit list, Choose, Cancel", ExitList, Cancel},
        {"the exit list, Choose, Don't Save", ExitList, DontSave},
        {"the exit list, Choose, Save", ExitList, Save},
        {"the exit list, Save All", ExitListSaveAll, Save},
    };
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        if (serial > 0) {
            Stop();
            Start();
        }
        const QString path = WriteFile(QStringLiteral("document%1.txt").arg(serial), "the document");
        const QString saved = Folders().Path(QStringLiteral("split%1.txt").arg(serial++));
        TBrnCustomMemo* main = Open(path);
        ASSERT_TRUE(main);
        TEditorParentFrm* page = CurrentPage();
        ASSERT_TRUE(page);
        const int tag = page->PageTag;
        D().HandleViewEvent(nullptr, evSplitHorizontal);
        QCoreApplication::processEvents();
        TBrnCustomMemo* split = page->SplitEditor();
        ASSERT_TRUE(split);
        TypeInto(*split, QStringLiteral("typed in the split"));
        ASSERT_EQ(split->Memo().Text(), u"typed in the split");
        ASSERT_FALSE(main->IsModified());
        // The tab shows that its page holds unsaved text.
        EXPECT_TRUE(TabText(0).endsWith(u" *")) << TabText(0).toStdString();

        // A second page: the one left current (Close Other Tabs; Close All
        // Tabs is there only beside another), or a second modified document
        // (the exit list).
        const bool exitList = row.Way == ExitList || row.Way == ExitListSaveAll;
        if (row.Way == CloseOtherTabs || row.Way == CloseAllTabs || exitList) {
            D().HandleEvent(nullptr, evNewDocument, {.J1 = pkUnicode});
            QCoreApplication::processEvents();
            ASSERT_EQ(PageCount(), 2);
            if (exitList)
                TypeInto(*Services->Pages().GetMainMemo(), QStringLiteral("second"));
        }

        const int answer = row.Answer == Save ? 0 : row.Answer == DontSave ? 1 : 2;
        Dialogs.Clear();
        if (row.Way == ExitListSaveAll) {
            // "Closing Application...": Save All; the split view first, in page order.
            Dialogs.QueueTaskAnswer(0);
            Dialogs.QueueFileAnswer({saved});
            Dialogs.QueueFileAnswer({Folders().Path(QStringLiteral("second%1.txt").arg(serial))});
        } else {
            if (row.Way == ExitList)
                Dialogs.QueueTaskAnswer(2); // "Closing Application...": Choose; the split page comes first
            Dialogs.QueueTaskAnswer(answer);
            if (row.Answer == Save)
                Dialogs.QueueFileAnswer({saved});
            if (row.Way == ExitList && row.Answer != Cancel)
                Dialogs.QueueTaskAnswer(1); // the second document: not saved
        }

        switch (row.Way) {
        case CloseButton: {
            QTabBar* bar = Services->Tabs().TabSet();
            auto* button = qobject_cast<QAbstractButton*>(bar->tabButton(0, QTabBar::RightSide));
            if (!button)
                button = qobject_cast<QAbstractButton*>(bar->tabButton(0, QTabBar::LeftSide));
            ASSERT_TRUE(button);
            button->click();
            break;
        }
        case CloseOtherTabs:
            Trigger(evUpdateTabPopup, "CloseOtherTabsPopupItem");
            break;
        case CloseAllTabs:
            Trigger(evUpdateFileMenu, "CloseAllMenuItem");
            break;
        case Exit:
        case ExitList:
        case ExitListSaveAll:
            Trigger(evUpdateFileMenu, "ExitTrayItem");
            QCoreApplication::processEvents();
            break;
        }
        QCoreApplication::processEvents();

        const auto tasks = Shown(TFakeDialogService::dkTask);
        if (row.Way == ExitListSaveAll) {
            // The list names the split view; Save All saves it without a question of its own.
            ASSERT_EQ(tasks.size(), 1u);
            EXPECT_TRUE(tasks[0].Task.Content.contains(QStringLiteral("Split window of ") + path))
                << tasks[0].Task.Content.toStdString();
        }
        const auto splitQuestion =
            std::find_if(tasks.begin(), tasks.end(), [](const auto& shown) {
                return shown.Task.Instruction == u"Save the split window?";
            });
        if (row.Way != ExitListSaveAll) {
            ASSERT_NE(splitQuestion, tasks.end());
            EXPECT_EQ(splitQuestion->Task.Buttons, (QStringList{QStringLiteral("Save Split Window"),
                                                                QStringLiteral("Don't Save"), QStringLiteral("Cancel")}));
            EXPECT_EQ(splitQuestion->Task.DefaultButton, 0);
            EXPECT_TRUE(splitQuestion->Task.Content.contains(path)) << splitQuestion->Task.Content.toStdString();
        }
        EXPECT_EQ(Dialogs.Unscripted(), 0);
        EXPECT_EQ(Dialogs.Pending(), 0u);

        const bool pageStays = row.Answer == Cancel;
        if (row.Way == Exit || exitList)
            EXPECT_EQ(Window->isVisible(), pageStays); // the window closes with its pages
        else
            EXPECT_EQ(Services->Pages().PageViaTag(tag) != nullptr, pageStays);
        if (pageStays) {
            EXPECT_EQ(split->Memo().Text(), u"typed in the split");
        }
        EXPECT_EQ(QFile::exists(saved), row.Answer == Save);
        if (row.Answer == Save) {
            EXPECT_TRUE(ReadFile(saved).startsWith("typed in the split")) << ReadFile(saved).toStdString();
        }
        // The document's own file is as it was.
        EXPECT_EQ(ReadFile(path), "the document");
    }
}

// ---------------------------------------------------------------------------
// Comparing

// Two files of 200 lines, the second with lines changed, added and removed,
// so that both sides get rows that only line them up.
QByteArray NumberedLines(int count, const std::function<QByteArray(int)>& lineAt)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i) {
        const QByteArray line = lineAt(i);
        if (line.isNull())
            continue;
        text += line + '\n';
    }
    return text;
}

// The comparison's own rows, colours and the copy it loads are no edits of
// the user's: nothing asks about them, no save writes them, and a document's
// own typed text is saved as it is, without them.
TEST_F(ProgramUnsavedTextTest, ComparingTwoDocumentsNeverWritesTheRowsThatLineThemUp)
{
    enum TWay { CloseAll, Exit, CtrlSThenRestore };
    struct Row
    {
        const char* Name;
        TWay Way;
        bool Typed; // the user typed into right.txt before comparing
    };
    const Row rows[] = {
        {"Close All, nothing typed", CloseAll, false},
        {"Close All, typed before, Yes", CloseAll, true},
        {"Exit, nothing typed", Exit, false},
        {"Exit, typed before, Yes", Exit, true},
        {"Ctrl+S while comparing, then Restore", CtrlSThenRestore, true},
    };
    const QByteArray leftBytes = NumberedLines(200, [](int i) -> QByteArray { return QByteArray("line ") + QByteArray::number(i); });
    const QByteArray rightBytes = NumberedLines(200, [](int i) -> QByteArray {
        if (i >= 51 && i <= 53)
            return {}; // removed
        if (i == 20 || i == 120)
            return QByteArray("changed ") + QByteArray::number(i);
        if (i == 150)
            return QByteArray("line 150\nadded a\nadded b");
        return QByteArray("line ") + QByteArray::number(i);
    });
    // The plain text class the comparison's view takes is there, as in a
    // seeded data folder.
    const QString syntaxDocs = Folders().DataDir() + QStringLiteral("SyntaxDocs/");
    QDir().mkpath(syntaxDocs);
    ASSERT_TRUE(QFile::copy(QStringLiteral(OV_SOURCE_DIR "/data/SyntaxDocs/TXT_Syntax.xml"),
                            syntaxDocs + QStringLiteral("TXT_Syntax.xml")));
    int serial = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        if (serial > 0) {
            Stop();
            Start();
        }
        const QString leftPath = WriteFile(QStringLiteral("left%1.txt").arg(serial), leftBytes);
        const QString rightPath = WriteFile(QStringLiteral("right%1.txt").arg(serial++), rightBytes);
        // The first start's empty document goes, so that only the two are open.
        D().HandleEvent(nullptr, evCloseAllPages);
        ASSERT_TRUE(Open(leftPath));
        TBrnCustomMemo* right = Open(rightPath);
        ASSERT_TRUE(right);
        ASSERT_EQ(PageCount(), 2);
        if (row.Typed)
            TypeInto(*right, QStringLiteral("USER"));
        const QString ownText = right->Memo().Text();
        const bool modifiedBefore = right->IsModified();

        // The tab menu's "Compare with" > left.txt, as a click on it.
        QMenu menu;
        D().Commands().Window.FillCompareWithMenu(D(), menu);
        QAction* leftItem = nullptr;
        for (QAction* item : menu.actions())
            if (item->text() == leftPath)
                leftItem = item;
        ASSERT_TRUE(leftItem);
        Dialogs.Clear();
        leftItem->trigger();
        QCoreApplication::processEvents();
        TEditorParentFrm* page = CurrentPage();
        ASSERT_TRUE(page && page->SplitEditor());
        TBrnCustomMemo* split = page->SplitEditor();
        ASSERT_EQ(split->Memo().Text().toUtf8(), leftBytes);
        // The copy is nobody's edit.
        EXPECT_FALSE(split->IsModified());
        EXPECT_FALSE(SplitHoldsUnsavedText(*page));
        EXPECT_EQ(TabText(1).endsWith(u" *"), row.Typed) << TabText(1).toStdString();

        // The compare button.
        QAction* compare = Window->Bars().Item(QString::fromLatin1(SplitCompareBtn));
        ASSERT_TRUE(compare);
        compare->trigger();
        QCoreApplication::processEvents();
        ASSERT_TRUE(right->CompareMode);
        ASSERT_NE(right->Memo().Text(), ownText) << "the rows that line the sides up are shown";
        EXPECT_EQ(TabText(1).endsWith(u" *"), row.Typed) << TabText(1).toStdString();
        EXPECT_FALSE(right->Memo().CanUndo());
        EXPECT_EQ(Dialogs.Shown().size(), 0u);

        switch (row.Way) {
        case CloseAll:
            if (row.Typed)
                Dialogs.QueueTaskAnswer(0); // "Save changes to disk?": Yes
            Trigger(evUpdateFileMenu, "CloseAllMenuItem");
            break;
        case Exit:
            if (row.Typed)
                Dialogs.QueueTaskAnswer(0);
            Trigger(evUpdateFileMenu, "ExitTrayItem");
            break;
        case CtrlSThenRestore:
            right->Memo().setFocus();
            Key(Qt::Key_S, Qt::ControlModifier);
            Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
            D().HandleViewEvent(nullptr, evUpdateFileMenu);
            for (const char* item : {"SaveMenuItem", "SaveAsMenuItem", "SaveAllMenuItem"}) {
                EXPECT_FALSE(Window->Bars().Item(QString::fromLatin1(item))->isEnabled()) << item;
            }
            EXPECT_EQ(ReadFile(rightPath), rightBytes) << "a save key does nothing while comparing";
            ASSERT_TRUE(right->CompareMode);
            compare->trigger(); // now Restore
            QCoreApplication::processEvents();
            ASSERT_FALSE(right->CompareMode);
            EXPECT_EQ(right->Memo().Text(), ownText);
            EXPECT_EQ(right->IsModified(), modifiedBefore);
            EXPECT_FALSE(split->IsModified());
            EXPECT_EQ(split->Memo().Text().toUtf8(), leftBytes);
            // The typed text is the user's, and its undo is there.
            Key(Qt::Key_S, Qt::ControlModifier);
            EXPECT_FALSE(right->IsModified());
            break;
        }
        QCoreApplication::processEvents();

        const auto tasks = Shown(TFakeDialogService::dkTask);
        const bool asked = row.Typed && row.Way != CtrlSThenRestore;
        ASSERT_EQ(tasks.size(), asked ? 1u : 0u);
        if (asked) {
            EXPECT_EQ(tasks[0].Task.Instruction, u"Save changes to disk?");
        }
        EXPECT_EQ(Shown(TFakeDialogService::dkFile).size(), 0u) << "no Save As for a copy nobody typed";
        EXPECT_EQ(Dialogs.Unscripted(), 0);
        EXPECT_EQ(ReadFile(leftPath), leftBytes);
        EXPECT_EQ(ReadFile(rightPath), row.Typed ? rightBytes + "USER" : rightBytes);
    }
}

} // namespace
