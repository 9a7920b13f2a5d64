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

#include "app/commands/ChangeProgress.h"
#include "app/commands/DocumentRoutines.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/docclasses/BrnMemoFileHandlerU.h"
#include "platform/ui/CancelDlgU.h"
#include "platform/ui/InputTurn.h"
#include "platform/ui/LoopGuard.h"
#include "platform/ui/QtDialogService.h"
#include "tools/compare/CompareFrameU.h"
#include "tools/macros/BrnMacroRecorder.h"
#include "tools/search/BrnSearchManager.h"
#include "tools/search/BrnSearchU.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include <xcb/xcb.h>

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
                QString text;
                for (const QLabel* label : modal->findChildren<QLabel*>())
                    text += label->text() + u' ';
                ADD_FAILURE() << "a dialog stayed up: " << modal->metaObject()->className() << " "
                              << text.toStdString();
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

    // Nothing runs below, waits or is held back any more.
    bool AllOver()
    {
        return QTest::qWaitFor(
            [this] {
                return LoopGuardCount() == 0 && !(MessageHandler && MessageHandler->InputWaits()) &&
                       !Services->Dispatcher().HasPutOffWork() &&
                       !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
                       !(Editor() && Editor()->Streaming);
            },
            15000);
    }

    // A document of its own from a file, whose changes go in small parts
    // that take a while (each part a few milliseconds): keys typed at once
    // come while they run, and their progress window shows at once.
    TBrnCustomMemo* OpenSlow(const QString& name, const QByteArray& text)
    {
        const QString path = Folders().Path(name);
        WriteTestFile(path, text);
        TBrnCustomMemo* editor = Open(path);
        if (!editor)
            return nullptr;
        editor->ShiftPart = 16;
        editor->Memo().Document().SetUndoBatch(8);
        editor->Memo().SetReplacePart(16);
        const auto slow = [now = qint64(0)]() mutable {
            QThread::msleep(3);
            return now += 100;
        };
        TChangeProgress::Clock = slow;
        if (BrnSearchManager)
            BrnSearchManager->ReplaceClock = slow;
        Keys({}, 0, QStringLiteral("mousemove 500 350"));
        Window->activateWindow();
        editor->Memo().setFocus();
        QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == Window->windowHandle(); }, 5000);
        return editor;
    }

    static QByteArray Lines(int count, const QByteArray& line)
    {
        QByteArray text;
        for (int i = 0; i < count; ++i)
            text += line + '\n';
        return text;
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The file once it reads as expected, or as it is after a while.
    QByteArray FileOnceItIs(const QString& path, const QByteArray& expected)
    {
        QTest::qWaitFor([&] { return Read(path) == expected; }, 15000);
        return Read(path);
    }

    // Starts xdotool with the keys, or a command, without waiting for it:
    // from inside work that lets the events run.
    void KeysLater(const QStringList& keys, const QString& command = {})
    {
        auto* xdotool = new QProcess(Window.get());
        QObject::connect(xdotool, &QProcess::finished, xdotool, &QObject::deleteLater);
        xdotool->start(QStringLiteral("xdotool"),
                       command.isEmpty() ? QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")} + keys
                                         : command.split(u' '));
    }

    // The text of the dialog up, where one is.
    static QString ModalText()
    {
        QString text;
        if (QWidget* modal = QApplication::activeModalWidget())
            for (const QLabel* label : modal->findChildren<QLabel*>())
                text += label->text();
        return text;
    }

    // A progress window shows, and the user can see it: it was painted at
    // least that long ago.
    static bool ProgressShows(int forMs = 0)
    {
        auto* progress = qobject_cast<TCancelDlg*>(QApplication::activeModalWidget());
        return progress && progress->isVisible() && TInputTurn::SeenFor(progress->windowHandle()) >= forMs;
    }

    // ... long enough ago for a person to have seen it and answered.
    static bool ProgressAnswerable() { return ProgressShows(TInputTurn::AnswerMs + 50); }

    ~KeysXTest() override
    {
        TChangeProgress::Clock = nullptr;
        if (BrnSearchManager)
            BrnSearchManager->ReplaceClock = nullptr;
        TInputTurn::AnswerMs = m_answerMs;
    }

    const int m_answerMs = TInputTurn::AnswerMs;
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
        {"the Search menu's first item, Return, type", sentence,
         [&] {
             return QStringList{QStringLiteral("alt+s"), QStringLiteral("Return")} + KeysOf(QStringLiteral("gamma")) +
                    QStringList{QStringLiteral("Return")} + KeysOf(QStringLiteral("xyz"));
         },
         textIs(QStringLiteral("alpha beta xyz beta delta"))},
        {"find from the split view, Return, type", sentence,
         [&] {
             // The split view shows a text of its own, with the focus; the
             // find goes on in the main view, whose hit takes the keys.
             if (auto* page = qobject_cast<TEditorParentFrm*>(Services->Pages().CurrentPage())) {
                 page->ToggleSplit(1);
                 QCoreApplication::processEvents();
             }
             if (TBrnCustomMemo* split = Services->Pages().GetSplitMemo()) {
                 split->Memo().SetText(QString());
                 split->Memo().setFocus();
                 QCoreApplication::processEvents();
             }
             if (BrnSearchForm)
                 BrnSearchForm->BothMemosRadioBtn->setChecked(true);
             return findOnly + KeysOf(QStringLiteral("xy"));
         },
         [&] {
             textIs(QStringLiteral("alpha beta xy beta delta"))();
             TBrnCustomMemo* split = Services->Pages().GetSplitMemo();
             EXPECT_TRUE(split && split->Memo().Text().isEmpty());
             if (auto* page = qobject_cast<TEditorParentFrm*>(Services->Pages().CurrentPage()))
                 page->ToggleSplit(0);
             QCoreApplication::processEvents();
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

// A menu that shows gets the keyboard from the X server a moment later.
// Keys typed in between (the program busy, as on a loaded machine) reached
// the menu before the X server's notice that it had the keyboard: an Escape
// closed it first, the toolkit then read the notice for a menu gone and took
// the window for left, the menu bar lost its keys, and the x meant for it
// went into the document. Here the notice is held back until the keys after
// it have been typed, as it comes on a busy machine.
TEST_F(KeysXTest, KeysTypedBeforeAMenuHasTheKeyboardReachItOnceItHas)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11);
    xcb_connection_t* connection = x11->connection();
    struct TLateNotice : QAbstractNativeEventFilter
    {
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            if (Done || type != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_FOCUS_IN)
                return false;
            const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
            if (focus->mode != XCB_NOTIFY_MODE_GRAB || (event->response_type & 0x80))
                return false;
            Done = true;
            Status = QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"),
                                                                 QStringLiteral("0"), QStringLiteral("Escape"),
                                                                 QStringLiteral("x")});
            // The notice again, behind the keys.
            xcb_focus_in_event_t copy = *focus;
            xcb_send_event(Connection, 0, focus->event, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&copy));
            xcb_flush(Connection);
            return true;
        }
        xcb_connection_t* Connection = nullptr;
        bool Done = false;
        int Status = -1;
    };
    const QString sentence = QStringLiteral("alpha beta gamma beta delta");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(StartOver(sentence));
        TLateNotice late;
        late.Connection = connection;
        // Installed after the program's own filters, it sees each event first.
        qApp->installNativeEventFilter(&late);
        Keys({QStringLiteral("alt+e")}, 0);
        const auto menu = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu() && menu()->title().contains(u"xtensions"); }, 8000));
        qApp->removeNativeEventFilter(&late);
        EXPECT_TRUE(late.Done);
        EXPECT_EQ(late.Status, 0);
        EXPECT_EQ(Editor()->Memo().Text(), sentence);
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

