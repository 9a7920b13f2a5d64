/*
 * Tests the recent files and projects from the stored list to the menus and the click on an entry.
 * TRecentFileHandler works on top of a TRegistryHandler, which reads the numbered entries and
 * their counter from the store. The fixture owns both and supplies callbacks that record questions
 * and events instead of showing or running anything, while TFakeMenu keeps the items it is given.
 * The limits come from the global GeneralPrefs, which tests change between calls.
 */
#include "SettingsFixture.h"

#include "core/settings/RecentFileHandlerU.h"
#include "core/settings/RegistryHandlerU.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

// A menu that records what it is given.
class TFakeMenu : public IRecentMenuSink
{
public:
    // Without a clear before each fill, items of an earlier fill would stay and the counts in the
    // tests would grow.
    void ClearItems() override { Items.clear(); }
    void AddItem(const TRecentMenuItem& item) override { Items.push_back(item); }

    QStringList Captions() const
    {
        QStringList captions;
        for (const auto& item : Items)
            captions << item.Caption;
        return captions;
    }

    std::vector<TRecentMenuItem> Items;
};

// One call of the HandleEvent service; the fields stand in the order of its parameters, which the
// brace initialisation relies on.
struct TEvent
{
    int Id;
    QString S;
    int J1, J2, J3;
};

} // namespace

class RecentFiles : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Set by hand because the stored preferences are not loaded here and a new holder starts
        // with a file count of 0.
        GeneralPrefs->NoRecentFiles = 10;
        GeneralPrefs->NoRecentProjects = 5;
        GeneralPrefs->LeftPathIndent = 1;
        GeneralPrefs->RightPathIndent = 1;
        m_registry = std::make_unique<TRegistryHandler>(nullptr, &m_secrets);
        TRecentFileServices services;
        // Answer is read when the question is asked, so a test can change it between two clicks.
        // The caption is recorded first, then "|" and the text.
        services.ConfirmYesNo = [this](const QString& text, const QString& caption) {
            Questions << caption + u'|' + text;
            return Answer;
        };
        services.HandleEvent = [this](int id, const QString& s, int j1, int j2, int j3) {
            Events.push_back({id, s, j1, j2, j3});
            return 0;
        };
        m_recent = std::make_unique<TRecentFileHandler>(*m_registry, services);
    }
    void TearDown() override
    {
        // The recent handler was built on a reference to the registry handler, so it has to go
        // first, and both go before the base fixture is torn down.
        m_recent.reset();
        m_registry.reset();
        SettingsTest::TearDown();
    }

    TRegistryHandler& Registry() { return *m_registry; }
    TRecentFileHandler& Recent() { return *m_recent; }

    QStringList Files(bool isProject = false)
    {
        QStringList list;
        Registry().GetRecentFiles(list, isProject);
        return list;
    }
    void AddAll(const QStringList& files, bool isProject = false)
    {
        // Each added entry goes to the top, so the list is added from its end: for /a, /b the
        // calls are /b, then /a, and /a ends up first.
        for (auto it = files.rbegin(); it != files.rend(); ++it)
            Recent().AddRecent(*it, isProject);
    }
    static QStringList Numbered(int count, const QString& prefix = QStringLiteral("/f"))
    {
        QStringList list;
        for (int i = 1; i <= count; ++i)
            list << prefix + QString::number(i);
        return list;
    }

    bool Answer = false;
    QStringList Questions;
    std::vector<TEvent> Events;

private:
    std::unique_ptr<TRegistryHandler> m_registry;
    std::unique_ptr<TRecentFileHandler> m_recent;
};

TEST_F(RecentFiles, NewAndReusedEntriesGoToTheTop)
{
    AddAll({"/a", "/b", "/c", "/d", "/e"});
    EXPECT_EQ(Files(), (QStringList{"/a", "/b", "/c", "/d", "/e"}));
    // The entry moves from third place to the top and the others keep their order; the count stays
    // 5 because nothing is added twice.
    Recent().AddRecent(QStringLiteral("/c"), false);
    EXPECT_EQ(Files(), (QStringList{"/c", "/a", "/b", "/d", "/e"}));
    EXPECT_EQ(Registry().GetRecentCount(false), 5);

    // File names are compared exactly: another spelling is another file.
    Recent().AddRecent(QStringLiteral("/C"), false);
    EXPECT_EQ(Files(), (QStringList{"/C", "/c", "/a", "/b", "/d", "/e"}));

    // A full list pushes its last entry out.
    AddAll(Numbered(10));
    // The ten numbered files have already pushed out the earlier six. Adding one more drops /f10,
    // which leaves /new and /f1 to /f9.
    Recent().AddRecent(QStringLiteral("/new"), false);
    QStringList expected = QStringList{"/new"} + Numbered(9);
    EXPECT_EQ(Files(), expected);
    EXPECT_EQ(Registry().GetRecentCount(false), 10);
    // The counter is stored as text, not as a number.
    EXPECT_EQ(ProductKey("Recent Files").ReadString(QStringLiteral("counter")), QStringLiteral("10"));

    // Projects are a list of their own.
    Recent().AddRecent(QStringLiteral("/p.ovp"), true);
    EXPECT_EQ(Files(true), QStringList{"/p.ovp"});
}

