// Preferences the user sets in the running program outside the preferences
// dialog, which the dialog neither shows nor stores, outlive every reload of
// the preferences that a library or an extension asks the program for: the
// syntax editor's OK and Apply, the preferences dialog's OK and an
// extension's own reload. What the syntax editor, the dialog or the
// extension itself set still wins.

#include "tests/app/ProgramFixture.h"
#include "tests/tools/extensions/ExtTestModules.h"

#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/SettingsRowsU.h"
#include "platform/com/ComRuntime.h"
#include "platform/registry/Registry.h"
#include "tools/extensions/ExtensionManagerU.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace {

// A program folder of its own: the built libraries and data, and the test
// extension in Extensions/.
std::unique_ptr<QTemporaryDir> ProgramFolder;

// Each test here runs the whole program on a throwaway program folder. The base class starts the
// program in its constructor, so the folder and the environment variable naming it must exist
// before any fixture object does; the suite-level setup gives that order. The helpers drive modal
// windows and find the extension's button, and the test crosses a table of settings with a table
// of reloads.
class PreferencesReloadTest : public ProgramTest
{
protected:
    static void SetUpTestSuite()
    {
        ProgramFolder = std::make_unique<QTemporaryDir>();
        QDir root(ProgramFolder->path());
        const QDir built(QStringLiteral(OV_PROGRAM_BIN_DIR));
        // The built items are linked, while Extensions is a real directory of the temporary
        // folder, so the test extension never lands in the build tree.
        for (const char* name : {"System", "data", "BrnResources.rcc"})
            QFile::link(built.filePath(QLatin1String(name)), root.filePath(QLatin1String(name)));
        root.mkpath(QStringLiteral("Extensions"));
        QFile::copy(QStringLiteral(OV_TEST_EXTENSION_MODULE), root.filePath(QStringLiteral("Extensions/OvTestExtension.so")));
        ProgramDir.emplace("ORVANTA_PROGRAM_DIR", QFile::encodeName(ProgramFolder->path() + u'/'));
    }
    static void TearDownTestSuite()
    {
        // The variable goes first, so that it never names a folder already deleted.
        ProgramDir.reset();
        ProgramFolder.reset();
    }
    // Optional, so that the variable is set in the suite's setup and not during static
    // initialization.
    static inline std::optional<TScopedEnv> ProgramDir;

    // Runs the command and acts once on the modal window of that name.
    bool WhenShown(const char* window, TEventId command, TMainArgs args, const std::function<void(QWidget&)>& act)
    {
        bool shown = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (shown || !modal || modal->objectName() != QLatin1String(window))
                return;
            // Set before acting: the action may run events itself, and a timer tick in there would
            // otherwise act a second time.
            shown = true;
            act(*modal);
        });
        timer.start(5);
        Services->Dispatcher().HandleEvent(nullptr, command, args);
        QCoreApplication::processEvents();
        return shown;
    }

    // The test extension's button, once the extension is listed and loaded.
    QString ExtensionButton()
    {
        // An empty result covers every failure: registration refused, no manager, or no button
        // with the expected caption. Registration and the registry entry come before the bar is
        // loaded, which needs both to offer the button.
        if (CoRegisterServer(ProgramFolder->filePath(QStringLiteral("Extensions/OvTestExtension.so"))) != S_OK)
            return {};
        TRegistry registry;
        registry.OpenKey(kProductKey + QStringLiteral("Extensions"), true);
        registry.WriteString(QStringLiteral("1"), QStringLiteral("OvTest.Extension"));
        TExtensionManagerFrm* manager = ExtensionManagerFrm();
        if (!manager)
            return {};
        manager->LoadExtensionBar();
        for (QAction* button : manager->Buttons())
            if (button && button->property("extensionCaption").toString() == QStringLiteral("Test Tool"))
                return TBarManager::ItemName(button);
        return {};
    }
};

} // namespace