// Keys typed while work runs that lets the events run (a change in parts
// with its progress window, a replace, an undo that a key typed meanwhile
// asks for) wait for it and run once it is over, in their order, as if typed
// then; the progress window takes its cancel keys (Return, space, Escape) at
// once, and none of them is replayed anywhere else. Each row ends with the
// file saved: the text is the one the keys make typed slowly, never one
// they replaced whole.
TEST_F(KeysXTest, KeysTypedWhileWorkRunsWaitForItAndItsProgressWindowTakesItsCancelKeys)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    TQtDialogService realDialogs;
    TScopedDialogService useRealDialogs(&realDialogs);
    // The search form and its manager exist, so that their clock is set too.
    // (Shown and put away at once, a window manager may not have taken the
    // window yet when it goes, and the toolkit may then take it for mapped
    // when it shows again.)
    Services->Dispatcher().HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
    ASSERT_TRUE(BrnSearchForm);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(BrnSearchForm));
    QTest::qWait(200);
    BrnSearchForm->CloseBtnClick();
    QTest::qWait(200);
    const QByteArray original = Lines(3000, "the a");
    QByteArray replaced = original;
    replaced.replace("the", "T");
    const QStringList indent = {"ctrl+a", "ctrl+shift+i"};
    const QStringList typeAndSave = {"ctrl+Home", "x", "y", "ctrl+s"};
    const struct {
        const char* Name;
        QStringList Keys;
        QStringList WhenProgressShows; // typed once a person could answer the progress window
        QStringList After; // typed once all is over
        QByteArray Expected;
    } rows[] = {
        {"indent cancelled with Return", indent, {"Return"}, typeAndSave, "xy" + original},
        {"indent cancelled with space", indent, {"space"}, typeAndSave, "xy" + original},
        {"indent cancelled with Escape", indent, {"Escape"}, typeAndSave, "xy" + original},
        {"indent, then its undo and typing while it runs", indent, QStringList{"ctrl+z"} + typeAndSave, {},
         "xy" + original},
        {"indent, then another one and typing while it runs", indent, QStringList{"ctrl+shift+i"} + typeAndSave, {},
         "xy" + Lines(3000, "\t\tthe a")},
        {"indent, its undo and typing at once", indent + QStringList{"ctrl+z"} + typeAndSave, {}, {}, "xy" + original},
        {"replace all typed fast",
         QStringList{"ctrl+r"} + KeysOf("the") + QStringList{"Tab", "T", "Return", "Return", "Escape"} + typeAndSave,
         {}, {}, "xy" + replaced},
    };
    int file = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        const QString name = QStringLiteral("work%1.txt").arg(++file);
        TBrnCustomMemo* editor = OpenSlow(name, original);
        ASSERT_TRUE(editor);
        QTimer watch;
        bool typed = false;
        watch.callOnTimeout([&] {
            if (!typed && !row.WhenProgressShows.isEmpty() && ProgressAnswerable()) {
                typed = true;
                KeysLater(row.WhenProgressShows);
            }
        });
        watch.start(10);
        Keys(row.Keys, 0);
        ASSERT_TRUE(AllOver());
        watch.stop();
        if (!row.After.isEmpty())
            Keys(row.After, 0);
        const QByteArray saved = FileOnceItIs(Folders().Path(name), row.Expected);
        EXPECT_TRUE(saved == row.Expected) << saved.left(40).toStdString() << " (" << saved.size() << " bytes)";
        ASSERT_TRUE(AllOver());
    }
}