TEST_F(RecentFiles, ALowerMaximumShortensTheList)
{
    AddAll(Numbered(10));
    GeneralPrefs->NoRecentFiles = 5;
    // Nothing is added after the limit changes: this read alone cuts the list and brings the
    // stored counter down to 5.
    EXPECT_EQ(Files(), Numbered(5));
    EXPECT_EQ(ProductKey("Recent Files").ReadString(QStringLiteral("counter")), QStringLiteral("5"));
    TFakeMenu menu;
    Recent().FillRecentFileMenu(&menu, nullptr, false);
    EXPECT_EQ(menu.Items.size(), 5u);
}

TEST_F(RecentFiles, RemovingKeepsTheOrderAndNeverEmptiesTheList)
{
    AddAll({"/a", "/b", "/c"});
    Registry().RemoveRecentFile(QStringLiteral("/b"), false);
    EXPECT_EQ(Files(), (QStringList{"/a", "/c"}));
    Registry().RemoveRecentFile(QStringLiteral("/A"), false);
    EXPECT_EQ(Files(), (QStringList{"/a", "/c"})) << "another spelling is another file";
    Registry().RemoveRecentFile(QStringLiteral("/a"), false);
    Registry().RemoveRecentFile(QStringLiteral("/c"), false);
    // Taking out the last file puts the licence text from the data folder in its place, so the
    // count is 1 and not 0.
    EXPECT_EQ(Files(), QStringList{Folders().DataDir() + QStringLiteral("Licence Agreement.txt")});
    EXPECT_EQ(Registry().GetRecentCount(false), 1);
}

TEST_F(RecentFiles, ACounterThatIsNoNumberCountsAsNothing)
{
    // The unreadable counter reads as 0, which hides the entry stored under "1". The next file
    // added becomes the only one, and /old does not come back as the second.
    ProductKey("Recent Files").WriteString(QStringLiteral("counter"), QStringLiteral("abc"));
    ProductKey("Recent Files").WriteString(QStringLiteral("1"), QStringLiteral("/old"));
    EXPECT_EQ(Registry().GetRecentCount(false), 0);
    EXPECT_TRUE(Files().isEmpty());
    Recent().AddRecent(QStringLiteral("/new"), false);
    EXPECT_EQ(Registry().GetRecentCount(false), 1);
    EXPECT_EQ(Files(), QStringList{"/new"});
}

