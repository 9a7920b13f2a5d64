// The extension manager against real libraries in a test program folder: the
// built brnTools.so and stand-ins for brnGUI and brnSyntaxEdit in System/, a
// test extension and a test hex control in Extensions/, with a fake program
// host and scripted dialogs.

#include "tests/tools/extensions/ExtTestModules.h"

#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/settings/SettingsRowsU.h"
#include "libs/encoder/brnTools_TLB.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "support/TempFolders.h"
#include "tools/extensions/ExtensionManagerU.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolBar>

#include <dlfcn.h>

#include <stdexcept>

namespace {

// A program folder with the libraries in place, and the journal they write.
class TExtProgramFolder
{
public:
    // Each flag removes one piece of the folder when false. As an aggregate with defaults it lets
    // a test name just the piece it leaves out, as in {.WithGui = false}; an empty {} gives the
    // full folder.
    struct TOptions
    {
        bool WithGui = true;
        bool WithFtpBitmap = true;
        bool WithHexModule = true;
    };

    // Builds the folder tree first, since the copies need their target directories, and publishes
    // the paths through the environment last. Those variables belong to the whole process, so two
    // of these objects must not be alive at the same time.
    explicit TExtProgramFolder(TOptions options)
    {
        QDir root(m_dir.path());
        for (const char* folder : {"System", "Extensions", "Elsewhere"})
            root.mkpath(QString::fromLatin1(folder));
        QFile::copy(QStringLiteral(OV_BRNTOOLS_MODULE), Path("System/brnTools.so"));
        if (options.WithGui)
            QFile::copy(QStringLiteral(OV_STANDIN_GUI_MODULE), Path("System/brnGUI.so"));
        QFile::copy(QStringLiteral(OV_STANDIN_SYNTAXEDIT_MODULE), Path("System/brnSyntaxEdit.so"));
        QFile::copy(QStringLiteral(OV_TEST_EXTENSION_MODULE), Path("Extensions/OvTestExtension.so"));
        // The same library again, but outside Extensions. A test registers this copy to show that
        // the manager goes by where the library lies and not by its class.
        QFile::copy(QStringLiteral(OV_TEST_EXTENSION_MODULE), Path("Elsewhere/OvTestExtension.so"));
        if (options.WithHexModule)
            QFile::copy(QStringLiteral(OV_TEST_HEX_MODULE), Path("Extensions/brnHexEditor.ocx"));
        // The FTP client is only looked at, never loaded.
        QFile ftp(Path("Extensions/brnFTP.ocx"));
        // Plain text is enough, because the button needs the file to exist. An attempt to load it
        // as a library would fail.
        ftp.open(QIODevice::WriteOnly);
        ftp.write("not loaded");
        ftp.close();
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::green);
        if (options.WithFtpBitmap)
            picture.save(Path("Extensions/BrnFTPCLIENT_BMP.bmp"), "BMP");
        // Saved whatever the options say, so the hex button depends on its module alone. The FTP
        // button is the reverse: its module file is there in each folder and only its picture can
        // be left out.
        picture.save(Path("Extensions/Brn_HEXEDIT_BMP.bmp"), "BMP");
        qputenv("ORVANTA_PROGRAM_DIR", QFile::encodeName(m_dir.path()));
        qputenv(ExtTestJournalVariable, QFile::encodeName(Path("journal.txt")));
    }
    // The variables go before m_dir is destroyed and deletes the folder, so they do not point at a
    // removed path. The syntax result is set by one test, not by the constructor, and is cleared
    // here so that it cannot reach the next test.
    ~TExtProgramFolder()
    {
        qunsetenv("ORVANTA_PROGRAM_DIR");
        qunsetenv(ExtTestJournalVariable);
        qunsetenv("OV_EXT_TEST_SYNTAX_RESULT");
    }

    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // A journal that does not exist yet reads as an empty list, so "no calls" needs no special
    // case. Each entry ends in a newline; skipping empty parts drops the blank piece after the
    // last one.
    QStringList Journal() const
    {
        QFile file(Path("journal.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Deleting the file is enough: ExtTestJournal opens it for appending, which creates it again
    // at the next call.
    void ClearJournal() const { QFile::remove(Path("journal.txt")); }

private:
    QTemporaryDir m_dir;
};

// RTLD_NOLOAD yields a handle only if the library is already in the process, so the question does
// not itself load it. A handle obtained this way still adds a reference, which dlclose gives back;
// without that the library would stay loaded because of the check.
bool IsLoaded(const QString& path)
{
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// The program as the manager sees it: a window with a bar manager, and a
// record of the events sent.
class TFakeHost : public IExtensionManagerHost
{
public:
    // One record serves both kinds of event, which keeps their common order in a single list. View
    // events fill View and leave Out and Ext at their defaults; extension events fill Out and Ext.
    struct TCall
    {
        TEventId Id;
        QString Out;
        TViewArgs View;
        TExtArgs Ext;
    };

    // Gives the extension menu one link of its own before the manager adds anything. The menu
    // count in the loading test builds on this item.
    TFakeHost()
    {
        BarManager.AddItem({.Name = "ExtensionsMenuBtn", .Caption = "Extension Manager"});
        BarManager.AddPopup(QStringLiteral("ExtensionMenu"));
        BarManager.SetPopupLinks(QStringLiteral("ExtensionMenu"), {{"ExtensionsMenuBtn"}});
    }

    // Records the event, and for evSetupToolbar really makes the bar, because the manager then
    // puts its buttons on it. I2 decides whether the bar starts visible. Other view events have no
    // effect beyond the record.
    int HandleViewEvent(QObject*, TEventId id, TViewArgs args) override
    {
        Calls.push_back({id, {}, args, {}});
        if (id == TEventId::evSetupToolbar)
            BarManager.AddBar(&Window, {.Name = ExtensionBarName, .Caption = ExtensionBarName, .Visible = args.I2 != 0});
        return 0;
    }
    // The call is recorded before the possible throw, so a failed apply still shows up in Calls.
    // The record holds a copy of the text as it was on entry.
    int HandleExtensionEvent(QObject*, TEventId id, QString& out, TExtArgs args) override
    {
        Calls.push_back({id, out, {}, args});
        if (id == TEventId::evApplySyntaxChanges && ApplyThrows)
            throw std::runtime_error("the apply failed");
        return 0;
    }
    QMainWindow* MainWindow() override { return &Window; }
    TBarManager* Bars() override { return &BarManager; }
    int CurrentPageKind() const override { return PageKind; }
    qint64 CurrentDocumentLength() const override { return Length; }
    int AddMainIcon(const QImage&) override { return 99; }
    void SetHexPanelCaption(const QString& caption, int image) override
    {
        HexCaption = caption;
        HexImage = image;
    }
    void DockHexEditor(QWidget* control) override
    {
        Docked << control;
    }
    bool BookmarkTreeHasImages() const override { return BookmarkImages; }
    void GiveBookmarkTreeImages() override { BookmarkImages = true; }
    // Keeps the message of a standard exception and goes on, so a test can prove that a click
    // raised nothing by finding Errors empty. Anything not derived from std::exception passes
    // through.
    void RunGuarded(const char*, const std::function<void()>& code) override
    {
        try {
            code();
        } catch (const std::exception& error) {
            Errors << QString::fromUtf8(error.what());
        }
    }

    QList<TEventId> Ids() const
    {
        QList<TEventId> ids;
        for (const TCall& call : Calls)
            ids << call.Id;
        return ids;
    }

    // Must stay above BarManager, whose initializer takes this window's address. Members are
    // destroyed in reverse order, so the window also outlives the bar manager.
    QMainWindow Window;
    TBarManager BarManager{&Window};
    std::vector<TCall> Calls;
    int PageKind = 1;
    qint64 Length = 0;
    bool ApplyThrows = false;
    bool BookmarkImages = true;
    QString HexCaption;
    int HexImage = -1;
    QList<QWidget*> Docked;
    QStringList Errors;
};

class ExtensionManager : public TempFoldersTest
{
protected:
    // Resets the class store before each test, and the destructor does so afterwards, so that
    // classes registered by one test are not found by another.
    ExtensionManager() : m_dialogsInUse(&Dialogs) { CoSetClassStore(nullptr); }
    // The manager goes first, while the host, the dialogs and the class store it worked with are
    // still in place. A program folder local to the test body is already gone by now; a test that
    // needs the manager gone earlier resets it itself.
    ~ExtensionManager() override
    {
        Manager.reset();
        CoSetClassStore(nullptr);
    }

    // The value name is the position in the list, counted from "1", and the value is the ProgID or
    // the name of a built-in tool. Values are written over and not cleared first, so a shorter
    // second list would keep the tail of the first. A failed ASSERT leaves only this helper, not
    // the calling test.
    void WriteList(const QList<std::pair<const char*, QString>>& values)
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(kProductKey + QStringLiteral("Extensions"), true));
        for (const auto& [name, value] : values)
            registry.WriteString(QString::fromLatin1(name), value);
    }

    void MakeManager() { Manager = std::make_unique<TExtensionManagerFrm>(Host); }

    // The button of a caption, clicked through the bar manager.
    void Click(const QString& caption)
    {
        // Buttons are held as QPointer and may have become null, hence the check before the
        // property is read. The first match wins. A missing button is a test failure, so a caller
        // also learns from a quiet click that the button still exists.
        for (const QPointer<QAction>& button : Manager->Buttons())
            if (button && button->property("extensionCaption").toString() == caption) {
                Host.BarManager.Click(TBarManager::ItemName(button));
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }

    // Takes plain messages only; task dialogs are also in Shown() and have to be read there.
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const TFakeDialogService::TShown& shown : Dialogs.Shown())
            if (shown.Kind == TFakeDialogService::dkMessage)
                texts << shown.Message.Message;
        return texts;
    }

    TRegistryHandler Registry;
    TPreferencesHandler Preferences;
    TFakeDialogService Dialogs;
    // Declared after Dialogs because it is built from its address, and so also destroyed before
    // it.
    TScopedDialogService m_dialogsInUse;
    TFakeHost Host;
    std::unique_ptr<TExtensionManagerFrm> Manager;
};

TEST_F(ExtensionManager, LoadsTheListInOrderDropsFailuresAndStopsAtTheFirstGap)
{
    TExtProgramFolder program({});
    ASSERT_EQ(CoRegisterServer(program.Path("Extensions/OvTestExtension.so")), S_OK);
    // Position 1 is a built-in, 2 names a class that cannot be made, 3 works, 4 is absent and 5
    // would work if it were read. A failure is thus skipped, while a gap ends the list.
    WriteList({{"1", QStringLiteral("Brn_FTPClient")},
               {"2", QStringLiteral("OvTest.NoSuchClass")},
               {"3", QStringLiteral("OvTest.Extension")},
               {"5", QStringLiteral("OvTest.Throwing")}});
    MakeManager();
    Manager->LoadExtensionBar();

    // Only the class from position 3 counts as an extension. The FTP tool has a button but no
    // entry here, which is why there are two buttons and one extension.
    ASSERT_EQ(Manager->Extensions().size(), 1u);
    EXPECT_EQ(Manager->Extensions()[0]->ProgID, QStringLiteral("OvTest.Extension"));
    ASSERT_EQ(Manager->Buttons().size(), 2);
    const QAction* ftp = Manager->Buttons()[0];
    const QAction* tool = Manager->Buttons()[1];
    EXPECT_EQ(ftp->property("extensionCaption").toString(), QStringLiteral("brnFTPClient"));
    EXPECT_EQ(ftp->property("tag").toInt(), BuiltInButtonTag);
    EXPECT_EQ(tool->property("extensionCaption").toString(), QStringLiteral("Test Tool"));
    EXPECT_EQ(tool->property("tag").toInt(), 0);
    EXPECT_FALSE(tool->icon().isNull());
    // "5" lies behind the gap at "4": never read, so never made.
    EXPECT_EQ(program.Journal(), QStringList({QStringLiteral("Test Tool:Init"), QStringLiteral("Test Tool:GetToolIcon:0")}));

    // The bar was asked for once, with its place, and holds both buttons; the
    // menu sets them off from its own item.
    ASSERT_EQ(Host.Ids(), QList<TEventId>({TEventId::evSetupToolbar}));
    EXPECT_EQ(Host.Calls[0].View.S1, QStringLiteral("Extension Bar"));
    EXPECT_EQ(Host.Calls[0].View.J1, 1);
    EXPECT_EQ(Host.Calls[0].View.J2, 26);
    EXPECT_EQ(Host.BarManager.BarItemNames(QStringLiteral("Extension Bar")).size(), 2);
    const QList<QAction*> menu = Host.BarManager.Popup(QStringLiteral("ExtensionMenu"))->actions();
    // Four entries: the host's own ExtensionsMenuBtn at 0, the separator at 1, then the FTP and
    // Test Tool buttons.
    ASSERT_EQ(menu.size(), 4);
    EXPECT_TRUE(menu[1]->isSeparator());

    // Clicks: the extension gets Execute with its caption; the FTP button
    // opens the FTP page through the dispatcher.
    program.ClearJournal();
    Click(QStringLiteral("Test Tool"));
    EXPECT_EQ(program.Journal(), QStringList({QStringLiteral("Test Tool:Execute:Test Tool")}));
    Click(QStringLiteral("brnFTPClient"));
    ASSERT_EQ(Host.Calls.back().Id, TEventId::evOpenFtpClient);
    // The out parameter carries the caption inwards here, telling the dispatcher which button was
    // used.
    EXPECT_EQ(Host.Calls.back().Out, QStringLiteral("brnFTPClient"));
    EXPECT_TRUE(Host.Errors.isEmpty());
    EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST_F(ExtensionManager, AClassWhoseLibraryLiesOutsideExtensionsIsDroppedUnloaded)
{
    TExtProgramFolder program({});
    const QString outside = program.Path("Elsewhere/OvTestExtension.so");
    // The class is entered in the store by hand with an explicit path, so that the test can point
    // it at the copy in Elsewhere.
    ASSERT_EQ(CoClassStore()->Register({CLSID_OvTestExtension, QStringLiteral("OvTest.Extension"),
                                        QStringLiteral("Test extension"), outside, QStringLiteral("Apartment")}),
              S_OK);
    WriteList({{"1", QStringLiteral("OvTest.Extension")}});
    MakeManager();
    Manager->LoadExtensionBar();
    EXPECT_TRUE(Manager->Extensions().empty());
    EXPECT_TRUE(Manager->Buttons().isEmpty());
    EXPECT_TRUE(program.Journal().isEmpty());
    // Stronger than the empty journal, which shows only that no method ran: the library must not
    // have been loaded at all, since loading already runs its initialisers.
    EXPECT_FALSE(IsLoaded(outside));
    EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST_F(ExtensionManager, BuiltInButtonsNeedTheirModuleAndTheirPicture)
{
    struct TCase
    {
        TExtProgramFolder::TOptions Options;
        QStringList Captions;
    };
    // The full folder gives both buttons in list order. Without the FTP picture only the hex
    // button is left, and without the hex module only the FTP button.
    const TCase cases[] = {
        {{}, {QStringLiteral("brnHexEdit"), QStringLiteral("brnFTPClient")}},
        {{.WithFtpBitmap = false}, {QStringLiteral("brnHexEdit")}},
        {{.WithHexModule = false}, {QStringLiteral("brnFTPClient")}},
    };
    for (const TCase& c : cases) {
        // A fresh folder for each pass, destroyed at its end, so the environment variables always
        // describe the current case.
        TExtProgramFolder program(c.Options);
        WriteList({{"1", QStringLiteral("Brn_HexEdit")}, {"2", QStringLiteral("Brn_FTPClient")}});
        MakeManager();
        Manager->LoadExtensionBar();
        QStringList captions;
        for (const QPointer<QAction>& button : Manager->Buttons())
            captions << button->property("extensionCaption").toString();
        EXPECT_EQ(captions, c.Captions);
        EXPECT_EQ(Host.HexCaption, c.Options.WithHexModule ? QStringLiteral("brnHexEdit") : QString());
        // Manager and caption are reset because Host lives through the whole loop. A caption left
        // from the second case would otherwise make the third, which expects an empty one, fail.
        Manager.reset();
        Host.HexCaption.clear();
    }
}

TEST_F(ExtensionManager, TheHexButtonDocksOneEditorAndTheSecondClickDoesNothing)
{
    TExtProgramFolder program({});
    ASSERT_EQ(CoRegisterServer(program.Path("Extensions/brnHexEditor.ocx")), S_OK);
    WriteList({{"1", QStringLiteral("Brn_HexEdit")}});
    // The fake starts with pictures present; switching them off is what makes the manager ask for
    // the bookmark panel.
    Host.BookmarkImages = false;
    MakeManager();
    Manager->LoadExtensionBar();
    Click(QStringLiteral("brnHexEdit"));
    Click(QStringLiteral("brnHexEdit"));

    // Two clicks, but one run of create, init, border and window: the second click found the
    // editor already there.
    EXPECT_EQ(program.Journal(), QStringList({QStringLiteral("hex:Create"), QStringLiteral("hex:InitEditor"),
                                              QStringLiteral("hex:Border:0"), QStringLiteral("hex:Window")}));
    ASSERT_EQ(Host.Docked.size(), 1);
    EXPECT_EQ(Host.Docked[0]->objectName(), QStringLiteral("TestHexView"));
    EXPECT_TRUE(Manager->HexEditor());
    // The bookmark tree had no pictures: the bookmark panel was made first.
    EXPECT_EQ(Host.Ids().count(TEventId::evShowBookmarks), 1);
    // The fake does nothing for evShowBookmarks but record it, so the flag can only have come from
    // GiveBookmarkTreeImages.
    EXPECT_TRUE(Host.BookmarkImages);
    EXPECT_TRUE(Host.Errors.isEmpty());
}

TEST_F(ExtensionManager, AFailingUnInitStillUnloadsEverythingElseThenRaises)
{
    TExtProgramFolder program({});
    ASSERT_EQ(CoRegisterServer(program.Path("Extensions/OvTestExtension.so")), S_OK);
    ASSERT_EQ(CoRegisterServer(program.Path("Extensions/brnHexEditor.ocx")), S_OK);
    // The failing extension stands first, so that the UnInit of the ones behind it proves the
    // unloading went on.
    WriteList({{"1", QStringLiteral("OvTest.Throwing")},
               {"2", QStringLiteral("OvTest.Extension")},
               {"3", QStringLiteral("Brn_HexEdit")}});
    MakeManager();
    Manager->LoadExtensionBar();
    // The hex control and the dialog library are made on demand. Without these two calls there
    // would be nothing of theirs to unload.
    Click(QStringLiteral("brnHexEdit"));
    ASSERT_TRUE(Manager->ConnectGUI());
    program.ClearJournal();

    try {
        Manager->UnloadExtensions();
        ADD_FAILURE() << "the UnInit error was swallowed";
    } catch (const EOleSysError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The throwing tool will not go"));
    }
    // The order is fixed: extensions in list order, then the hex editor, then the dialog library.
    // The error from the first step reaches the caller after the last.
    EXPECT_EQ(program.Journal(),
              QStringList({QStringLiteral("Throwing Tool:UnInit"), QStringLiteral("Test Tool:UnInit"),
                           QStringLiteral("hex:UnInitEditor"), QStringLiteral("gui:UnInit")}));
    EXPECT_TRUE(Manager->Extensions().empty());
    EXPECT_FALSE(Manager->HexEditor());
    EXPECT_FALSE(Manager->HasGUI());

    // A button that outlives its extension does nothing.
    program.ClearJournal();
    // Click reports a missing button as a failure, so this also shows that the button is still
    // there after the unload.
    Click(QStringLiteral("Test Tool"));
    EXPECT_TRUE(program.Journal().isEmpty());
    EXPECT_TRUE(Host.Errors.isEmpty());
}

TEST_F(ExtensionManager, TheDialogLibraryIsRegisteredOnceWhenItCannotBeMade)
{
    TExtProgramFolder program({});
    MakeManager();
    ASSERT_TRUE(Manager->ConnectGUI());
    EXPECT_TRUE(Manager->ConnectGUI());
    Manager->ShowGUIForm(2, 3);
    Manager->ShowGUIForm(7, 0);
    Manager->RefreshGUIDocClassList();
    ComPtr<ICoGUI> gui;
    Manager->GetGUI(gui);
    EXPECT_TRUE(gui);
    // The first creation is refused, the library is registered, and the retry succeeds. Init
    // appears once although ConnectGUI was called twice, so the object is kept. ShowGUIForm(2, 3)
    // leaves the line ending in 3, while form 7 leaves none.
    EXPECT_EQ(program.Journal(),
              QStringList({QStringLiteral("gui:refused"), QStringLiteral("gui:DllRegisterServer"),
                           QStringLiteral("gui:Init"), QStringLiteral("gui:ShowPreferenceForm:3"),
                           QStringLiteral("gui:RefreshDocClassList")}));
    EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST_F(ExtensionManager, WithoutTheDialogLibraryTheUserIsToldAndNothingIsKept)
{
    TExtProgramFolder program({.WithGui = false});
    MakeManager();
    EXPECT_FALSE(Manager->ConnectGUI());
    const QString critical =
        QStringLiteral("Critical system files are missing from the installation!\r\nPlease re-install Orvanta!");
    EXPECT_EQ(MessageTexts(), QStringList({critical}));

    Dialogs.Clear();
    Manager->ShowGUIForm(1, 0);
    // ShowGUIForm tries to connect again, which repeats the first message, and then adds its own.
    EXPECT_EQ(MessageTexts(), QStringList({critical, QStringLiteral("brnGUI MISSING!!!")}));

    ComPtr<ICoGUI> gui;
    Manager->GetGUI(gui);
    EXPECT_FALSE(gui);
    EXPECT_FALSE(Manager->HasGUI());
}

TEST_F(ExtensionManager, EncryptionWithoutTheEncoderFailsToTheCallerAndKeepsTheResult)
{
    TExtProgramFolder program({});
    QFile::remove(program.Path("System/brnTools.so"));
    MakeManager();
    QString result = QStringLiteral("kept");
    // Unlike the missing dialog library, a missing encoder is reported to the caller by an
    // exception and not by a message. The output string must be untouched when that happens.
    EXPECT_THROW(Manager->EncodeString(QStringLiteral("text"), result), EOleSysError);
    EXPECT_EQ(result, QStringLiteral("kept"));
    EXPECT_TRUE(Dialogs.Shown().empty());
}

TEST_F(ExtensionManager, EditSyntaxAppliesOnlyAnOkAndClosesTheWaitWindowWhateverHappens)
{
    struct TCase
    {
        const char* Result;
        bool ApplyThrows;
        QList<TEventId> Events;
    };
    // Result is the answer the syntax library is told to give through the environment. "2" must
    // send nothing, "1" applies and then reloads the class tools, and the reload must follow even
    // if the apply throws.
    const TCase cases[] = {
        {"2", false, {}},
        {"1", false, {TEventId::evApplySyntaxChanges, TEventId::evLoadClassTools}},
        {"1", true, {TEventId::evApplySyntaxChanges, TEventId::evLoadClassTools}},
    };
    TExtProgramFolder program({});
    MakeManager();
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Result) + (c.ApplyThrows ? " throwing" : ""));
        qputenv("OV_EXT_TEST_SYNTAX_RESULT", c.Result);
        Host.Calls.clear();
        Host.ApplyThrows = c.ApplyThrows;
        Dialogs.Clear();
        program.ClearJournal();
        // The wait messages are compared from this count on, so that those of earlier passes do
        // not mix in.
        const QStringList waitsBefore = Dialogs.WaitMessages();
        int result = 0;
        const auto edit = [&] {
            // On a throw the assignment does not happen and result stays 0, so it is compared only
            // in the branch that returns normally.
            result = Manager->EditSyntax(QStringLiteral("<SyntaxDoc/>"), QStringLiteral("PAS"), QStringLiteral("."));
        };
        if (c.ApplyThrows) {
            EXPECT_THROW(edit(), std::runtime_error);
        } else {
            EXPECT_NO_THROW(edit());
            EXPECT_EQ(result, QByteArray(c.Result).toInt());
        }
        const QStringList waits = Dialogs.WaitMessages().mid(waitsBefore.size());
        EXPECT_EQ(Host.Ids(), c.Events);
        ASSERT_EQ(program.Journal().size(), 1);
        EXPECT_TRUE(program.Journal()[0].startsWith(QStringLiteral("syntax:ShowEdit:PAS:<SyntaxDoc/>:.:")));
        if (c.Events.isEmpty()) {
            EXPECT_TRUE(waits.isEmpty());
        } else {
            EXPECT_EQ(Host.Calls[0].Out, QStringLiteral("<SyntaxDoc/><!--edited-->"));
            EXPECT_EQ(Host.Calls[0].Ext.S, QStringLiteral("."));
            EXPECT_EQ(waits,
                      QStringList({QStringLiteral("Applying Changes...|Applying Syntax Changes,\r\nPlease Wait...")}));
        }
        // Checked in each case, including the throwing one, where the window has to be closed
        // while the exception is on its way out.
        EXPECT_FALSE(Dialogs.WaitMessageShown());
    }
}

TEST_F(ExtensionManager, HivescopeWarnsAboutLongDocumentsOnlyBetweenItsThresholds)
{
    TExtProgramFolder program({});
    ASSERT_EQ(CoRegisterServer(program.Path("Extensions/OvTestExtension.so")), S_OK);
    WriteList({{"1", QStringLiteral("OvTest.Hivescope")}});
    MakeManager();
    Manager->LoadExtensionBar();

    struct TCase
    {
        int PageKind;
        qint64 Length;
        const char* Warning; // null: no question
        int Answer; // 0 Yes, 1 No
        bool Executes;
    };
    // The limits are exclusive on both sides. 2000000 asks nothing, 2000001 and 3999999 get the
    // mild question, 4000000 again asks nothing, and 4000001 gets the stronger one. Where a
    // question is asked, only answer 0 lets Execute run.
    const TCase cases[] = {
        {1, 2000000, nullptr, 0, true},
        {1, 2000001, "Parsing might take a little while!", 1, false},
        {2, 3999999, "Parsing might take a little while!", 0, true},
        {1, 4000000, nullptr, 0, true},
        {1, 4000001, "Parsing will take a while!", 1, false},
        {1, 4000001, "Parsing will take a while!", 0, true},
        {4, 9000000, nullptr, 0, false}, // an extension page: nothing at all
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Length);
        Host.PageKind = c.PageKind;
        Host.Length = c.Length;
        Dialogs.Clear();
        program.ClearJournal();
        // The answer has to be queued before the click, because the dialog is answered while the
        // click is being handled.
        if (c.Warning)
            Dialogs.QueueTaskAnswer(c.Answer);
        Click(QStringLiteral("Hivescope"));
        if (c.Warning) {
            ASSERT_EQ(Dialogs.Shown().size(), 1u);
            const TTaskDialogRequest& task = Dialogs.Shown()[0].Task;
            EXPECT_EQ(task.Caption, QStringLiteral("Parsing Warning..."));
            EXPECT_EQ(task.Instruction, QString::fromUtf8(c.Warning));
            EXPECT_EQ(task.Content, QStringLiteral("Are you sure you want to open Hivescope²?"));
            EXPECT_EQ(task.Buttons, QStringList({QStringLiteral("Yes"), QStringLiteral("No")}));
        } else {
            EXPECT_TRUE(Dialogs.Shown().empty());
        }
        EXPECT_EQ(program.Journal().contains(QStringLiteral("Hivescope:Execute:Hivescope")), c.Executes);
    }
}

