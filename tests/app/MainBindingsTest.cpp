// The main window's items, menus, bars and popups: the table checked once as
// a whole, and the clicks that do more than send one event.

#include "DispatcherFixture.h"
#include "WindowBarsFixture.h"

#include "app/mainwindow/MainBindings.h"
#include "app/shared/MainImages.h"
#include "app/mainwindow/MainUi.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/ThemeIcons.h"
#include "support/PictureChecks.h"
#include "support/TempFolders.h"
#include "syntax/manager/BrnSpeller.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <map>
#include <set>

namespace {

using enum TEventId;

// Turns a row's target into the entry point it stands for, so the table can be compared with what
// EventEntry says of the id. Targets without an entry point of their own give None; the table test
// handles Custom and None before it asks.
TEventEntry EntryOf(TCommandTarget target)
{
    switch (target) {
    case TCommandTarget::Main:
        return TEventEntry::Main;
    case TCommandTarget::View:
        return TEventEntry::View;
    case TCommandTarget::Ext:
        return TEventEntry::Ext;
    case TCommandTarget::Search:
        return TEventEntry::Search;
    default:
        return TEventEntry::None;
    }
}

} // namespace

// Collects popups, tips, categories and handlers first, then walks the items and looks their
// references up. Links are checked after that walk, because only then are the item names complete.
// Problems are mostly reported with EXPECT, so one run lists them all.
TEST(MainBindingsTable, LinksItemsIdsShortcutsGroupsAndTipsHoldTogether)
{
    std::set<QString> names;
    std::set<QString> popups;
    for (const TMainPopupRow& popup : MainPopupRows())
        EXPECT_TRUE(popups.insert(QString::fromLatin1(popup.Name)).second) << popup.Name << " twice";
    std::set<QString> tips;
    for (const TScreenTipDef& tip : MainScreenTips())
        tips.insert(QString::fromLatin1(tip.Name));
    const QStringList categories = MainItemCategories();
    const QStringList handlers = MainCustomHandlerNames();

    std::map<QString, QString> actionKeys; // key -> item
    std::set<QString> filterKeys;
    // Keys are compared as portable text. QKeySequence writes modifiers in a fixed order, so
    // "Shift+Ctrl+S" and "Ctrl+Shift+S" count as the same key.
    for (const QString& key : FilterOwnedKeys())
        filterKeys.insert(QKeySequence(key).toString(QKeySequence::PortableText));
    std::map<int, int> downInGroup;

    for (const TMainItemRow& row : MainItemRows()) {
        const QString name = QString::fromLatin1(row.Item.Name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(names.insert(name).second) << "item made twice";
        EXPECT_TRUE(categories.contains(QString::fromLatin1(row.Item.Category)));
        // A submenu finds its popup by its own name, while a drop-down button names its popup in a
        // separate field.
        if (row.Item.Kind == TBarItemKind::SubItem) {
            EXPECT_TRUE(popups.count(name)) << "a submenu without its popup";
        }
        if (row.Item.DropDown) {
            EXPECT_TRUE(popups.count(QString::fromLatin1(row.Item.DropDown)));
        }
        if (row.Item.ScreenTip) {
            EXPECT_TRUE(tips.count(QString::fromLatin1(row.Item.ScreenTip)));
        }

        const TItemCommand& command = row.Command;
        // A custom command is checked by its handler's name, and a row without a command is left
        // alone. The remaining targets have an event id, which must belong to the entry point that
        // the row sends it to.
        if (command.Target == TCommandTarget::Custom) {
            EXPECT_TRUE(handlers.contains(QString::fromLatin1(command.Custom)));
        } else if (command.Target != TCommandTarget::None) {
            // Each id goes to the entry point that serves it.
            EXPECT_EQ(EventEntry(command.Id), EntryOf(command.Target)) << EventName(command.Id);
        }

        if (row.Item.Shortcut) {
            const QString key = QKeySequence(QString::fromLatin1(row.Item.Shortcut)).toString(QKeySequence::PortableText);
            EXPECT_FALSE(key.isEmpty());
            // A key owned by an action must be free of the key filter and unique among the
            // actions, since Qt reports a shortcut bound twice as ambiguous and triggers neither.
            // A key owned by the filter must be in the filter's list.
            if (row.Item.KeyOwner == TKeyOwner::Action) {
                EXPECT_FALSE(filterKeys.count(key)) << "the key filter owns " << key.toStdString();
                // emplace leaves an existing entry alone, so on a clash it->second is the item
                // that took the key first and can be named in the message.
                const auto [it, fresh] = actionKeys.emplace(key, name);
                EXPECT_TRUE(fresh) << key.toStdString() << " also bound by " << it->second.toStdString();
            } else if (row.Item.KeyOwner == TKeyOwner::Filter) {
                EXPECT_TRUE(filterKeys.count(key)) << key.toStdString() << " is not the key filter's";
            }
        }
        // Group 0 means no group. The counter starts at 0 for a new group, so the first item that
        // is down makes it 1 and passes, and a second makes it 2 and fails.
        if (row.Item.Group != 0 && (row.Item.Flags & bfDown)) {
            EXPECT_LE(++downInGroup[row.Item.Group], 1) << "two items down in group " << row.Item.Group;
        }
    }

    for (const TMainPopupRow& popup : MainPopupRows())
        for (const TBarLinkDef& link : popup.Links)
            EXPECT_TRUE(names.count(QString::fromLatin1(link.Item))) << popup.Name << " links " << link.Item;
    for (const TBarDef& bar : MainBarDefs())
        for (const TBarLinkDef& link : bar.Links)
            EXPECT_TRUE(names.count(QString::fromLatin1(link.Item))) << bar.Name << " links " << link.Item;

    // The snapshot bar's buttons name their tips by position.
    const std::vector<TScreenTipDef>& list = MainScreenTips();
    // The order here is the order of the tips from index 20 on: dxSniplet_Selection is 20 and
    // dxSniplet_PasteClipboard is 29. A tip inserted before them in the list would shift them all.
    const char* const sniplets[] = {"dxSniplet_Selection",   "dxSniplet_FullScreen",     "dxSniplet_ClientArea",
                                    "dxSniplet_ShowFullScreen", "dxSniplet_SaveImage",   "dxSniplet_SaveAll",
                                    "dxSniplet_OpenWith",    "dxSniplet_DeleteCurrent", "dxSniplet_ShowThumbNails",
                                    "dxSniplet_PasteClipboard"};
    // The last index read is 20 + 9 = 29, so the list needs at least 30 entries.
    ASSERT_GE(list.size(), 30u);
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(list[size_t(20 + i)].Name, sniplets[i]);
}

// ---------------------------------------------------------------------------
// Clicks, on a window with the real bars and a dispatcher whose commands are
// recorded.

class MainBindingsTest : public DispatcherTest
{
protected:
    // One recorded command. Arguments that its entry point does not carry are recorded as 0, or as
    // -1 for J1.
    struct TSent
    {
        TEventId Id{};
        QObject* Sender = nullptr;
        int I1 = 0;
        int I2 = 0;
        int I3 = 0;
        int J1 = -1;
        // The menu flag as it was when the command ran, which shows whether it was set before or
        // after.
        bool MenuOpen = false;
    };

    MainBindingsTest()
    {
        TBindingContext context;
        context.WindowActions[QStringLiteral("SearchAgain")] = [this](QAction*) { ++SearchAgainCalls; };
        // The bars are built before the commands are replaced, so Sent holds nothing that was sent
        // while building them.
        Ui = BuildWindowBars(Window, *D, Fakes, context);
        // Walks all ids from 0 up; Record skips those without an entry point.
        for (int id = 0; id < EventIdCount; ++id)
            Record(static_cast<TEventId>(id));
        General.ShortenTabNames = false;
        General.ShowFullTabPath = false;
    }

    // Replaces one command by a recorder. The four entry points take different argument types, so
    // each gets its own lambda, and all of them pass what they have to the shared note.
    void Record(TEventId id)
    {
        auto note = [this](TEventId i, QObject* s, int i1, int i2, int i3, int j1) {
            Sent.push_back({i, s, i1, i2, i3, j1, Fakes.MainWindow.Flags().MenuIsOpen});
            // Results is looked up when the command runs, so a test can set an answer after the
            // fixture is built. An id without an entry answers 0.
            const auto it = Results.find(i);
            return it == Results.end() ? 0 : it->second;
        };
        switch (EventEntry(id)) {
        case TEventEntry::Main:
            // I1 is recorded as 0 here, while for view and extension commands it is I3 that is 0.
            D->Commands().ReplaceMain(id, [note](TOvEventHandler&, QObject* s, TEventId i, TMainArgs& a) {
                return note(i, s, 0, a.I2, a.I3, a.J1);
            });
            break;
        case TEventEntry::View:
            D->Commands().ReplaceView(id, [note](TOvEventHandler&, QObject* s, TEventId i, TViewArgs& a) {
                return note(i, s, a.I1, a.I2, 0, a.J1);
            });
            break;
        case TEventEntry::Ext:
            D->Commands().ReplaceExt(id, [note](TOvEventHandler&, QObject* s, TEventId i, QString&, TExtArgs& a) {
                return note(i, s, a.I1, a.I2, 0, a.J1);
            });
            break;
        case TEventEntry::Search:
            D->Commands().ReplaceSearch(id, [note, this](TOvEventHandler&, QObject* s, TEventId i, TSearchRequest& r) {
                // The request is copied, so a test can still read it after the click has returned.
                LastSearch = r;
                return note(i, s, 0, 0, 0, -1);
            });
            break;
        default:
            break;
        }
    }

    std::vector<TEventId> Ids() const
    {
        std::vector<TEventId> ids;
        for (const TSent& sent : Sent)
            ids.push_back(sent.Id);
        return ids;
    }

    TBarManager& Bars() { return Ui->Bars(); }

    QMainWindow Window;
    // Declared after Window and so destroyed before it.
    std::unique_ptr<TMainUi> Ui;
    TGeneralPersistent General;
    // General is declared above, so it exists when GeneralPrefs is pointed at it, and the switch
    // is done before the constructor body builds the bars.
    TGeneralPersistent* SavedGeneral = std::exchange(GeneralPrefs, &General);
    std::vector<TSent> Sent;
    std::map<TEventId, int> Results;
    TSearchRequest LastSearch;
    int SearchAgainCalls = 0;

    // Runs before the members are destroyed, so GeneralPrefs is not left pointing at a General
    // that is gone.
    ~MainBindingsTest() override { GeneralPrefs = SavedGeneral; }
};

// Every caption, hint and screen tip of the window's items reads as English:
// each word is in the dictionary the spell checker uses, or is one of the
// program's own names.
TEST(MainBindingsWords, CaptionsHintsAndScreenTipsAreSpelledRight)
{
    TTempFolders folders;
    TBrnSpellChecker speller(folders.DataDir());
    speller.SetOptions(soUpcase | soNumbers);
    // Without a dictionary the word checks below would tell nothing about the texts, so the test
    // stops here.
    ASSERT_FALSE(speller.MainDictionary().isEmpty()) << "the en-US dictionary is installed with the program";
    const QSet<QString> ours = {"Orvanta", "Sniplet", "SnapShots", "Ctrl"};
    QStringList texts;
    for (const TMainItemRow& row : MainItemRows())
        texts << QString::fromUtf8(row.Item.Caption) << QString::fromUtf8(row.Item.Hint ? row.Item.Hint : "");
    for (const TScreenTipDef& tip : MainScreenTips())
        texts << QString::fromUtf8(tip.Description ? tip.Description : "");
    for (const TBarDef& bar : MainBarDefs())
        texts << QString::fromUtf8(bar.Caption);
    QStringList wrong;
    // A word is a run of letters, with an apostrophe part if there is one: "don't" is one word.
    // Digits and punctuation separate words.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+(?:'[a-z]+)?"));
    for (QString text : texts) {
        // The mnemonic mark goes first, or "Sa&ve" would be read as the two words "Sa" and "ve".
        text.remove(u'&');
        // Only the part before the first tab is checked, as menu texts put the shortcut after it.
        text = text.section(u'\t', 0, 0);
        for (const QRegularExpressionMatch& m : word.globalMatch(text)) {
            const QString w = m.captured();
            if (!ours.contains(w) && !speller.IsCorrect(w))
                wrong << w + QStringLiteral(" in \"") + text + u'"';
        }
    }
    // Wrong words are gathered with their texts and reported together, not one per run.
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(u'\n').toStdString();
}

TEST_F(MainBindingsTest, AClickIsNotedForTheMacroRecorderBeforeItsCommand)
{
    Bars().Click(QStringLiteral("SaveAllMenuItem"));
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evMacroNoteCommand, evSaveAllDocuments}));
    EXPECT_EQ(Sent[1].Sender, &Window);
}

