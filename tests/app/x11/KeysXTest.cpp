// Keys typed in a quick row on a real X server with no window manager (run by
// the xtest_keys target under xvfb-run; the keys come from xdotool, as from a
// keyboard). The keys typed right after one that opens a dialog go into the
// dialog whole and in order, also those the X server sent before the dialog
// had the keyboard; those after the key that closes it go to the document;
// the keys typed after Ctrl+S wait for the save, which writes the text of the
// moment its key was pressed. The keys typed in a quick row end where the
// same keys typed slowly end: in the window that has the keyboard when each
// one's turn comes (a window the key before showed, the window under a
// dialog that closed, a menu), never lost, doubled or typed elsewhere.

#include "../ProgramFixture.h"

#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "platform/ui/QtDialogService.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

using enum TEventId;

class KeysXTest : public ProgramTest
{
protected:
    KeysXTest()
    {
        // A dialog that the keys fail to close would hold the test in its
        // loop for good: after a while it is closed, and the test fails.
        m_watchdog.setInterval(500);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal != m_modal) {
                m_modal = modal;
                m_modalSince.start();
            } else if (modal && m_modalSince.elapsed() > 15000) {
                ADD_FAILURE() << "a dialog stayed up: " << modal->metaObject()->className();
                modal->close();
            }
        });
        m_watchdog.start();
    }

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
    // With a command, that instead (a mouse move or click, as xdotool
    // writes it).
    void Keys(const QStringList& keys, int delayMs, const QString& command = {})
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
                      command.isEmpty() ? QStringList{QStringLiteral("key"), QStringLiteral("--delay"),
                                                      QString::number(delayMs)} +
                                              keys
                                        : command.split(u' '));
        ASSERT_TRUE(QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    bool Settled()
    {
        return QTest::qWaitFor(
            [this] { return !Services->Dispatcher().HasPutOffWork() && !QApplication::activeModalWidget(); }, 8000);
    }

    // The keys that type the text.
    static QStringList KeysOf(const QString& text)
    {
        QStringList keys;
        for (const QChar c : text) {
            if (c == u'.')
                keys << QStringLiteral("period");
            else if (c == u'/')
                keys << QStringLiteral("slash");
            else if (c == u'_')
                keys << QStringLiteral("underscore");
            else if (c == u'-')
                keys << QStringLiteral("minus");
            else if (c == u' ')
                keys << QStringLiteral("space");
            else
                keys << QString(c);
        }
        return keys;
    }

    QTimer m_watchdog;
    QPointer<QWidget> m_modal;
    QElapsedTimer m_modalSince;

    // Whether the run has a window manager (the runner says which).
    static bool UnderAWindowManager() { return !qEnvironmentVariableIsEmpty("ORVANTA_XTEST_WM"); }

    // Every other window closed and the document window back with the
    // keyboard, the editor with the text and its focus; the pointer over
    // the window.
    bool StartOver(const QString& text)
    {
        for (int i = 0; i < 16 && QApplication::activePopupWidget(); ++i)
            QApplication::activePopupWidget()->close();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top != Window.get() && top->isVisible())
                top->hide();
        QCoreApplication::processEvents();
        Keys({}, 0, QStringLiteral("mousemove 500 350"));
        Window->activateWindow();
        if (!QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == Window->windowHandle(); }, 5000))
            return false;
        TBrnCustomMemo* editor = Editor();
        if (!editor)
            return false;
        editor->Memo().SetText(text);
        editor->Memo().SetSelStart(0);
        editor->Memo().setFocus();
        QCoreApplication::processEvents();
        return Settled();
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