// A macro played over work it starts: each played key waits for the work an
// earlier one started, as a typed one would, and the keys the user types
// during the playback come after it.
TEST_F(KeysXTest, APlayedMacroWaitsForTheWorkItStartsAndTheKeysTypedMeanwhileComeAfterIt)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    const QByteArray original = Lines(3000, "the a");
    TBrnCustomMemo* editor = OpenSlow(QStringLiteral("macro.txt"), original);
    ASSERT_TRUE(editor);
    // Ctrl+A, Ctrl+Shift+I, Ctrl+Z, Ctrl+End, x y z; the last event is not
    // played.
    QStringList events;
    int time = 0;
    const auto key = [&](const char* down, const QString& code) {
        events << QStringLiteral("%1,ParamL=%2,ParamH=1,Time=%3,hwnd=0").arg(QLatin1String(down), code).arg(time += 10);
    };
    const auto with = [&](const QString& modifier, const QStringList& codes) {
        key("KEYDOWN=256", modifier);
        for (const QString& code : codes)
            key("KEYDOWN=256", code), key("KEYUP=257", code);
        key("KEYUP=257", modifier);
    };
    const QString ctrl = QStringLiteral("17");
    with(ctrl, {QStringLiteral("a")});
    key("KEYDOWN=256", ctrl);
    with(QStringLiteral("16"), {QStringLiteral("i")});
    key("KEYUP=257", ctrl);
    with(ctrl, {QStringLiteral("z")});
    with(ctrl, {QStringLiteral("35")});
    for (const char* letter : {"x", "y", "z"})
        key("KEYDOWN=256", QString::fromLatin1(letter)), key("KEYUP=257", QString::fromLatin1(letter));
    key("KEYDOWN=256", ctrl);
    const QString macro = Folders().Path(QStringLiteral("work.mcr"));
    WriteTestFile(macro, (QStringLiteral("MessageCount=%1\r\n").arg(events.size()) + events.join(QStringLiteral("\r\n")) +
                          QStringLiteral("\r\n"))
                             .toLatin1());
    TMacroRecorder* recorder = Window->GetMacroRecorder();
    ASSERT_TRUE(recorder);
    recorder->SetFileName(macro);
    QTimer watch;
    bool typed = false;
    watch.callOnTimeout([&] {
        if (!typed && ProgressShows()) {
            typed = true;
            KeysLater(KeysOf(QStringLiteral("123")));
        }
    });
    watch.start(10);
    QTimer::singleShot(0, Window.get(), [this] { Services->Dispatcher().HandleEvent(nullptr, evMacroPlay); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return typed; }, 8000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->Playing(); }, 15000));
    ASSERT_TRUE(AllOver());
    watch.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->Memo().Text().endsWith(u"xyz123"); }, 8000))
        << editor->Memo().Text().right(20).toStdString();
    Services->Dispatcher().HandleEvent(nullptr, evSaveDocument);
    const QByteArray expected = original + "xyz123";
    const QByteArray saved = FileOnceItIs(Folders().Path(QStringLiteral("macro.txt")), expected);
    EXPECT_TRUE(saved == expected) << saved.left(40).toStdString() << " ... " << saved.right(20).toStdString();
}