TEST_F(ExtensionManager, TheFormSwitchesTheBarAndKeepsTheChoiceInThePreferences)
{
    TExtProgramFolder program({});
    WriteList({{"1", QStringLiteral("Brn_HexEdit")}});
    // Set before the bar is made, since its starting visibility is handed to the host with
    // evSetupToolbar.
    GeneralPrefs->ShowExtensionToolbar = true;
    MakeManager();
    Manager->LoadExtensionBar();
    QToolBar* bar = Host.BarManager.Bar(QStringLiteral("Extension Bar"));
    ASSERT_TRUE(bar);
    // isHidden looks at the bar's own state. isVisible would be false anyway, because the host's
    // main window is not shown.
    EXPECT_FALSE(bar->isHidden());

    Manager->show();
    EXPECT_EQ(Manager->windowTitle(), QStringLiteral("Manage Extensions"));
    EXPECT_TRUE(Manager->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* box = Manager->findChild<QCheckBox*>(QStringLiteral("ExtensionBarCheckBox"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());
    box->click();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(GeneralPrefs->ShowExtensionToolbar);

    Manager->findChild<QPushButton*>(QStringLiteral("CloseBtn"))->click();
    EXPECT_FALSE(Manager->isVisible());
    // Changed behind the form's back while the box is still unchecked. The tick found after show()
    // can therefore only come from reading the preference again, which also shows that closing hid
    // the form and kept its widgets.
    GeneralPrefs->ShowExtensionToolbar = true;
    Manager->show();
    EXPECT_TRUE(box->isChecked());
}

TEST(ExtensionBitmaps, PicturesCrossAsBmpBytesAndAnythingElseIsNoPicture)
{
    // Width and height differ, so swapped dimensions would be noticed, and the pixel checked
    // later, (4, 2), is the last one of the last row.
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    const TVariant bytes = BitmapToVariant(picture);
    EXPECT_EQ(bytes.ToBytes().left(2), QByteArray("BM"));
    const QImage back = VariantToBitmap(*bytes.Get());
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(back.pixelColor(4, 2), QColor(255, 0, 255));

    EXPECT_TRUE(BitmapToVariant(QImage()).ToBytes().isEmpty());
    // The bytes begin with the right two letters but hold no bitmap, so the signature alone must
    // not be enough. The two lines after it cover a value of another type and an empty one.
    EXPECT_TRUE(VariantToBitmap(*TVariant::FromBytes(QByteArray("BMnot a bitmap")).Get()).isNull());
    EXPECT_TRUE(VariantToBitmap(*TVariant(QStringLiteral("text")).Get()).isNull());
    EXPECT_TRUE(VariantToBitmap(*TVariant().Get()).isNull());
}

} // namespace
