// Keys typed in a quick row on a real X server with no window manager (run by
// the xtest_keys target under xvfb-run; the keys come from xdotool, as from a
// keyboard). The keys typed right after one that opens a dialog go into the
// dialog whole and in order, also those the X server sent before the dialog
// had the keyboard; those after the key that closes it go to the document;
// the keys typed after Ctrl+S wait for the save, which writes the text of the
// moment its key was pressed.

#include "../ProgramFixture.h"

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

using enum TEventId;

class KeysXTest : public ProgramTest
{
protected:
    bool Ready()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty() ||
            QGuiApplication::platformName() != u"xcb")
            return false;
        // Over the middle of the screen, where the pointer is: with no
        // window manager the X server gives the keys to the window under
        // the pointer once a dialog that had them has closed.
        Window->setGeometry(0, 0, 1000, 700);
        Window->activateWindow();
        return QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == Window->windowHandle(); }, 5000);
    }

    // The keys as xdotool names them, one after the other with the delay
    // between them, while the program goes on.
    void Keys(const QStringList& keys, int delayMs)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(delayMs)} + keys);
        ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    bool Settled()
    {
        return QTest::qWaitFor(
            [this] { return !Services->Dispatcher().HasPutOffWork() && !QApplication::activeModalWidget(); }, 8000);
    }
};

// A key that opens a dialog which takes a while to appear (a file dialog
// reads its folder first); what is typed into it is kept.
struct TSlowDialog
{
    QAction Action;
    QString Entered;
    int Opened = 0;
    std::function<void()> Opening;

    explicit TSlowDialog(QWidget* window) : Action(window)
    {
        Action.setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
        Action.setShortcutContext(Qt::WindowShortcut);
        window->addAction(&Action);
        QObject::connect(&Action, &QAction::triggered, [this, window] {
            ++Opened;
            if (Opening)
                Opening();
            QDialog dialog(window);
            QLineEdit edit(&dialog);
            QObject::connect(&edit, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
            QTimer::singleShot(5000, &dialog, &QDialog::reject); // should the keys go elsewhere
            edit.setFocus();
            QThread::msleep(60);
            dialog.exec();
            Entered = edit.text();
        });
    }
};

} // namespace

TEST_F(KeysXTest, KeysTypedRightAfterADialogsKeyGoIntoItAndThoseAfterItsReturnToTheDocument)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    TSlowDialog dialog(Window.get());
    TBrnCustomMemo* editor = Editor();
    ASSERT_TRUE(editor);
    editor->Memo().setFocus();
    // From keys a moment apart, as a person types, to keys all at once.
    for (const int delay : {40, 20, 5, 0}) {
        SCOPED_TRACE(testing::Message() << delay << " ms between the keys");
        editor->Memo().SetText(QString());
        const int opened = dialog.Opened;
        Keys({QStringLiteral("ctrl+shift+F12"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
              QStringLiteral("Return"), QStringLiteral("x"), QStringLiteral("y")},
             delay);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Opened == opened + 1 && Editor()->Memo().Text() == u"xy"; },
                                    8000))
            << dialog.Entered.toStdString() << " / " << Editor()->Memo().Text().toStdString();
        EXPECT_TRUE(Settled());
        EXPECT_EQ(dialog.Entered, QStringLiteral("abc"));
        EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("xy"));
    }
    // With no window manager no window is active now; the window's
    // shortcuts still run, and the key's Tab is not typed.
    Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+shift+i")}, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Editor()->Memo().Text() == u"\txy"; }, 5000))
        << Editor()->Memo().Text().toStdString();
}

// Ctrl+S on a document large enough for its save to take a moment, then at
// once more text and a key that opens a dialog: the file holds the text of
// the moment Ctrl+S was pressed, the dialog opens after the save and gets the
// keys typed after its key, and the text typed after Ctrl+S is in the
// document.
TEST_F(KeysXTest, KeysTypedAfterCtrlSWaitForTheSave)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    TSlowDialog dialog(Window.get());
    const QString path = Folders().Path(QStringLiteral("large.txt"));
    QByteArray text;
    for (int i = 0; i < 400000; ++i)
        text += "a line of the document to be saved, number " + QByteArray::number(i) + '\n';
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ASSERT_EQ(Services->Dispatcher().HandleEvent(nullptr, evOpenFile, {.S = path}), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Editor() && Editor()->FileName == path && !Editor()->Streaming; }));
    TBrnCustomMemo* editor = Editor();
    editor->Memo().setFocus();
    bool savingWhenOpened = true;
    dialog.Opening = [&] { savingWhenOpened = editor->Streaming || Services->Dispatcher().NestingCount() > 0; };
    Keys({QStringLiteral("ctrl+Home"), QStringLiteral("m")}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->Memo().Paragraph(0).startsWith(u"ma line"); }));

    Keys({QStringLiteral("ctrl+s"), QStringLiteral("x"), QStringLiteral("ctrl+shift+F12"), QStringLiteral("p"),
          QStringLiteral("q"), QStringLiteral("Return")},
         0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Opened == 1; }, 20000));
    EXPECT_TRUE(Settled());
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray written = saved.readAll();
    EXPECT_TRUE(written == "m" + text) << written.left(20).toStdString();
    EXPECT_FALSE(savingWhenOpened);
    EXPECT_EQ(dialog.Entered, QStringLiteral("pq"));
    EXPECT_TRUE(editor->Memo().Paragraph(0).startsWith(u"mxa line")) << editor->Memo().Paragraph(0).toStdString();
}
