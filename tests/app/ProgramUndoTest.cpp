// Undo and redo of a change of every line through the whole program: the
// Edit menu's keys, the editor's own keys and the tool bar's buttons all go
// through the program's command, which puts a long step back in parts.

#include "ProgramFixture.h"

#include "app/commands/ChangeProgress.h"
#include "app/commands/DocumentRoutines.h"
#include "platform/ui/CancelDlgU.h"

#include <QDialog>
#include <QFile>
#include <QTimer>
#include <QtTest/QTest>

#include <functional>

namespace {

using enum TEventId;

// Counts the operations that changed the text: an undo in parts is one for
// each part, one in a single go is one.
class TChangeCounter : public IPlusDocumentListener
{
public:
    explicit TChangeCounter(TPlusDocument& document) : m_document(document) { document.AddListener(this); }
    ~TChangeCounter() override { m_document.RemoveListener(this); }
    void DocumentChanged(TPlusDocument&) override { ++Changes; }
    int Changes = 0;

private:
    TPlusDocument& m_document;
};

class ProgramUndoTest : public ProgramTest
{
protected:
    // A file of lines opened through the program, its editor focused, with
    // parts of a few lines, so that every run crosses several.
    TBrnCustomMemo* OpenLines(int count, const QString& line, const QString& name = QStringLiteral("lines.txt"))
    {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << line.arg(i);
        const QString path = Folders().Path(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(lines.join(u'\n').toUtf8());
        file.close();
        TBrnCustomMemo* editor = Open(path);
        if (!editor || !QTest::qWaitFor([this] { return !Services->Dispatcher().HasPutOffWork(); }, 5000))
            return nullptr;
        editor->ShiftPart = 16;
        editor->Memo().Document().SetUndoBatch(8);
        editor->Memo().SetReplacePart(16);
        return editor;
    }

    // As after a modal window closed with no window manager to activate the
    // main window again: no window is active, and keys go to the window's
    // focus, the editor, past the window's shortcuts.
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
};

} // namespace

// An indent of every line undone and redone every way the user can ask for
// it, with the main window active and with none active: the text goes back
// exactly, and in parts.
TEST_F(ProgramUndoTest, AnIndentOfEveryLineUndoesAndRedoesInPartsEveryWay)
{
    TBrnCustomMemo* editor = OpenLines(200, QStringLiteral("line %1"));
    ASSERT_TRUE(editor);
    TCustomPlusMemo& memo = editor->Memo();
    const QString before = memo.Text();
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier); // Increase Indent
    const QString indented = memo.Text();
    ASSERT_EQ(memo.Paragraph(0), QStringLiteral("\tline 0"));
    ASSERT_EQ(memo.Paragraph(199), QStringLiteral("\tline 199"));

    using TAsk = std::function<void()>;
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers modifiers) { return [=, this] { Key(k, modifiers); }; };
    const auto button = [this](const char* name) {
        return [=, this] {
            Window->Bars().Click(QString::fromLatin1(name));
            QCoreApplication::processEvents();
        };
    };
    const struct {
        const char* Name;
        TAsk Undo;
        TAsk Redo;
    } ways[] = {
        {"Ctrl+Z, Ctrl+Y", key(Qt::Key_Z, Qt::ControlModifier), key(Qt::Key_Y, Qt::ControlModifier)},
        {"Ctrl+Z, Ctrl+Shift+Z", key(Qt::Key_Z, Qt::ControlModifier),
         key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier)},
        {"the tool bar", button("UndoToolBtn"), button("RedoToolBtn")},
    };
    for (const bool active : {true, false}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.Name) + (active ? "" : ", no window active"));
            if (!active) {
                LeaveNoWindowActive();
                ASSERT_EQ(QApplication::activeWindow(), nullptr);
            }
            ASSERT_EQ(Window->focusWidget(), &memo);
            TChangeCounter counter(memo.Document());
            way.Undo();
            ASSERT_TRUE(memo.Text() == before) << memo.Paragraph(0).toStdString();
            EXPECT_GE(counter.Changes, 3) << "in parts";
            EXPECT_TRUE(memo.CanRedo());
            EXPECT_FALSE(memo.CanUndo());

            counter.Changes = 0;
            way.Redo();
            ASSERT_TRUE(memo.Text() == indented) << memo.Paragraph(0).toStdString();
            EXPECT_GE(counter.Changes, 3) << "in parts";
            EXPECT_TRUE(memo.CanUndo());
            EXPECT_FALSE(memo.CanRedo());
            if (!active) {
                // Back as the window manager would leave it.
                QApplication::setActiveWindow(Window.get());
                QCoreApplication::processEvents();
            }
        }
    }
}