TEST_F(RecentFiles, MenuCaptionsImagesAndTheEmptyList)
{
    TFakeMenu sub, popup;
    Recent().FillRecentFileMenu(&sub, &popup, true);
    // An empty list gives one disabled item without an image, so the menu is not blank.
    ASSERT_EQ(sub.Items.size(), 1u);
    EXPECT_EQ(sub.Items[0].Caption, QStringLiteral("[None]"));
    EXPECT_FALSE(sub.Items[0].Enabled);
    EXPECT_EQ(sub.Items[0].ImageIndex, -1);
    EXPECT_EQ(popup.Captions(), sub.Captions());

    // A limit above ten is needed to see how captions go on after the tenth. Eleven files and one
    // project make the 12 items expected.
    GeneralPrefs->NoRecentFiles = 12;
    AddAll(Numbered(11, QStringLiteral("/dir/f")));
    Recent().AddRecent(QStringLiteral("/tools & more/p.ovp"), true);
    // The replacement shortener writes its arguments into the caption, so "1:1:" shows that both
    // path indents were handed over.
    Recent().SetServices({.ShortenPath = [](const QString& path, int left, int right) {
        return QStringLiteral("%1:%2:%3").arg(left).arg(right).arg(path);
    }});
    Recent().FillRecentFileMenu(&sub, &popup, true);
    const QStringList captions = sub.Captions();
    ASSERT_EQ(captions.size(), 12);
    EXPECT_EQ(captions[0], QStringLiteral("&1 1:1:/dir/f1"));
    EXPECT_EQ(captions[8], QStringLiteral("&9 1:1:/dir/f9"));
    // The underlined digit runs from 1 to 9 and then 0 for the tenth entry; from the eleventh on
    // there is none.
    EXPECT_EQ(captions[9], QStringLiteral("1&0 1:1:/dir/f10"));
    EXPECT_EQ(captions[10], QStringLiteral("11 1:1:/dir/f11"));
    // Numbering starts again at 1 for the projects.
    EXPECT_EQ(captions[11], QStringLiteral("&1 1:1:/tools && more/p.ovp")) << "a \"&\" of the path is shown as it is";
    // The tag counts from 0, so the eleventh file has 10. The hint keeps the full path, whatever
    // the caption shortens.
    EXPECT_EQ(sub.Items[10].Tag, 10);
    EXPECT_EQ(sub.Items[10].Hint, QStringLiteral("/dir/f11"));
    EXPECT_EQ(sub.Items[10].ImageIndex, TRecentFileHandler::FileImage);
    EXPECT_FALSE(sub.Items[10].BeginGroup);
    EXPECT_TRUE(sub.Items[11].BeginGroup) << "the projects follow a separator";
    EXPECT_EQ(sub.Items[11].ImageIndex, TRecentFileHandler::ProjectImage);
    EXPECT_EQ(popup.Captions(), captions);

    // The projects' own menu, with no projects.
    Registry().RemoveRecentFile(QStringLiteral("/tools & more/p.ovp"), true);
    TFakeMenu projects;
    // A limit of 0 leaves no project to show, whatever is stored.
    GeneralPrefs->NoRecentProjects = 0;
    Recent().FillRecentPrjFileMenu(&projects, nullptr, false);
    EXPECT_EQ(projects.Captions(), QStringList{"[None]"});
    // Appended to the file menus, no projects add nothing at all.
    Recent().FillRecentFileMenu(&sub, nullptr, true);
    EXPECT_EQ(sub.Items.size(), 11u);
}

TEST_F(RecentFiles, AClickOpensTheEntryOrOffersToRemoveAMissingFile)
{
    const QString existing = Folders().DataDir() + QStringLiteral("here.txt");
    // The temporary object creates an empty file and closes it at the end of the statement.
    QFile(existing).open(QIODevice::WriteOnly);
    TRecentMenuItem file{QString(), 0, existing, TRecentFileHandler::FileImage};
    Recent().RecentItemClick(file);
    // Same path as the file item; only the image index differs. That is what makes the click send
    // a different J2, -1 instead of -106.
    TRecentMenuItem project{QString(), 0, existing, TRecentFileHandler::ProjectImage};
    Recent().RecentItemClick(project);
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Id, TRecentFileHandler::evOpenFile);
    EXPECT_EQ(Events[0].S, existing);
    EXPECT_EQ(std::tie(Events[0].J1, Events[0].J2, Events[0].J3), std::make_tuple(-1, -106, -1));
    EXPECT_EQ(Events[1].J2, -1);
    EXPECT_TRUE(Questions.isEmpty());

    // A file that is gone: No keeps it, Yes removes it and refills the menus.
    Events.clear();
    // The name is put in the list but no such file is created, so the click takes the path for
    // missing files.
    const QString gone = Folders().DataDir() + QStringLiteral("gone.txt");
    AddAll({gone, existing});
    TRecentMenuItem missing{QString(), 0, gone, TRecentFileHandler::FileImage};
    Answer = false;
    Recent().RecentItemClick(missing);
    EXPECT_EQ(Files().size(), 2);
    EXPECT_TRUE(Events.empty());
    Answer = true;
    Recent().RecentItemClick(missing);
    EXPECT_EQ(Files(), QStringList{existing});
    // Just the request to refill the menus: a file that is gone is not opened as well.
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0].Id, TRecentFileHandler::evFillRecentFilesMenu);
    ASSERT_EQ(Questions.size(), 2);
    EXPECT_EQ(Questions[0], QStringLiteral("File Not Found!|Could not find ") + gone +
                                QStringLiteral("\r\nDo you want to remove it from the Recent File menu?"));
}