// Rows of keys that open a window and type into it, close it and type on,
// typed at once and 10 ms apart, end where they end typed slowly: the
// Find/Replace window (shown without being modal), the Open dialog, a
// question and a message, the menu bar.
TEST_F(KeysXTest, KeysTypedInAQuickRowEndWhereTheyEndTypedSlowly)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    TQtDialogService realDialogs;
    TScopedDialogService useRealDialogs(&realDialogs);
    const QString sentence = QStringLiteral("alpha beta gamma beta delta");
    const auto textIs = [this](const QString& text) {
        return [this, text] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return Editor() && Editor()->Memo().Text() == text; }, 8000))
                << (Editor() ? Editor()->Memo().Text().toStdString() : std::string("no editor"));
        };
    };
    const auto findOnly = QStringList{QStringLiteral("ctrl+f")} + KeysOf(QStringLiteral("gamma")) +
                          QStringList{QStringLiteral("Return")};
    int delay = 0;
    QTimer watch;
    QString messageSeen;
    const struct {
        const char* Name;
        QString Text;
        std::function<QStringList()> Keys;
        std::function<void()> Check;
        // Under twm, the same keys typed slowly end one way or the other.
        bool OnlyWithoutAWindowManager = false;
    } cases[] = {
        {"find, Return, type", sentence, [&] { return findOnly + KeysOf(QStringLiteral("xyz")); },
         textIs(QStringLiteral("alpha beta xyz beta delta"))},
        {"find, Return, type capitals", sentence, [&] { return findOnly + KeysOf(QStringLiteral("XYZ")); },
         textIs(QStringLiteral("alpha beta XYZ beta delta"))},
        {"replace", sentence, [&] { return QStringList{QStringLiteral("ctrl+r")} + KeysOf(QStringLiteral("qwerty")); },
         [&] {
             const auto typed = [] {
                 QWidget* focus = QApplication::focusWidget();
                 if (auto* combo = qobject_cast<QComboBox*>(focus))
                     return combo->currentText();
                 auto* edit = qobject_cast<QLineEdit*>(focus);
                 return edit ? edit->text() : QString();
             };
             EXPECT_TRUE(QTest::qWaitFor([&] { return typed() == u"qwerty"; }, 8000))
                 << typed().toStdString() << " in "
                 << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
             textIs(sentence)();
         }},
        {"open, Return, type", QString(),
         [&] {
             return QStringList{QStringLiteral("ctrl+o")} +
                    KeysOf(Folders().Path(QStringLiteral("o%1.txt").arg(delay))) +
                    QStringList{QStringLiteral("Return"), QStringLiteral("Q"), QStringLiteral("W")};
         },
         [&] {
             const QString path = Folders().Path(QStringLiteral("o%1.txt").arg(delay));
             EXPECT_TRUE(QTest::qWaitFor([&] { return Editor() && Editor()->FileName == path; }, 8000));
             textIs(QStringLiteral("QW"))();
         }},
        {"a question, a message", QString(),
         [&] {
             // Return answers the question; the message that the answer
             // brings takes the x. It is looked at from inside its own loop,
             // which holds up the keys' return, and closed there.
             // It stays up a moment, for the keys still on their way.
             messageSeen.clear();
             watch.callOnTimeout([&, up = QElapsedTimer()]() mutable {
                 QWidget* modal = QApplication::activeModalWidget();
                 if (!modal || !Editor())
                     return;
                 bool created = false;
                 for (const QLabel* label : modal->findChildren<QLabel*>())
                     created = created || label->text().contains(u"was created");
                 if (created && !up.isValid())
                     up.start();
                 if (created && up.elapsed() > 500) {
                     messageSeen = Editor()->Memo().Text();
                     modal->close();
                 }
             });
             watch.start(20);
             return KeysOf(QStringLiteral("al")) + QStringList{QStringLiteral("ctrl+space")} +
                    KeysOf(QStringLiteral("pi")) + QStringList{QStringLiteral("Return"), QStringLiteral("x")};
         },
         [&] {
             EXPECT_TRUE(QTest::qWaitFor([&] { return !messageSeen.isNull(); }, 8000));
             EXPECT_EQ(messageSeen, QStringLiteral("al"));
             textIs(QStringLiteral("al"))();
             watch.stop();
             watch.disconnect();
             QFile::remove(MemoFileHandler->GetCCDocFileName(Editor()->DocClass));
         }},
        {"a menu, Escape, its bar's key", sentence,
         [&] { return QStringList{QStringLiteral("alt+e"), QStringLiteral("Escape"), QStringLiteral("x"),
                                  QStringLiteral("y")}; },
         [&] {
             // Escape leaves the menu bar with the keyboard: x opens the
             // Extensions menu.
             const auto menu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
             EXPECT_TRUE(QTest::qWaitFor([&] { return menu() && menu()->title().contains(u"xtensions"); }, 8000));
             textIs(sentence)();
         },
         // The menu's hold of the keyboard takes it from the window in the
         // X server's eyes; once the menu is up for a while, the toolkit
         // takes the window for inactive, and twm does not always give it
         // back before the x: 600 ms apart, xy went into the document in
         // one run of two.
         true},
    };
    for (const int speed : {0, 10}) {
        delay = speed;
        WriteTestFile(Folders().Path(QStringLiteral("o%1.txt").arg(delay)), {});
        for (const auto& row : cases) {
            if (row.OnlyWithoutAWindowManager && UnderAWindowManager())
                continue;
            SCOPED_TRACE(testing::Message() << row.Name << ", " << delay << " ms between the keys");
            ASSERT_TRUE(StartOver(row.Text));
            Keys(row.Keys(), delay);
            row.Check();
        }
    }
}

// With no window manager, a dialog closed with the mouse where no window of
// the program is under the pointer leaves the keyboard to nobody: the
// window under the dialog takes it back, as a window manager would give it.
TEST_F(KeysXTest, ADialogClosedWithTheMouseGivesTheKeyboardBackToTheWindowUnderIt)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    if (UnderAWindowManager())
        GTEST_SKIP() << "a window manager gives the keyboard on as it likes";
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        ASSERT_TRUE(StartOver(QString()));
        QDialog dialog(Window.get());
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(&buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(&buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        buttons.setGeometry(0, 0, 300, 60);
        // Below the main window, which ends at 700: the pointer that clicks
        // its button is over no window of the program afterwards.
        dialog.setGeometry(600, 690, 300, 60);
        dialog.setModal(true);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == dialog.windowHandle(); }, 5000));
        QPushButton* button = buttons.button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        const QPoint centre = button->mapToGlobal(button->rect().center());
        ASSERT_GT(centre.y(), 700);
        Keys({}, 0, QStringLiteral("mousemove %1 %2 click 1").arg(centre.x()).arg(centre.y()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
        Keys({QStringLiteral("x"), QStringLiteral("y")}, 100);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Editor()->Memo().Text() == u"xy"; }, 5000))
            << Editor()->Memo().Text().toStdString();
    }
}