// Answers typed in a quick row answer the questions they were typed for: a
// letter or an Alt+letter clicks its button after a short show of being
// pressed, and the keys after it wait until it has (the next question of a
// replace asked hit by hit, the document the answer leaves).
TEST_F(KeysXTest, AnswersTypedInAQuickRowAnswerTheQuestionsTheyWereTypedFor)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    TQtDialogService realDialogs;
    TScopedDialogService useRealDialogs(&realDialogs);

    // Replace, asked hit by hit: y y n (a: no such answer) y n Escape, and
    // Return for the message at the end.
    {
        SCOPED_TRACE("a replace asked hit by hit");
        QByteArray lines;
        for (int i = 0; i < 10; ++i)
            lines += "foo " + QByteArray::number(i) + '\n';
        TBrnCustomMemo* editor = OpenSlow(QStringLiteral("prompt.txt"), lines);
        ASSERT_TRUE(editor);
        Services->Dispatcher().HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
        ASSERT_TRUE(BrnSearchForm);
        BrnSearchForm->FindCombo->setEditText(QStringLiteral("foo"));
        BrnSearchForm->ReplaceField->setEditText(QStringLiteral("bar"));
        BrnSearchForm->Prompt->setChecked(true);
        BrnSearchForm->SearchEntireScope->setChecked(true);
        QTimer watch;
        bool answered = false;
        watch.callOnTimeout([&] {
            if (!answered && ModalText().contains(u"Replace selected text?")) {
                answered = true;
                KeysLater({"y", "y", "n", "a", "y", "n", "Escape", "Return"});
            }
        });
        watch.start(10);
        QTimer::singleShot(0, Window.get(), [] { BrnSearchForm->OKBtnClick(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 8000));
        ASSERT_TRUE(AllOver());
        watch.stop();
        BrnSearchForm->Prompt->setChecked(false);
        BrnSearchForm->CloseBtnClick();
        EXPECT_EQ(editor->Memo().Text(),
                  QStringLiteral("bar 0\nbar 1\nfoo 2\nbar 3\nfoo 4\nfoo 5\nfoo 6\nfoo 7\nfoo 8\nfoo 9\n"));
    }

    // A tab's close asks about its changes: Alt+N drops them, and the
    // letters typed after it go to the document left.
    {
        SCOPED_TRACE("Alt+N on the question before a tab closes");
        TBrnCustomMemo* other = OpenSlow(QStringLiteral("other.txt"), "second\n");
        ASSERT_TRUE(other);
        const QString firstPath = Folders().Path(QStringLiteral("first.txt"));
        TBrnCustomMemo* first = OpenSlow(QStringLiteral("first.txt"), "first\n");
        ASSERT_TRUE(first);
        Keys({QStringLiteral("M")}, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return first->Memo().Text().startsWith(u"Mfirst"); }, 5000));
        TDocTabBar* bar = Services->Tabs().TabSet();
        ASSERT_TRUE(bar);
        QWidget* close = bar->tabButton(bar->currentIndex(), QTabBar::RightSide);
        ASSERT_TRUE(close);
        const QPoint at = close->mapToGlobal(close->rect().center());
        const int tabs = bar->count();
        Keys({}, 0,
             QStringLiteral("mousemove %1 %2 click 1 key --delay 0 alt+n y e s").arg(at.x()).arg(at.y()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->count() == tabs - 1; }, 8000));
        ASSERT_TRUE(AllOver());
        EXPECT_EQ(Read(firstPath), QByteArray("first\n"));
        ASSERT_EQ(Editor(), other);
        EXPECT_TRUE(QTest::qWaitFor([&] { return other->Memo().Text().startsWith(u"yessecond"); }, 5000))
            << other->Memo().Text().toStdString();
    }
}