TEST_F(PreferencesReloadTest, WhatTheUserSetOutlivesEveryReloadOfThePreferences)
{
    TBarManager& bars = Window->Bars();
    TBrnCustomMemo* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->SetDocClass(QStringLiteral("PAS"));
    // The settings below read through this reference after every reload, so they rely on a reload
    // refilling this object rather than replacing it.
    TBrnMemoPrefs& prefs = *MemoPrefs;
    const QString extension = ExtensionButton();
    ASSERT_FALSE(extension.isEmpty());

    bars.Click(QStringLiteral("FontToolBtn"));
    QCoreApplication::processEvents();
    auto* selector = Window->findChild<QWidget*>(QStringLiteral("FontSelectorForm"));
    ASSERT_NE(selector, nullptr);
    auto* override = selector->findChild<QCheckBox*>(QStringLiteral("CustomLineheightChB"));
    auto* lineHeight = selector->findChild<QSpinBox*>(QStringLiteral("LineHeightUpDown"));
    ASSERT_TRUE(override && lineHeight);
    // The manager needs no null check here: without one, the extension's name would have been
    // empty and the test would have stopped above.
    auto* extensionBar = ExtensionManagerFrm()->findChild<QCheckBox*>(QStringLiteral("ExtensionBarCheckBox"));
    ASSERT_NE(extensionBar, nullptr);

    // Change must give a different Value on every call, since each setting is changed once per
    // reload. Values are text so that flags, numbers and strings compare alike.
    struct TSetting
    {
        const char* Name;
        std::function<void()> Change; // as the user changes it
        std::function<QString()> Value; // in memory
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    const TSetting settings[] = {
        {"Show White Space", [&] { bars.Click(QStringLiteral("ShowWhiteSpacePopupItem")); },
         [&] { return flag(prefs.ShowWhiteSpace); }},
        {"Match Brackets", [&] { bars.Click(QStringLiteral("MatchBracketsMenuItem")); },
         [&] { return flag(prefs.MatchBrackets); }},
        // The first step after the override's click reaches the editor only.
        {"the font selector's line height",
         [&] {
             // The click toggles, so the height is stepped only in rounds that switch the override
             // on: from 20 the box goes to 21, then 22. In the other rounds the flag alone makes
             // the value differ.
             override->click();
             if (override->isChecked()) {
                 lineHeight->setValue(lineHeight->value() + 1);
                 lineHeight->setValue(lineHeight->value() + 1);
             }
         },
         [&] { return QString(flag(prefs.UseCustomLineHeight) + QString::number(prefs.CustomLineHeight)); }},
        {"the Paste+ text",
         [&] {
             QMenu* popup = bars.Popup(QStringLiteral("PASTEPopupMenu"));
             // The menu's signals are raised directly, without a popup on screen; the text is set
             // between them, as a user edits while the menu is open.
             QMetaObject::invokeMethod(popup, "aboutToShow");
             QLineEdit* entry = bars.EditOf(QStringLiteral("dxPastePlusEntry"));
             entry->setText(entry->text() == QStringLiteral("#9") ? QStringLiteral("#32#32") : QStringLiteral("#9"));
             QMetaObject::invokeMethod(popup, "aboutToHide");
         },
         [&] { return QString(prefs.PastePLUSText + u'|' + prefs.PasteText); }},
        {"Show Extension Toolbar", [&] { extensionBar->click(); },
         [&] { return flag(GeneralPrefs->ShowExtensionToolbar); }},
    };

    struct TReload
    {
        const char* Name;
        std::function<void()> Run;
        std::function<void()> CheckOwnChange; // what the reload's caller set itself
    };
    // Shared by the dialog's run and its check: with 4 stored, the run enters 5 and the check
    // expects 5.
    int tabStops = prefs.TabStops;
    const TReload reloads[] = {
        {"the syntax editor's OK",
         [&] {
             // A failed assertion in these lambdas leaves only the lambda; the round still goes on
             // to its comparisons.
             ASSERT_TRUE(prefs.OverwriteSyntaxSettings);
             ASSERT_TRUE(WhenShown("SyntaxForm", TEventId::evEditSyntax, {}, [](QWidget& form) {
                 // "Use non-Global Color Settings*": the one preference the
                 // syntax editor stores itself.
                 form.findChild<QCheckBox*>(QStringLiteral("OverwriteSyntaxSettings"))->click();
                 form.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
             }));
         },
         [&] { EXPECT_FALSE(prefs.OverwriteSyntaxSettings); }},
        {"the syntax editor's Apply",
         [&] {
             ASSERT_TRUE(WhenShown("SyntaxForm", TEventId::evEditSyntax, {}, [](QWidget& form) {
                 auto* level = form.findChild<QComboBox*>(QStringLiteral("DefaultHighlightLevelCombo"));
                 level->setCurrentIndex(level->currentIndex() == 0 ? 1 : 0);
                 form.findChild<QPushButton*>(QStringLiteral("ApplyBtn"))->click();
                 // Apply leaves the form open, so Cancel has to close it before the command can
                 // return.
                 form.findChild<QPushButton*>(QStringLiteral("cancelBtn"))->click();
             }));
         },
         [&] { EXPECT_FALSE(prefs.OverwriteSyntaxSettings) << "as the last OK stored it"; }},
        {"the preferences dialog's OK",
         [&] {
             tabStops = prefs.TabStops + 1;
             ASSERT_TRUE(WhenShown("PreferenceForm", TEventId::evShowPreferences, {.J1 = 1}, [&](QWidget& form) {
                 form.findChild<QSpinBox*>(QStringLiteral("TabSpaceUD"))->setValue(tabStops);
                 form.findChild<QAbstractButton*>(QStringLiteral("OkBtn"))->click();
             }));
         },
         [&] { EXPECT_EQ(prefs.TabStops, tabStops); }},
        {"an extension's reload",
         [&] {
             // Scoped to this lambda, so the extension sees the variable during the click and the
             // events after it, and not in later code.
             TScopedEnv reload(ExtTestReloadPrefsVariable, "1");
             bars.Click(extension);
             QCoreApplication::processEvents();
         },
         [&] { EXPECT_EQ(prefs.TabStops, ExtTestTabStops); }},
    };

    // The rounds share one running program and build on each other: the Apply row expects the flag
    // that the OK row switched off, so the order of the reloads matters.
    for (const TReload& reload : reloads) {
        SCOPED_TRACE(reload.Name);
        std::vector<QString> set;
        for (const TSetting& setting : settings) {
            const QString before = setting.Value();
            setting.Change();
            set.push_back(setting.Value());
            // Without this, a change that did nothing would pass the comparison after the reload.
            EXPECT_NE(set.back(), before) << setting.Name;
        }
        reload.Run();
        for (size_t i = 0; i < std::size(settings); ++i)
            EXPECT_EQ(settings[i].Value(), set[i]) << settings[i].Name;
        // Shows that the caller's own change took effect, so that keeping the user's settings did
        // not come from ignoring the caller's.
        reload.CheckOwnChange();
        for (const auto& shown : Dialogs.Shown())
            ADD_FAILURE() << "shown: " << shown.Message.Message.toStdString();
        // Cleared so that a message from this round is not reported again in the next.
        Dialogs.Clear();
    }
    // The white-space switch shows what the preference holds.
    EXPECT_EQ(bars.IsDown(QStringLiteral("ShowWhiteSpacePopupItem")), prefs.ShowWhiteSpace);
}
