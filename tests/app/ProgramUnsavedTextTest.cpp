// Unsaved text through the whole program: a reload drops a document's edits
// only after the user was asked and agreed; Enter keeps the text.

#include "ProgramFixture.h"

#include "app/mainwindow/StatusBarU.h"
#include "app/pages/TabSetHandlerU.h"
#include "app/shared/StatusPanelEdges.h"

#include <QFile>
#include <QAbstractButton>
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
        const QString path = Folders().Path(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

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

} // namespace