// A click keeps its place behind the keys typed before it: it never runs in
// a dialog or a menu those keys had not opened or closed yet, and a click
// made while work runs waits for the work, as a key does, and then runs.
TEST_F(KeysXTest, AClickKeepsItsPlaceBehindTheKeysTypedBeforeIt)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    {
        SCOPED_TRACE("a click on a menu's title behind the keys of a dialog");
        TSlowDialog dialog(Window.get());
        ASSERT_TRUE(StartOver(QStringLiteral("text")));
        auto* bar = Window->findChild<QMenuBar*>();
        ASSERT_TRUE(bar);
        QAction* file = bar->actions().value(0);
        ASSERT_TRUE(file && file->menu());
        const QPoint at = bar->mapToGlobal(bar->actionGeometry(file).center());
        Keys({}, 0,
             QStringLiteral("key --delay 0 ctrl+shift+F12 a b Return mousemove %1 %2 click 1").arg(at.x()).arg(at.y()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Opened == 1 && !QApplication::activeModalWidget(); }, 8000));
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        EXPECT_EQ(dialog.Entered, QStringLiteral("ab"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == file->menu(); }, 5000));
        EXPECT_EQ(Editor()->Memo().Text(), QStringLiteral("text"));
        Keys({QStringLiteral("Escape"), QStringLiteral("Escape")}, 0);
    }
    {
        SCOPED_TRACE("a click on a tab's close button while a save runs");
        TBrnCustomMemo* other = OpenSlow(QStringLiteral("small.txt"), "small\n");
        ASSERT_TRUE(other);
        const QByteArray large = Lines(1000000, "a line of the document to be saved");
        const QString path = Folders().Path(QStringLiteral("large.txt"));
        TBrnCustomMemo* editor = OpenSlow(QStringLiteral("large.txt"), large);
        ASSERT_TRUE(editor);
        Keys({QStringLiteral("m")}, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->Memo().Paragraph(0).startsWith(u"ma line"); }, 5000));
        TDocTabBar* bar = Services->Tabs().TabSet();
        QWidget* close = bar->tabButton(bar->currentIndex(), QTabBar::RightSide);
        ASSERT_TRUE(close);
        const QPoint at = close->mapToGlobal(close->rect().center());
        const int tabs = bar->count();
        // The click and the letter come while the save runs.
        const TBrnNotifyEvent started = editor->OnStreamStart;
        editor->OnStreamStart = [&](TBrnCustomMemo* saving) {
            if (started)
                started(saving);
            KeysLater({}, QStringLiteral("mousemove %1 %2 click 1 mousemove 500 350 key q").arg(at.x()).arg(at.y()));
        };
        Keys({QStringLiteral("ctrl+s")}, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->count() == tabs - 1; }, 15000));
        ASSERT_TRUE(AllOver());
        EXPECT_TRUE(Read(path) == "m" + large);
        ASSERT_EQ(Editor(), other);
        EXPECT_TRUE(QTest::qWaitFor([&] { return other->Memo().Text().startsWith(u"qsmall"); }, 5000))
            << other->Memo().Text().toStdString();
    }
}