// Several items share one event and differ only in an argument: evShowSearchPage comes with J1 = 1
// for searching files, 2 for replacing and -1 for the plain search button. For a new case, take
// the expected zeros from what Record keeps for that entry point.
TEST_F(MainBindingsTest, ItemsSendTheirCommandWithTheirArguments)
{
    struct TCase
    {
        const char* Item;
        TEventId Id;
        int I1, I2, I3, J1;
    };
    const TCase cases[] = {
        {"AnsiDocumentMenuItem", evNewDocument, 0, 0, 0, 2},
        {"NewToolBtn", evNewDocument, 0, 1, 0, -1},
        {"DeleteLineMenuItem", evCut, 0, 0, 1, -1},
        {"CopyLineMenuItem", evCopy, 0, 1, 0, -1},
        {"ViewXMLTree", evToggleXMLPanel, 1, 0, 0, -1},
        {"BookMarksMenuItem", evShowBottomPanel, 0, 0, 0, 2},
        {"ScreenShotsMenuItem", evShowBottomPanel, 0, 0, 0, 3},
        {"SearchFilesMenuItem", evShowSearchPage, 0, 0, 0, 1},
        {"ReplaceMenuItem", evShowSearchPage, 0, 0, 0, 2},
        {"SearchToolBtn", evShowSearchPage, 0, 0, 0, -1},
        {"PreferencesMenuItem", evShowPreferences, 0, 0, 0, -1},
        {"SpellCheckMenuItem", evShowPreferences, 0, 0, 0, 7},
        {"dxAlignRightBtn", evSetAlignment, 0, 0, 0, 2},
        {"ParseProjectToolBtn", evOpenProject, 0, 1, 0, -1},
        {"RemoveFileProjectPopupBtn", evRemoveFileFromProject, 0, 1, 0, -1},
        {"GoToBookmarkMenuItem", evShowBottomPanel, 0, 0, 0, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Item);
        Sent.clear();
        // Enabled and shown first, so that the item's starting state does not decide whether the
        // click gets through.
        Bars().SetEnabled(QString::fromLatin1(c.Item), true);
        Bars().SetVisible(QString::fromLatin1(c.Item), true);
        Bars().Click(QString::fromLatin1(c.Item));
        // The macro note is at index 0 and the item's own command at index 1.
        ASSERT_EQ(Sent.size(), 2u);
        EXPECT_EQ(Sent[1].Id, c.Id);
        EXPECT_EQ(Sent[1].I1, c.I1);
        EXPECT_EQ(Sent[1].I2, c.I2);
        EXPECT_EQ(Sent[1].I3, c.I3);
        EXPECT_EQ(Sent[1].J1, c.J1);
    }
    // The class items pass themselves: the command reads their tags.
    Sent.clear();
    Bars().Click(QStringLiteral("N9"));
    ASSERT_EQ(Sent.size(), 2u);
    // The sender is the item itself here, not the window as with SaveAllMenuItem. Its tag and J1
    // are both 8, one less than the number in its name.
    EXPECT_EQ(Sent[1].Sender, Bars().Item(QStringLiteral("N9")));
    EXPECT_EQ(Sent[1].J1, 8);
    EXPECT_EQ(Bars().Item(QStringLiteral("N9"))->property("tag").toInt(), 8);
}