// Bookmarks on lines inside a stretch of a dense Replace All (one whose undo
// keeps the paragraphs rather than a record of each hit, put back a few
// paragraphs a part): undo and redo leave each on its line. One before or
// after the hits of its line keeps its column too; one between them may
// move within the line, whose hits go back as one piece.
TEST_F(ProgramUndoTest, BookmarksInADenseReplaceAllGoBackToTheirLinesOnUndo)
{
    TBrnCustomMemo* editor = OpenLines(300, QStringLiteral("a a a a %1"));
    ASSERT_TRUE(editor);
    TCustomPlusMemo& memo = editor->Memo();
    memo.Document().SetUndoKeepsParagraphsFrom(16);
    const QString before = memo.Text();
    // A line's start, between its hits, after them, the last line's end.
    const TPlusPos marks[] = {{5, 0}, {120, 3}, {121, 9}, {299, 11}};
    constexpr size_t kBetweenHits = 1;
    for (int k = 0; k < int(std::size(marks)); ++k) {
        memo.SetSelStart(memo.Document().OffsetOf(marks[k]));
        Key(Qt::Key(Qt::Key_1 + k), Qt::ControlModifier | Qt::ShiftModifier);
    }
    const auto places = [editor] {
        std::vector<TPlusPos> at;
        for (const TGutterBookmark& mark : GutterBookmarks(*editor))
            at.push_back({mark.Paragraph, mark.Column});
        return at;
    };
    const auto expectAt = [&](const std::vector<TPlusPos>& wanted) {
        const std::vector<TPlusPos> at = places();
        ASSERT_EQ(at.size(), wanted.size());
        for (size_t k = 0; k < at.size(); ++k) {
            EXPECT_EQ(at[k].Par, wanted[k].Par) << "bookmark " << k + 1;
            if (k != kBetweenHits) {
                EXPECT_EQ(at[k].Col, wanted[k].Col) << "bookmark " << k + 1;
            }
        }
    };
    const std::vector<TPlusPos> placed(std::begin(marks), std::end(marks));
    ASSERT_EQ(places(), placed);

    TSearchRequest request;
    request.FindText = QStringLiteral("a");
    request.ReplaceText = QStringLiteral("bc");
    request.CaseSensitive = true;
    Dialogs.QueueMessageAnswer(mrOk); // the count of replacements
    ASSERT_EQ(Services->Dispatcher().HandleSearchEvent(nullptr, evReplace, request), 0);
    ASSERT_EQ(memo.Paragraph(120), QStringLiteral("bc bc bc bc 120"));
    const QString replaced = memo.Text();
    const std::vector<TPlusPos> afterReplace = places();
    ASSERT_EQ(afterReplace[2], (TPlusPos{121, 13}));
    memo.setFocus();
    QCoreApplication::processEvents();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(memo.Text() == before);
        expectAt(placed);
        Key(Qt::Key_Y, Qt::ControlModifier);
        ASSERT_TRUE(memo.Text() == replaced);
        expectAt(afterReplace);
    }
}

// Keys typed while the progress window of an undo is up, but those that
// cancel it, are typed for the document: they wait for the undo to end and
// land then, in their order, where the same keys typed after it land.
TEST_F(ProgramUndoTest, KeysTypedWhileTheUndoProgressWindowIsUpLandAfterTheUndo)
{
    const auto undoAndType = [&](const QString& name, bool whileUp) {
        TBrnCustomMemo* editor = OpenLines(200, QStringLiteral("line %1"), name);
        if (!editor)
            return QStringLiteral("no editor");
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier); // Increase Indent
        // The window at once, and the events let through at every part.
        TChangeProgress::Clock = [now = qint64(0)]() mutable { return now += 1000; };
        bool typedWhileUp = false;
        QTimer watch;
        watch.callOnTimeout([&] {
            auto* progress = qobject_cast<TCancelDlg*>(QApplication::activeModalWidget());
            if (!progress)
                return;
            watch.stop();
            typedWhileUp = true;
            QTest::keyClick(progress->windowHandle(), 'x');
            QTest::keyClick(progress->windowHandle(), 'Y', Qt::ShiftModifier);
            QTest::keyClick(progress->windowHandle(), 'z');
        });
        if (whileUp)
            watch.start(0);
        Key(Qt::Key_Z, Qt::ControlModifier);
        TChangeProgress::Clock = nullptr;
        if (!whileUp)
            TypeChars(QStringLiteral("xYz"));
        EXPECT_EQ(typedWhileUp, whileUp);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Services->Dispatcher().HasPutOffWork(); }, 5000));
        return editor->Memo().Text();
    };
    const QString slowly = undoAndType(QStringLiteral("slowly.txt"), false);
    ASSERT_TRUE(slowly.contains(u"xYz")) << slowly.left(40).toStdString();
    const QString meanwhile = undoAndType(QStringLiteral("meanwhile.txt"), true);
    EXPECT_TRUE(meanwhile == slowly) << meanwhile.left(40).toStdString();
}