// The comparison's Cancel in the status bar stops a long comparison at once,
// from its first moment on: the click is the work's own, as a progress
// window's are. The keys typed meanwhile wait for the comparison's end, as
// they do for any work that holds the input, and run after it. Both texts
// are as they were, and no result is drawn.
TEST_F(KeysXTest, TheComparisonsCancelStopsItAtOnce)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    struct TRow
    {
        const char* What;
        // The split view's lines, made from the document's.
        std::function<QStringList(QStringList)> Other;
        // Clicked as the comparison starts, not once its search runs.
        bool AtOnce;
    };
    const TRow rows[] = {
        // The same lines shuffled: a long search, made longer by a pump that
        // takes its time, so that nothing but the Cancel ends it soon.
        {"during the search",
         [](QStringList lines) {
             QRandomGenerator random(7);
             std::shuffle(lines.begin(), lines.end(), random);
             return lines;
         },
         false},
        // One line in ten changed: lines of one side only, which leave the
        // search nothing to walk. Clicked with the command, the click comes
        // as the texts are taken, the pump slower still.
        {"as it starts",
         [](QStringList lines) {
             for (qsizetype i = 3; i < lines.size(); i += 10)
                 lines[i] += QStringLiteral(" /*c*/");
             return lines;
         },
         true},
    };
    int serial = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.What);
        QStringList lines;
        for (int i = 0; i < 20000; ++i)
            lines << QStringLiteral("line %1 of the text").arg(i);
        TBrnCustomMemo* editor =
            OpenSlow(QStringLiteral("compared%1.txt").arg(serial++), lines.join(u'\n').toUtf8() + '\n');
        ASSERT_TRUE(editor);
        Services->Dispatcher().HandleViewEvent(nullptr, evSplitVertical);
        IEditorAccess* splitAccess = Services->Dispatcher().Pages().SplitEditor();
        TBrnCustomMemo* split = splitAccess ? MemoOf(splitAccess->Object()) : nullptr;
        ASSERT_TRUE(split);
        const QStringList other = row.Other(lines);
        split->Memo().Lines().Assign(other);
        const QString text = editor->Memo().Text();
        editor->Memo().setFocus();
        TCompareFrame* frame = Window->CompareFrame_;
        ASSERT_TRUE(frame);
        const std::function<void()> pump = frame->Pump;
        frame->Pump = [pump, slow = row.AtOnce ? 20 : 2] {
            QThread::msleep(slow);
            if (pump)
                pump();
        };
        auto* cancel = Window->findChild<QToolButton*>(QStringLiteral("ReBtn"));
        ASSERT_TRUE(cancel);
        // From inside the comparison, once its search runs (or as it
        // starts): an x, then a click on the Cancel. Should the click wait,
        // the test ends the comparison itself a while later (left to itself
        // it runs for a minute).
        QTimer watch;
        bool clicked = false;
        bool waited = false;
        QElapsedTimer sinceClick;
        const auto click = [&] {
            clicked = true;
            sinceClick.start();
            const QPoint at = cancel->mapToGlobal(cancel->rect().center());
            KeysLater({}, QStringLiteral("key x mousemove %1 %2 click 1").arg(at.x()).arg(at.y()));
        };
        watch.callOnTimeout([&] {
            if (!frame->Comparing() || !cancel->isVisible() ||
                (!clicked && !(frame->Diff() && frame->Diff()->Running())))
                return;
            if (!clicked) {
                click();
            } else if (!waited && sinceClick.elapsed() > 10000) {
                waited = true;
                frame->CancelCompare();
            }
        });
        watch.start(10);
        QTimer::singleShot(0, Window.get(), [&] {
            if (row.AtOnce)
                click();
            Services->Dispatcher().HandleEvent(nullptr, evCompareDocuments);
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return clicked && !frame->Comparing(); }, 30000));
        watch.stop();
        frame->Pump = pump;
        EXPECT_FALSE(waited) << "the click waited for the comparison";
        ASSERT_TRUE(AllOver());
        EXPECT_TRUE(Services->Dispatcher().State().CompareCancelled);
        EXPECT_FALSE(cancel->isVisible());
        EXPECT_FALSE(editor->CompareMode);
        EXPECT_FALSE(split->CompareMode);
        // The x waited for the comparison's end, and went into the document.
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->Memo().Text() == QStringLiteral("x") + text; }, 5000))
            << editor->Memo().Paragraph(0).toStdString();
        EXPECT_TRUE(split->Memo().Lines().ToStringList() == other);
        EXPECT_TRUE(editor->ParseItems.empty() && split->ParseItems.empty());
    }
}

// Each notch of the wheel scrolls once, however fast the notches come, and
// a notch turned while work runs waits for it and scrolls afterwards, behind
// the keys typed before it: never lost, never ahead of a key.
TEST_F(KeysXTest, EachNotchOfTheWheelScrollsOnceInItsTurn)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    QByteArray numbered;
    for (int i = 1; i <= 300; ++i)
        numbered += "line " + QByteArray::number(i) + '\n';
    TBrnCustomMemo* editor = OpenSlow(QStringLiteral("wheel.txt"), numbered);
    ASSERT_TRUE(editor);
    // The pointer over the text; ten notches down are thirty lines.
    for (const int delay : {0, 20, 150}) {
        SCOPED_TRACE(testing::Message() << delay << " ms between the notches");
        Keys({QStringLiteral("ctrl+Home")}, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor->Memo().TopLine() == 0; }, 5000));
        Keys({}, 0, QStringLiteral("click --repeat 10 --delay %1 5").arg(delay));
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->Memo().TopLine() == 30; }, 5000))
            << editor->Memo().TopLine();
    }
    // Five notches a millisecond apart or less carry one timestamp: each is
    // given back once all the same.
    for (const int delay : {0, 20}) {
        SCOPED_TRACE(testing::Message() << "notches " << delay
                                        << " ms apart while a change in parts runs, behind a key typed before them");
        const QByteArray lines = Lines(3000, "the a");
        TBrnCustomMemo* slow = OpenSlow(QStringLiteral("wheelwork%1.txt").arg(delay), lines);
        ASSERT_TRUE(slow);
        QTimer watch;
        bool turned = false;
        watch.callOnTimeout([&] {
            if (!turned && ProgressShows()) {
                turned = true;
                // Away from the progress window, which takes no turns.
                KeysLater({}, QStringLiteral("key ctrl+End mousemove 150 300 click --repeat 5 --delay %1 4").arg(delay));
            }
        });
        watch.start(10);
        Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+shift+i")}, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return turned; }, 8000));
        ASSERT_TRUE(AllOver());
        watch.stop();
        QTest::qWait(300);
        ASSERT_TRUE(AllOver());
        EXPECT_TRUE(slow->Memo().Paragraph(0) == u"\tthe a");
        // Ctrl+End went first, to the last line, and the notches took the
        // view fifteen lines up from there.
        const qsizetype top = slow->Memo().TopLine();
        Keys({QStringLiteral("ctrl+End")}, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return slow->Memo().TopLine() != top; }, 5000));
        EXPECT_EQ(top, slow->Memo().TopLine() - 15);
    }
}