TEST_F(MainBindingsTest, TabNameItemsPassThePreferencesOnlyForFullPaths)
{
    General.ShortenTabNames = true;
    Bars().Click(QStringLiteral("ShowFullPathsPopupItem")); // now down
    ASSERT_EQ(Sent.back().Id, evUpdateTabNames);
    EXPECT_TRUE(General.ShowFullTabPath);
    EXPECT_EQ(Sent.back().I2, 1);
    EXPECT_EQ(Sent.back().I3, 1);

    // The setting is the opposite of the item: with full file names up, ShortenTabNames is true.
    // This click sends zeros in I2 and I3, where the full-path click sent ones.
    Bars().Click(QStringLiteral("ShowFullFileNamesPopupItem")); // was down, now up
    ASSERT_EQ(Sent.back().Id, evUpdateTabNames);
    EXPECT_TRUE(General.ShortenTabNames);
    EXPECT_EQ(Sent.back().I2, 0);
    EXPECT_EQ(Sent.back().I3, 0);
}

// The tab popup's folder item says what it does, in words a user reads.
TEST_F(MainBindingsTest, TheContainingFolderItemIsCaptionedForTheUser)
{
    const QAction* item = Bars().Item(QStringLiteral("FindTargetPopupItem"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Open Containing Folder"));
    Bars().Click(QStringLiteral("FindTargetPopupItem"));
    ASSERT_FALSE(Sent.empty());
    EXPECT_EQ(Sent.back().Id, evOpenContainingFolder);
}

// An answer of 2 leaves both kinds of item up, since each is compared with one exact value. The
// word-wrap cases run on the same bars: the answer 1 puts the item down, and the 0 after it must
// bring it up again.
TEST_F(MainBindingsTest, TogglesFollowTheirCommandsResult)
{
    struct TCase
    {
        const char* Item;
        TEventId Id;
        int Result;
        bool Down;
    };
    // Word wrap is down exactly when its command answers 1, the ruler
    // exactly when its command answers 0.
    const TCase cases[] = {
        {"WrapToolBtn", evToggleWordWrap, 1, true}, {"WrapToolBtn", evToggleWordWrap, 0, false},
        {"WrapToolBtn", evToggleWordWrap, 2, false}, {"ToggleRulerBtn", evToggleRuler, 0, true},
        {"ToggleRulerBtn", evToggleRuler, 2, false}, {"LineNoToolBtn", evToggleLineNumbers, 1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Item << " " << c.Result);
        // Has to be in place before the click, because the recorded command reads it while it
        // runs.
        Results[c.Id] = c.Result;
        Bars().Click(QString::fromLatin1(c.Item));
        EXPECT_EQ(Bars().IsDown(QString::fromLatin1(c.Item)), c.Down);
    }
}

TEST_F(MainBindingsTest, HighlightLevelItemsNeedADocumentThatIsNotStreaming)
{
    // The window is the fake editor's parent and deletes it.
    Fakes.Pages.ShowEditorPage(new TFakeEditor(1, 0, &Window));
    Bars().Click(QStringLiteral("HighlightLevelMedItem"));
    ASSERT_EQ(Sent.back().Id, evSetHighlightLevel);
    EXPECT_EQ(Sent.back().J1, 2);
    // The wait message is gone again once the click returns; the next line checks that it was
    // shown once, as caption and text joined by "|".
    EXPECT_FALSE(Dialogs.WaitMessageShown());
    EXPECT_EQ(Dialogs.WaitMessages(), QStringList{QStringLiteral("Applying Changes...|Applying Syntax Changes,\r\nPlease Wait...")});

    Sent.clear();
    Fakes.MainWindow.Flags().Streaming = true;
    Bars().Click(QStringLiteral("HighlightLevelMaxItem"));
    // While streaming, the click is still noted for the macro recorder but no highlight command
    // follows.
    EXPECT_EQ(Ids(), std::vector<TEventId>{evMacroNoteCommand});
}

TEST_F(MainBindingsTest, MenusAreOpenBetweenShowingAndHiding)
{
    QMenu* file = Bars().Popup(QStringLiteral("FileMenu"));
    ASSERT_TRUE(file);
    EXPECT_FALSE(Fakes.MainWindow.Flags().MenuIsOpen);
    // The signal is raised by name, so the menu's handlers run without a popup opening on the
    // screen.
    QMetaObject::invokeMethod(file, "aboutToShow");
    EXPECT_TRUE(Fakes.MainWindow.Flags().MenuIsOpen);
    ASSERT_FALSE(Sent.empty());
    EXPECT_EQ(Sent.back().Id, evUpdateFileMenu);
    // The flag was already set when the update command ran, so that command can rely on it.
    EXPECT_TRUE(Sent.back().MenuOpen);
    QMetaObject::invokeMethod(file, "aboutToHide");
    EXPECT_FALSE(Fakes.MainWindow.Flags().MenuIsOpen);

    // The Format menu brings its encoding and line-break items up to date.
    Sent.clear();
    QMetaObject::invokeMethod(Bars().Popup(QStringLiteral("FormatMenu")), "aboutToShow");
    EXPECT_EQ(Ids(), (std::vector<TEventId>{evUpdateEncodingMenu, evUpdateLineBreakMenu}));
    // The gutter's popup is filled when it opens, but is no menu of its own.
    Fakes.MainWindow.Flags().MenuIsOpen = false;
    Sent.clear();
    QMetaObject::invokeMethod(Bars().Popup(QStringLiteral("GutterPopupMenu")), "aboutToShow");
    EXPECT_EQ(Ids(), std::vector<TEventId>{evBuildBookmarkPopup});
    EXPECT_FALSE(Fakes.MainWindow.Flags().MenuIsOpen);
}

// The fake takes projects without telling the bars, so the item changes only when the popup is
// about to show: off with one project, on with two.
TEST_F(MainBindingsTest, ProjectPopupOffersCloseAllOnlyWithTwoProjects)
{
    QMenu* popup = Bars().Popup(QStringLiteral("ProjectPopup"));
    Fakes.Projects.AddProject(QStringLiteral("/p/one.ovp"));
    QMetaObject::invokeMethod(popup, "aboutToShow");
    EXPECT_FALSE(Bars().IsEnabled(QStringLiteral("CloseAllProjectsMenuItem")));
    Fakes.Projects.AddProject(QStringLiteral("/p/two.ovp"));
    QMetaObject::invokeMethod(popup, "aboutToShow");
    EXPECT_TRUE(Bars().IsEnabled(QStringLiteral("CloseAllProjectsMenuItem")));
}

TEST_F(MainBindingsTest, FindNextIsTheKeyFiltersSearchAgain)
{
    Bars().Click(QStringLiteral("SearchAgainMenuItem"));
    // The click reaches the window action that the fixture registered under "SearchAgain", which
    // is called exactly once.
    EXPECT_EQ(SearchAgainCalls, 1);
}

TEST_F(MainBindingsTest, QuickSearchSendsTheFixedRequest)
{
    Bars().Click(QStringLiteral("QuickSearchMenuItem"));
    // Checked before LastSearch, which holds only default values until a search command has been
    // recorded.
    ASSERT_EQ(Sent.back().Id, evQuickSearch);
    EXPECT_EQ(LastSearch.FileMask, QStringLiteral("*.*"));
    EXPECT_TRUE(LastSearch.Reserved13);
    EXPECT_TRUE(LastSearch.ShowMessages);
    EXPECT_TRUE(LastSearch.FindText.isEmpty());
    EXPECT_FALSE(LastSearch.CaseSensitive);
    EXPECT_EQ(LastSearch.Scope, 0);
}

TEST_F(MainBindingsTest, PasteGoesToTheFocusedEditBoxInsteadOfTheEditor)
{
    QLineEdit edit(&Window);
    Window.show();
    QApplication::setActiveWindow(&Window);
    // The window is shown and made active first, as the edit box must really have the focus when
    // the item is clicked.
    edit.setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    Sent.clear();
    Bars().Click(QStringLiteral("PasteMenuItem"));
    EXPECT_EQ(edit.text(), QStringLiteral("pasted"));
    // Only the note is sent. A paste command as well would put the text into the editor too.
    EXPECT_EQ(Ids(), std::vector<TEventId>{evMacroNoteCommand});
}

TEST_F(MainBindingsTest, EveryActionShortcutFiresWhereverTheFocusIs)
{
    Window.resize(600, 400);
    Window.show();
    QApplication::setActiveWindow(&Window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    // The editor claims none of the program's keys for itself.
    TPlusMemoU target(&Window);
    // The window takes ownership of its central widget, yet target is a local. It goes out of
    // scope before the fixture's window and its destructor removes it from its parent, so it is
    // not deleted twice.
    Window.setCentralWidget(&target);
    target.setFocus();
    QCoreApplication::processEvents();
    for (const TMainItemRow& row : MainItemRows()) {
        if (row.Item.KeyOwner != TKeyOwner::Action)
            continue;
        const QString name = QString::fromLatin1(row.Item.Name);
        SCOPED_TRACE(name.toStdString());
        // Qt does not fire the shortcut of a disabled action, and some items depend on state that
        // this test does not set up.
        Bars().SetEnabled(name, true);
        Sent.clear();
        SearchAgainCalls = 0;
        const QKeySequence key(QString::fromLatin1(row.Item.Shortcut));
        QTest::keySequence(&Window, key);
        // The click is noted, whatever the item then does.
        ASSERT_FALSE(Sent.empty());
        // The first record is checked, because the item's own command may follow the note.
        EXPECT_EQ(Sent.front().Id, evMacroNoteCommand);
        EXPECT_EQ(Sent.front().Sender, Bars().Item(name));
    }
}

TEST_F(MainBindingsTest, EveryItemAndButtonShowsARealPicture)
{
    for (const QString& name : Bars().ItemNames()) {
        const TBarItemDef* def = Bars().ItemDef(name);
        QAction* item = Bars().Item(name);
        // Skips items that have neither a picture number nor an icon. An item with a picture
        // number but an empty icon is still checked, so a lost picture is reported.
        if (!def || !item || (def->Image < 0 && item->icon().isNull()))
            continue;
        // PictureFault gives an empty string for a good picture and otherwise the text of what is
        // wrong, which then shows in the failure.
        EXPECT_EQ(PictureFault(item->icon()), QString()) << name.toStdString() << ", picture " << def->Image;
    }
    // The status bar's and the tool strip's buttons that show a picture.
    for (QWidget* panel : {static_cast<QWidget*>(&Ui->StatusBar()), static_cast<QWidget*>(&Ui->ToolStrip())})
        for (QToolButton* button : panel->findChildren<QToolButton*>()) {
            // Buttons without an icon are left out, as they may show text only.
            if (!button->icon().isNull()) {
                EXPECT_EQ(PictureFault(button->icon()), QString()) << button->objectName().toStdString();
            }
        }
}

// What a bare machine shows: the program's own copy of every picture it names,
// whatever the desktop's theme has.
TEST(MainImages, EveryPictureHasACopyOfItsOwnThatDraws)
{
    // An ASSERT inside the lambda leaves only the lambda, so one missing picture does not keep the
    // others from being checked. Both the shipped file and the copy in the image list must draw.
    const auto check = [](const QString& name, const QPixmap& listed) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(HasShippedIcon(name));
        EXPECT_EQ(PictureFault(QIcon(ShippedIconPath(name))), QString());
        EXPECT_EQ(PictureFault(QIcon(listed)), QString()) << "in the image list";
    };
    // Numbers without a name are skipped in the loop. The count makes sure that a table which lost
    // its names does not pass for lack of anything to check.
    int named = 0;
    for (int i = 0; i < MainImage::Count; ++i)
        if (const QString name = MainIconName(i); !name.isEmpty()) {
            check(name, MainIconsENA().at(i));
            ++named;
        }
    EXPECT_GE(named, 60);
    for (int i = 0; i < StatusImage::Count; ++i) {
        // Status pictures have no gaps: here an empty name is a failure, where the main pictures
        // may leave one out.
        ASSERT_FALSE(StatusIconName(i).isEmpty()) << i;
        check(StatusIconName(i), StatusBarImageList().at(i));
    }
    // The "off" look differs from the "on" one.
    EXPECT_NE(StatusBarImageList().at(StatusImage::SpellOff).toImage(),
              StatusBarImageList().at(StatusImage::SpellOn).toImage());

    // Both ends are included, so 18 document classes are checked.
    for (int i = 0; i <= 17; ++i)
        EXPECT_EQ(PictureFault(SyntaxIcon(i)), QString()) << "document class " << i;
    ASSERT_TRUE(HasShippedIcon(kProgramIconName));
    // The program's icon is tried at a small and a large size, since an icon can hold a separate
    // picture for each.
    for (int size : {16, 48})
        EXPECT_EQ(PictureFault(ProgramIcon(), size), QString()) << size;
}
