#pragma once

// The whole program in this process: its single instances, the main window
// with its bars and key filter, and a first document. Keys and typed text go
// through the window's QWindow, as the window system delivers them.

#include "support/TempFolders.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/entry/AppServices.h"
#include "app/entry/WindowLinks.h"
#include "app/mainwindow/BrnMainFormU.h"
#include "app/mainwindow/MessageHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/routines/BrnRoutines.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

// The program folder the program of a fixture loads its libraries and seed
// data from, for as long as the fixture lives: named before ProgramTest among
// the fixture's bases, so that the program starts with it, and put back
// afterwards, so that no later test meets it.
class TProgramFolderEnv
{
protected:
    explicit TProgramFolderEnv(const QByteArray& folder) : m_programDir("ORVANTA_PROGRAM_DIR", folder) {}

private:
    TScopedEnv m_programDir;
};

class ProgramTest : public TempFoldersTest
{
protected:
    ProgramTest() { Start(); }

    ~ProgramTest() override { Stop(); }

    // The user closes the window and starts the program again, on the same
    // settings and data folders.
    void Restart()
    {
        Window->close();
        QCoreApplication::processEvents();
        Stop();
        Start();
    }

    void Start()
    {
        ClearDataFolderCache();
        TAppServicesOptions options;
        options.SeedDataFolder = true;
        Services = std::make_unique<TAppServices>(std::move(options));
        TMainFormContext context;
        context.Dispatcher = &Services->Dispatcher();
        context.Tabs = &Services->Tabs();
        context.Pages = &Services->Pages();
        context.Flags = &Services->WindowLink().Flags();
        context.Attach = [this](TBrnMainForm* window) {
            Services->WindowLink().Attach(window);
            Services->PagesWindowLink().SetTarget(window);
        };
        Window = std::make_unique<TBrnMainForm>(context);
        Window->resize(900, 600);
        Window->show();
        QApplication::setActiveWindow(Window.get());
        // The first activation opens a new document.
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(Window.get(), &activate);
        QCoreApplication::processEvents();
    }

    void Stop()
    {
        Services->WindowLink().Attach(nullptr);
        if (MessageHandler)
            MessageHandler->Remove();
        Window.reset();
        Services.reset();
        ClearDataFolderCache();
    }

    TBrnCustomMemo* Editor() const { return Services->Pages().GetMainMemo(); }

    // Keys reach the window's QWindow first, as real ones do.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Window->windowHandle(), key, modifiers);
        QCoreApplication::processEvents();
    }
    void Type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClick(Window->windowHandle(), c.toLatin1());
        QCoreApplication::processEvents();
    }

    // Text typed as a keyboard layout delivers it: one press and release a
    // character, with the character's key code (its capital, as the window
    // system gives for letters of every script) and the character as text;
    // one beyond U+FFFF comes as its two UTF-16 units in one event.
    void TypeChars(const QString& text)
    {
        for (char32_t c : text.toUcs4()) {
            const QString unit = QString::fromUcs4(&c, 1);
            const auto key = Qt::Key(QChar::toUpper(c));
            QTest::sendKeyEvent(QTest::Press, Window->windowHandle(), key, unit, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, Window->windowHandle(), key, unit, Qt::NoModifier);
        }
        QCoreApplication::processEvents();
    }

    // Text composed by an input method or a dead key, committed to the
    // widget with the focus as the platform's input context does.
    void Compose(const QString& preedit, const QString& commit)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QInputMethodEvent start(preedit, {});
        QApplication::sendEvent(focus, &start);
        QInputMethodEvent done;
        done.setCommitString(commit);
        QApplication::sendEvent(focus, &done);
        QCoreApplication::processEvents();
    }

    // Opens a file through the program's open command; its editor then has
    // the focus.
    TBrnCustomMemo* Open(const QString& path)
    {
        if (Services->Dispatcher().HandleEvent(nullptr, TEventId::evOpenFile, {.S = path}) != 0)
            return nullptr;
        QCoreApplication::processEvents();
        TBrnCustomMemo* editor = Editor();
        if (editor) {
            editor->Memo().setFocus();
            QCoreApplication::processEvents();
        }
        return editor;
    }

    TFakeDialogService Dialogs;
    TScopedDialogService UseDialogs{&Dialogs};
    std::unique_ptr<TAppServices> Services;
    std::unique_ptr<TBrnMainForm> Window;
};