// A progress window takes as its own only what is typed once the user can
// see it and answer it. On a busy machine the X server gives it the keyboard
// long before it is painted, and the Return typed for the document cancelled
// the work; a Return typed a moment after the painting, or behind keys typed
// ahead that still wait for the work, was typed for the document as well.
// Here its painting is held up while the keys are typed, and they run after
// the work, where they were typed for.
TEST_F(KeysXTest, KeysTypedAheadOfAProgressWindowAreNotItsOwn)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11);
    // Long enough work that a key typed a person's answer after the painting
    // still comes while it runs.
    const QByteArray original = Lines(20000, "the a");
    const QByteArray indented = Lines(20000, "\tthe a");
    const QStringList returnQ = {QStringLiteral("ctrl+End"), QStringLiteral("Return"), QStringLiteral("q")};
    const struct {
        const char* Name;
        QStringList BeforePaint; // typed as it maps, before it is painted
        QStringList OncePainted; // typed once it is painted ...
        int AfterMs; // ... and this long after
        int AnswerMs; // how soon after its painting a key may answer it
        QByteArray Expected;
    } rows[] = {
        {"typed before it is painted", returnQ, {}, 0, TInputTurn::AnswerMs, indented + "\nq"},
        {"typed as it is painted", {}, returnQ, 0, 60000, indented + "\nq"},
        {"a Return typed once seen, behind keys typed before it was painted",
         {QStringLiteral("ctrl+End"), QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("Return")},
         TInputTurn::AnswerMs + 200, TInputTurn::AnswerMs, indented + "ab\n"},
    };
    int file = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TInputTurn::AnswerMs = row.AnswerMs;
        const QString name = QStringLiteral("late%1.txt").arg(++file);
        TBrnCustomMemo* editor = OpenSlow(name, original);
        ASSERT_TRUE(editor);
        struct TLatePaint : QObject
        {
            xcb_connection_t* Connection = nullptr;
            QStringList Keys;
            bool Done = false;
            bool eventFilter(QObject* watched, QEvent* event) override
            {
                if (Done || event->type() != QEvent::Expose || !watched->isWindowType())
                    return false;
                auto* window = static_cast<QWindow*>(watched);
                if (!TInputTurn::ForAProgressWindow(window) || !window->isExposed())
                    return false;
                Done = true;
                // The window has the keyboard as it maps (a window manager
                // gives it), and the keys come before it is painted.
                xcb_set_input_focus(Connection, XCB_INPUT_FOCUS_PARENT, std::uint32_t(window->winId()),
                                    XCB_CURRENT_TIME);
                xcb_flush(Connection);
                xcb_get_input_focus_reply_t* focus =
                    xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr);
                std::free(focus);
                if (!Keys.isEmpty())
                    QProcess::execute(QStringLiteral("xdotool"),
                                      QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")} +
                                          Keys);
                return false;
            }
        } late;
        late.Connection = x11->connection();
        late.Keys = row.BeforePaint;
        qApp->installEventFilter(&late);
        QTimer watch;
        bool typed = row.OncePainted.isEmpty();
        bool typedDuringWork = typed;
        watch.callOnTimeout([&] {
            if (!typed && ProgressShows(row.AfterMs)) {
                typed = true;
                typedDuringWork = true;
                KeysLater(row.OncePainted);
            }
        });
        watch.start(5);
        Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+shift+i")}, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return late.Done; }, 8000));
        ASSERT_TRUE(AllOver());
        watch.stop();
        qApp->removeEventFilter(&late);
        EXPECT_TRUE(typedDuringWork) << "the work ended before the keys were typed";
        Keys({QStringLiteral("ctrl+s")}, 0);
        const QByteArray saved = FileOnceItIs(Folders().Path(name), row.Expected);
        EXPECT_TRUE(saved == row.Expected) << saved.left(20).toStdString() << " ... " << saved.right(20).toStdString()
                                           << " (" << saved.size() << " bytes)";
        ASSERT_TRUE(AllOver());
    }
}

// A click or a turn of the wheel on the window behind a dialog that work
// shows (its message at the end, its question) is dropped, as the toolkit
// drops what the mouse does behind a dialog: it never waits for the work
// in front of the keys that answer the dialog, while the work waits for the
// answer.
TEST_F(KeysXTest, TheMouseBehindADialogThatWorkShowsLeavesItsKeysToIt)
{
    if (!Ready())
        GTEST_SKIP() << "needs xdotool and an X server";
    TQtDialogService realDialogs;
    TScopedDialogService useRealDialogs(&realDialogs);
    QByteArray lines;
    for (int i = 0; i < 103; ++i)
        lines += "foo bar " + QByteArray::number(i) + '\n';
    QByteArray replaced = lines;
    replaced.replace("o", "");
    const QStringList replaceAll = {QStringLiteral("ctrl+r"), QStringLiteral("o"), QStringLiteral("Return")};
    const QStringList findNothing = QStringList{QStringLiteral("ctrl+f")} + KeysOf(QStringLiteral("zzzq")) +
                                    QStringList{QStringLiteral("Return")};
    const QString click = QStringLiteral("click 1");
    const QString wheel = QStringLiteral("click 5 click 5");
    const struct {
        const char* Name;
        QStringList Keys; // that make the work show its dialog
        const char16_t* Shows; // a text of the dialog
        QString Behind; // what the mouse does behind it
        QString Answer; // the key that answers it
        QByteArray Expected; // the document afterwards
    } rows[] = {
        {"a click behind a replace's last word, answered with Escape", replaceAll, u"occurrences replaced", click,
         QStringLiteral("Escape"), replaced},
        {"a click behind a replace's last word, answered with Return", replaceAll, u"occurrences replaced", click,
         QStringLiteral("Return"), replaced},
        {"the wheel behind a replace's last word", replaceAll, u"occurrences replaced", wheel,
         QStringLiteral("Escape"), replaced},
        {"a click behind a search's word that it found nothing", findNothing, u"zzzq", click,
         QStringLiteral("Escape"), lines},
        {"the wheel behind a search's word that it found nothing", findNothing, u"zzzq", wheel,
         QStringLiteral("Escape"), lines},
    };
    // Replaced with nothing, all at once. (Shown and put away at once, a
    // window manager may not have taken the window yet when it goes.)
    Services->Dispatcher().HandleEvent(nullptr, evShowSearchPage, {.J1 = 2});
    ASSERT_TRUE(BrnSearchForm);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(BrnSearchForm));
    QTest::qWait(200);
    BrnSearchForm->ReplaceField->setEditText({});
    BrnSearchForm->Prompt->setChecked(false);
    BrnSearchForm->CloseBtnClick();
    QTest::qWait(200);
    int file = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        TBrnCustomMemo* editor = OpenSlow(QStringLiteral("behind%1.txt").arg(++file), lines);
        ASSERT_TRUE(editor);
        // From inside the work, once its dialog shows: the mouse behind it,
        // then the key that answers it.
        const QString shows = QString::fromUtf16(row.Shows);
        QTimer watch;
        bool shown = false;
        bool answered = false;
        watch.callOnTimeout([&] {
            if (shown) {
                answered = answered || !ModalText().contains(shows);
                return;
            }
            if (!ModalText().contains(shows))
                return;
            shown = true;
            // A point of the document window that no other window covers.
            QPoint behind;
            for (int y = 650; y > 100 && behind.isNull(); y -= 25)
                for (int x = 40; x < 960 && behind.isNull(); x += 40)
                    if (QWidget* under = QApplication::widgetAt(QPoint(x, y));
                        under && under->window() == Window.get())
                        behind = QPoint(x, y);
            if (behind.isNull()) {
                ADD_FAILURE() << "no point of the window is uncovered";
                return;
            }
            KeysLater({}, QStringLiteral("mousemove %1 %2 %3 sleep 0.3 key %4")
                              .arg(behind.x())
                              .arg(behind.y())
                              .arg(row.Behind, row.Answer));
        });
        watch.start(10);
        KeysLater(row.Keys);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, 8000)) << ModalText().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000)) << "the dialog takes no keys";
        watch.stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return LoopGuardCount() == 0; }, 5000));
        if (BrnSearchForm)
            BrnSearchForm->CloseBtnClick();
        ASSERT_TRUE(AllOver());
        const QByteArray text = editor->Memo().Text().toUtf8();
        EXPECT_TRUE(text == row.Expected) << text.left(40).toStdString();
    }
}
