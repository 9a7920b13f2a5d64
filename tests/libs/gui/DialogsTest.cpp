// The dialog library's smaller dialogs and its object's life: the associated
// files page, the bullet characters, the about box, the lookup table.

#include "SettingsFixture.h"

#include "core/dispatch/Orvanta_TLB.h"
#include "core/docclasses/DocClassStore.h"
#include "core/routines/ExeVersionU.h"
#include "core/routines/HtmlColorFile.h"
#include "core/settings/DesktopEntryU.h"
#include "core/settings/FileAssociationsU.h"
#include "core/settings/RegistryHandlerU.h"
#include "libs/gui/AboutClass.h"
#include "libs/gui/AsciiClassU.h"
#include "libs/gui/CustomBulletsU.h"
#include "libs/gui/GUIIntfU.h"
#include "libs/gui/PreferenceClass.h"
#include "platform/codepage/CodePage.h"
#include "platform/com/ComVariant.h"
#include "platform/ini/IniFiles.h"
#include "platform/registry/RegistryStore.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest/QTest>

namespace {

// Raised by each TClassPort built. GuiDialogsTest makes a port of its own for every test, so
// GuiObjectTest sets the count back to zero before it counts how many ports Init creates.
int g_portsMade = 0;

// The program's side of the back channel: records the class calls.
class TClassPort final : public TComDispatchObject<IBrnExtensionPort>
{
public:
    // Static, so that a test can read the calls without holding the port that received them. It
    // outlives a single test, which is why the GuiDialogsTest constructor clears it.
    static inline QStringList Calls;
    // What RemoveDocClass and AddDocClass return; the other methods ignore it. Setting it to
    // E_FAIL plays a program that refuses the change.
    static inline HRESULT Failure = S_OK;

    TClassPort() { ++g_portsMade; }
    // The document calls take no part in these tests: they return E_NOTIMPL and leave their out
    // parameters untouched.
    HRESULT GetDocFilename(BSTR*, int32_t*) override { return E_NOTIMPL; }
    HRESULT GetDocLines(VARIANT*) override { return E_NOTIMPL; }
    HRESULT SetDocLines(const VARIANT*, int32_t*) override { return E_NOTIMPL; }
    HRESULT DocLoadFile(BSTR, int32_t*) override { return E_NOTIMPL; }
    HRESULT NewDocUnicode(BSTR, int32_t*) override { return E_NOTIMPL; }
    HRESULT NewDocAnsi(BSTR, int32_t*) override { return E_NOTIMPL; }
    HRESULT IsDocDirty(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetStatusbarText(BSTR*) override { return E_NOTIMPL; }
    HRESULT SetStatusbarText(BSTR, BSTR*, int32_t*) override { return E_NOTIMPL; }
    HRESULT SetCaptionName(BSTR, int32_t) override { return E_NOTIMPL; }
    // The preference notifications succeed but are not recorded, so Calls holds nothing but class
    // calls and can be compared as a whole.
    HRESULT ReloadGeneralPreferences() override { return S_OK; }
    HRESULT ReloadMemoPreferences() override { return S_OK; }
    HRESULT ApplyMemoPreferences() override { return S_OK; }
    HRESULT ApplyGeneralPreferences() override { return S_OK; }
    HRESULT RemoveDocClass(BSTR name, int32_t, int32_t* value) override
    {
        // Recorded before the result is chosen, so a refused removal appears in Calls just like
        // one that succeeds.
        Calls << QStringLiteral("Remove ") + BstrToQString(name);
        *value = -1;
        // The out value is -1 even when Failure is set, so only the HRESULT tells the caller that
        // the removal failed.
        return Failure;
    }
    HRESULT AddDocClass() override
    {
        Calls << QStringLiteral("Add");
        return Failure;
    }
    HRESULT ApplySyntaxChanges(BSTR, BSTR) override { return E_NOTIMPL; }
};

// Writes straight to the settings file, past any dialog. A dialog that is already open therefore
// shows the change only after it reloads its lists.
void WriteIni(const QString& section, const QString& key, const QString& value)
{
    const TDocClassStore store;
    // The test's folder may not hold the settings directory yet. mkpath also succeeds when the
    // directory exists, so repeated calls do no harm.
    QDir().mkpath(QFileInfo(store.IniFileName()).path());
    TIniFile(store.IniFileName()).WriteString(section, key, value);
}

QString ReadIni(const QString& section, const QString& key)
{
    return TIniFile(TDocClassStore().IniFileName()).ReadString(section, key, QStringLiteral("<none>"));
}

// Returns the texts in row order, so comparing the result checks the order of the list as well as
// its contents.
QStringList Items(QListWidget* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

} // namespace

class GuiDialogsTest : public SettingsTest
{
protected:
    // Points both XDG directories into the test's own folders, so that file associations are
    // written there and not into the desktop settings of the user who runs the tests. m_use
    // receives the address of Dialogs, which is declared earlier and so already exists.
    GuiDialogsTest()
        : m_dataHome("XDG_DATA_HOME", Folders().Path(QStringLiteral("xdg-data")).toUtf8()),
          m_configHome("XDG_CONFIG_HOME", Folders().Path(QStringLiteral("xdg-config")).toUtf8()),
          m_use(&Dialogs)
    {
        // This setting belongs to the process and not to the fixture, so the destructor has to
        // switch it back on for the tests that follow.
        SetDesktopDatabaseUpdates(false);
        TClassPort::Calls.clear();
        TClassPort::Failure = S_OK;
    }
    ~GuiDialogsTest() override { SetDesktopDatabaseUpdates(true); }

    // Builds a new dialog over the same Handler and preference objects and opens it at the
    // associated files page. The dialog is not shown; tests call its click handlers directly. A
    // second call is how they check what a later dialog reads back from the store.
    std::unique_ptr<TPreferenceForm> OpenPrefs()
    {
        auto form = std::make_unique<TPreferenceForm>(Handler, *GeneralPrefs, *InternetPrefs, Memo, m_port.Get());
        form->PrefTabs()->setCurrentIndex(ppAssociatedFiles);
        return form;
    }
    template <class W>
    static W* Get(TPreferenceForm& form, const char* name)
    {
        auto* widget = qobject_cast<W*>(form.Control(name));
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. A missing control, or one of another type, is reported by name and null
        // is returned.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The texts shown since the last Dialogs.Clear(), oldest first. An empty list means that no
    // box came up.
    QStringList Messages() const
    {
        QStringList messages;
        for (const auto& shown : Dialogs.Shown())
            messages << shown.Message.Message;
        return messages;
    }

    TRegistryHandler Handler{nullptr, &m_secrets};
    TBrnMemoPrefs Memo{TPrefsBuild::DialogLibrary};
    // Declared before m_use, which points to it. Members are destroyed in reverse order, so m_use
    // goes while this object still exists.
    TFakeDialogService Dialogs;

private:
    TScopedEnv m_dataHome;
    TScopedEnv m_configHome;
    ComPtr<IBrnExtensionPort> m_port{new TClassPort};
    TScopedDialogService m_use;
};

// ---------------------------------------------------------------------------
// Associated files page

TEST_F(GuiDialogsTest, OtherExtensionTable)
{
    // The cases share one dialog and build on each other, so their order matters: "*.ABC" is
    // refused only because "abc" was added by the row before, which also shows that the check for
    // duplicates ignores case.
    auto form = OpenPrefs();
    auto* edit = Get<QLineEdit>(*form, "extensionEdit");
    auto* list = Get<QListWidget>(*form, "FileExtensionList");
    struct Case
    {
        const char* text;
        const char* message; // "" for none
        // The whole list after this case, including what earlier cases added.
        QStringList list;
    } const cases[] = {
        {"abc", "", {"*.abc"}},
        {"*.ABC", "This Extension is already supported!", {"*.abc"}},
        {"c#", "Invalid extension!", {"*.abc"}},
        {".abc", "Invalid extension!", {"*.abc"}},
        {"a b", "Invalid extension!", {"*.abc"}},
        // The association layer refuses more than 16 characters.
        {"abcdefghijklmnopq", "Invalid extension!", {"*.abc"}},
        {" *.Py2 ", "", {"*.abc", "*.Py2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Drops the boxes of the case before, so that Messages() holds only what this extension
        // caused.
        Dialogs.Clear();
        edit->setText(QString::fromUtf8(c.text));
        form->AddFileExtensionBtnClick();
        // An empty message has a terminating zero as its first character, so the comparison is
        // then with an empty list: no box may have appeared.
        EXPECT_EQ(Messages(), *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_EQ(Items(list), c.list);
        // The edit is emptied after a refused extension as well as after an accepted one.
        EXPECT_EQ(edit->text(), QString());
    }
    // Adding stores the list at once, since Apply has not been pressed. " *.Py2 " is stored
    // trimmed but with its capital letter.
    EXPECT_EQ(ReadIni("FileAssociation", "FileExtentions"), "*.abc,*.Py2");
    EXPECT_TRUE(Handler.IsExtensionAssociated("abc"));
    // The list keeps the letter case that was typed; the test leaves open in which case the
    // association is made, and accepts either.
    EXPECT_TRUE(Handler.IsExtensionAssociated("Py2") || Handler.IsExtensionAssociated("py2"));
    // This one has 17 characters, one over the limit, so it must not have been registered before
    // it was refused.
    EXPECT_FALSE(Handler.IsExtensionAssociated("abcdefghijklmnopq"));

    // A new dialog reads the list back; Remove unregisters and stores.
    form = OpenPrefs();
    // Assigning the new dialog destroyed the old one together with its widgets, so the list has to
    // be looked up again. The edit pointer from the first dialog must not be used from here on.
    list = Get<QListWidget>(*form, "FileExtensionList");
    ASSERT_EQ(Items(list), (QStringList{"*.abc", "*.Py2"}));
    list->item(0)->setSelected(true);
    form->removeFileExtensionClick();
    EXPECT_EQ(Items(list), QStringList{"*.Py2"});
    EXPECT_FALSE(Handler.IsExtensionAssociated("abc"));
    EXPECT_EQ(ReadIni("FileAssociation", "FileExtentions"), "*.Py2");
}

// An extension that cannot be associated (the desktop's list of defaults
// cannot be written) is told as such, not as an invalid one, and not listed.
TEST_F(GuiDialogsTest, AFailedAssociationSaysWhatFailed)
{
    // An ordinary file stands where a directory is needed. Nothing can be created below it, so
    // "blocked/config" can't come into being and writing the desktop's defaults fails, whatever
    // rights the test runs with.
    const QString blocked = Folders().Path(QStringLiteral("blocked"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Takes the place of the directory the fixture set, and must come before the click that tries
    // to write there.
    const TScopedEnv config("XDG_CONFIG_HOME", (blocked + QStringLiteral("/config")).toUtf8());
    auto form = OpenPrefs();
    Get<QLineEdit>(*form, "extensionEdit")->setText(QStringLiteral("abc"));
    form->AddFileExtensionBtnClick();
    // ASSERT, because the next lines index the first message.
    ASSERT_EQ(Messages().size(), 1);
    // The extension is named with its dot although "abc" was typed. The cause follows the colon,
    // and only the file name in it is checked, not its full wording.
    EXPECT_TRUE(Messages()[0].startsWith(QStringLiteral("The file type .abc could not be associated: ")))
        << Messages()[0].toStdString();
    EXPECT_TRUE(Messages()[0].contains(QStringLiteral("mimeapps.list")));
    EXPECT_TRUE(Items(Get<QListWidget>(*form, "FileExtensionList")).isEmpty());
    EXPECT_FALSE(Handler.IsExtensionAssociated(QStringLiteral("abc")));
}

TEST_F(GuiDialogsTest, RemoveWithNothingSelectedChangesOnlyTheButtons)
{
    // Written before the dialog is opened, because the dialog fills its list from the file when it
    // is created.
    WriteIni("FileAssociation", "FileExtentions", "*.abc,*.def");
    auto form = OpenPrefs();
    auto* list = Get<QListWidget>(*form, "FileExtensionList");
    auto* edit = Get<QLineEdit>(*form, "extensionEdit");
    auto* remove = Get<QPushButton>(*form, "removeFileExtension");
    // The edit names an entry that is in the list, which shows that Remove goes by the selection
    // and not by the text of the edit.
    edit->setText("*.abc");
    list->clearSelection();
    form->removeFileExtensionClick();
    EXPECT_EQ(Items(list), (QStringList{"*.abc", "*.def"}));
    EXPECT_EQ(ReadIni("FileAssociation", "FileExtentions"), "*.abc,*.def");
    // Even with nothing removed, the click leaves Remove enabled and Add disabled.
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_FALSE(Get<QPushButton>(*form, "AddFileExtensionBtn")->isEnabled());
}

TEST_F(GuiDialogsTest, ApplyWithEveryBoxUntickedRemovesOnlyOurAssociations)
{
    // cpp is ours; .nfo belongs to another program in both layers.
    ASSERT_TRUE(Handler.RegisterFileType("cpp"));
    // The empty value name is the key's default value, which names the file type that owns the
    // extension. Together with the desktop default set below, .nfo has a foreign owner in both
    // places where an association can live.
    TRegistryStore::Process().WriteValue(HKEY_CLASSES_ROOT, {".nfo"}, QString(), TRegValueData::String("nfofile"));
    const QString nfoType = AssociationMimeType("nfo");
    ASSERT_TRUE(SetUserDefaultApplication(nfoType, "other.desktop"));

    auto form = OpenPrefs();
    // The boxes reflect what is registered when the dialog opens: cpp is ours and ticks its
    // family, while .nfo belongs to another program and leaves its box unticked.
    EXPECT_TRUE(Get<QCheckBox>(*form, "cAssociation")->isChecked());
    EXPECT_FALSE(Get<QCheckBox>(*form, "asciiAssociation")->isChecked());
    EXPECT_FALSE(Get<QCheckBox>(*form, "xmlAssociation")->isEnabled());

    form->SelectAllAssociations(true);
    // "Select all" ticks only the boxes that have extensions behind them. One whose family is
    // empty stays unticked, and the comparison expects exactly that.
    for (const auto& [name, family] : TPreferenceForm::AssociationBoxes())
        EXPECT_EQ(Get<QCheckBox>(*form, name)->isChecked(), *family != 0) << name;
    form->SelectAllAssociations(false);
    // Every box is now unticked, so Apply meets both kinds at once: cpp, which it has to
    // unregister, and .nfo, which it has to leave to its owner.
    ASSERT_TRUE(form->ApplyBtnClick());

    EXPECT_FALSE(Handler.IsExtensionAssociated("cpp"));
    EXPECT_EQ(TRegistryStore::Process().ReadValue(HKEY_CLASSES_ROOT, {".nfo"}, QString())->Text, "nfofile");
    EXPECT_EQ(UserDefaultApplication(nfoType), "other.desktop");

    // Ticked families are registered by Apply, and the next showing ticks them.
    Get<QCheckBox>(*form, "pythonAssociation")->setChecked(true);
    ASSERT_TRUE(form->ApplyBtnClick());
    // One box stands for a whole family, so ticking it must register each of its four extensions.
    for (const char* ext : {"py", "pyc", "pyw", "pyo"})
        EXPECT_TRUE(Handler.IsExtensionAssociated(ext)) << ext;
    // The temporary dialog lives until the end of the full expression, so its check box is still
    // valid when isChecked() is called.
    EXPECT_TRUE(Get<QCheckBox>(*OpenPrefs(), "pythonAssociation")->isChecked());

    // A box changed on this page and applied from another page is stored too.
    form = OpenPrefs();
    Get<QCheckBox>(*form, "pythonAssociation")->setChecked(false);
    // Apply is pressed while another page is in front. It has to store the changed box all the
    // same, and not just the page that is visible.
    form->PrefTabs()->setCurrentIndex(ppGeneral);
    ASSERT_TRUE(form->ApplyBtnClick());
    EXPECT_FALSE(Handler.IsExtensionAssociated("py"));
}

TEST_F(GuiDialogsTest, DocumentClassesGoThroughTheProgram)
{
    // The list is separated by commas, and a name with a space is in quotes: the value reads back
    // as the two names Foo and Bar Baz, without the quotes.
    WriteIni("DocumentClasses", "Classes", "Foo,\"Bar Baz\"");
    auto form = OpenPrefs();
    auto* list = Get<QListWidget>(*form, "DocClassMemo");
    auto* remove = Get<QPushButton>(*form, "RemoveDocumentClassBtn");
    ASSERT_EQ(Items(list), (QStringList{"Foo", "Bar Baz"}));
    EXPECT_FALSE(remove->isEnabled());

    // Nothing selected: only the button.
    form->RemoveDocumentClasBtnClick();
    // Without a selection the program is not called at all, yet the button, disabled when the
    // dialog opened, is enabled afterwards.
    EXPECT_TRUE(TClassPort::Calls.isEmpty());
    EXPECT_TRUE(remove->isEnabled());

    // A failing program keeps the item and says so.
    list->item(1)->setSelected(true);
    // From here on the port still records each call but answers with an error. The dialog may drop
    // an item only once the program has agreed.
    TClassPort::Failure = E_FAIL;
    form->RemoveDocumentClasBtnClick();
    EXPECT_EQ(Items(list), (QStringList{"Foo", "Bar Baz"}));
    EXPECT_EQ(Dialogs.Shown().size(), 1u);

    TClassPort::Failure = S_OK;
    list->item(1)->setSelected(true);
    form->RemoveDocumentClasBtnClick();
    EXPECT_EQ(Items(list), QStringList{"Foo"});
    // The same entry twice: the first is the refused attempt, the second the one that went
    // through.
    EXPECT_EQ(TClassPort::Calls, (QStringList{"Remove Bar Baz", "Remove Bar Baz"}));

    form->AddDocumentClassBtnClick();
    EXPECT_EQ(TClassPort::Calls.last(), "Add");
}

// The object reloads an open dialog's lists; with none open it does nothing.
TEST_F(GuiDialogsTest, RefreshDocClassListReloadsAnOpenDialog)
{
    ComPtr<ICoGUI> gui(new TCoGUI);
    // With no dialog open the call has nothing to reload, and still reports success.
    EXPECT_EQ(gui->RefreshDocClassList(), S_OK);
    WriteIni("DocumentClasses", "Classes", "Foo");
    QStringList seen;
    // ShowPreferenceForm doesn't return until the dialog closes. The timer is therefore set up
    // beforehand, and its function runs inside the dialog's own event loop, where the open dialog
    // can be reached.
    QTimer::singleShot(0, [&] {
        TPreferenceForm* form = GuiPreferenceForm();
        ASSERT_NE(form, nullptr);
        seen << Items(Get<QListWidget>(*form, "DocClassMemo"));
        // Both lists are changed behind the open dialog's back, so what is seen after the refresh
        // can only come from the file.
        WriteIni("DocumentClasses", "Classes", "Foo,Added");
        WriteIni("FileAssociation", "FileExtentions", "*.zzz");
        EXPECT_EQ(gui->RefreshDocClassList(), S_OK);
        seen << Items(Get<QListWidget>(*form, "DocClassMemo")) << Items(Get<QListWidget>(*form, "FileExtensionList"));
        // Ends the dialog's event loop, so that ShowPreferenceForm can return to the test.
        form->reject();
    });
    EXPECT_EQ(gui->ShowPreferenceForm(ppAssociatedFiles), S_OK);
    // The three lists are appended one after another: {Foo} before the refresh, then {Foo, Added},
    // then the extensions {*.zzz}. The refresh thus reloads the extension list as well as the
    // classes.
    EXPECT_EQ(seen, (QStringList{"Foo", "Foo", "Added", "*.zzz"}));
    EXPECT_EQ(GuiPreferenceForm(), nullptr);
    EXPECT_EQ(gui->RefreshDocClassList(), S_OK);
}

// ---------------------------------------------------------------------------
// Bullets and about box

TEST_F(GuiDialogsTest, BulletTable)
{
    // Each bullet is stored as the name of a registry value, so the names, in their order, are the
    // saved list.
    auto values = [] {
        return ProductKey("Application\\EditorPreferences\\Bullets", false).GetValueNames();
    };
    {
        TCustomBulletFrm form(Handler);
        // Nothing has been saved yet, so the dialog starts with its three defaults.
        EXPECT_EQ(Items(form.BulletListBox()), (QStringList{"*", "-", "o"}));
        struct Case
        {
            QString text;
            // The list after this case. The cases add up, so each row repeats what the rows before
            // have left.
            QStringList list;
        } const cases[] = {
            {"*", {"*", "-", "o"}},
            {"O", {"*", "-", "o"}}, // would collapse with "o" in the store
            {"\u2022", {"*", "-", "o", "\u2022"}},
            {"->", {"*", "-", "o", "\u2022", "->"}},
            {"", {"*", "-", "o", "\u2022", "->"}},
        };
        for (const Case& c : cases) {
            form.CharEdit()->setText(c.text);
            // The button follows the edit and is disabled when it is empty. AddBullet is called
            // directly even so, to show that it also ignores an empty text by itself.
            EXPECT_EQ(form.AddBtn()->isEnabled(), !c.text.isEmpty());
            form.AddBullet();
            EXPECT_EQ(Items(form.BulletListBox()), c.list) << c.text.toStdString();
            // The edit is cleared even when the bullet was a duplicate and was not added.
            EXPECT_EQ(form.CharEdit()->text(), QString());
        }
        form.OkBtnClick();
        EXPECT_EQ(form.result(), QDialog::Accepted);
        EXPECT_EQ(values(), (QStringList{"*", "-", "o", "\u2022", "->"}));
    }
    {
        // A second dialog reads the five saved bullets, so deleting the whole selection tests a
        // stored list and not just the defaults.
        TCustomBulletFrm form(Handler);
        form.BulletListBox()->selectAll();
        EXPECT_TRUE(form.DeleteBtn()->isEnabled());
        form.DeleteBtnClick();
        EXPECT_EQ(form.BulletListBox()->count(), 0);
        EXPECT_FALSE(form.DeleteBtn()->isEnabled());
        form.OkBtnClick();
        // OK with an empty list removes the old names from the store; leaving them there would
        // bring the deleted bullets back.
        EXPECT_EQ(values(), QStringList{});
    }
    TCustomBulletFrm again(Handler);
    // An empty store counts as "nothing saved", so the defaults return. A user can't keep an empty
    // list.
    EXPECT_EQ(Items(again.BulletListBox()), (QStringList{"*", "-", "o"}));
}

TEST_F(GuiDialogsTest, AFailedBulletSaveKeepsTheDialogOpen)
{
    TCustomBulletFrm form(Handler);
    // The dialog must be visible first, since the test tells by isVisible() whether OK has closed
    // it.
    form.show();
    form.CharEdit()->setText("+");
    form.AddBullet();
    // The failure is set on the store that the whole process shares, so it is switched off right
    // after the one click it is meant for.
    TRegistryStore::Process().SetFailBeforeRenameForTesting(true);
    form.OkBtnClick();
    TRegistryStore::Process().SetFailBeforeRenameForTesting(false);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Messages(), QStringList{"The bullet characters could not be saved."});
    // The second try succeeds without the bullet being typed again, so the failed save has not
    // lost the list.
    form.OkBtnClick();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ProductKey("Application\\EditorPreferences\\Bullets", false).GetValueNames(),
              (QStringList{"*", "-", "o", "+"}));
}

TEST_F(GuiDialogsTest, BulletPickerOffersCodePage1255)
{
    // The index is the character's byte in code page 1255, so position 0xE0 has to hold the
    // character which that page assigns to byte 0xE0.
    const QList<QChar> chars = BulletPickerCharacters();
    ASSERT_EQ(chars.size(), 256);
    EXPECT_EQ(chars[0x41], QChar(u'A'));
    EXPECT_EQ(chars[0xE0], QChar(u'\u05D0')); // alef
    EXPECT_EQ(chars[0x95], QChar(u'\u2022')); // bullet
    TCustomBulletFrm form(Handler);
    // Stands in for a pick in the character selector: the signal alone has to bring the character
    // into the edit.
    emit form.OfficeCharacterSelector()->Selected(QChar(u'\u05D0'));
    EXPECT_EQ(form.CharEdit()->text(), QString::fromUtf16(u"\u05D0"));
}

TEST_F(GuiDialogsTest, AboutBoxShowsTheBuild)
{
    const uint64_t version = (uint64_t(2) << 48) | (uint64_t(3) << 32) | (uint64_t(0) << 16) | 41;
    TAboutForm form(FormatFileVersion(version));
    EXPECT_EQ(form.VersionLabel()->text(), "(BUILD 2.3.0.41)");
    EXPECT_EQ(form.windowTitle(), "About...");
    // Without an argument the box takes the version of the running program, here the test itself.
    TAboutForm running;
    EXPECT_EQ(running.VersionLabel()->text(), "(BUILD " + GetExeVersionString() + ")");
}

// ---------------------------------------------------------------------------
// Lookup table

class AsciiFormTest : public TempFoldersTest
{
protected:
    // Sends the keys to the edit one at a time, so that the form reacts to each as it would to
    // typing, and then reads the result. No modifier is given, so a letter key arrives in lower
    // case: Key_A types "a", whose code is 97.
    static void Type(TAsciiForm& form, const QList<int>& keys, QString* output)
    {
        auto* edit = static_cast<QLineEdit*>(form.Control("AsciiEdit"));
        for (int key : keys) {
            const QString text = key >= 0x20 && key < 0x7F ? QString(QChar(key)) : QString();
            QTest::keyClick(edit, Qt::Key(key), Qt::NoModifier);
            Q_UNUSED(text);
        }
        *output = static_cast<QLineEdit*>(form.Control("AsciiOutput"))->text();
    }
    static QString Cell(QTableWidget* grid, int row, int column)
    {
        const QTableWidgetItem* item = grid->item(row, column);
        // A cell that was never filled has no item. It reads as an empty text here, so it compares
        // equal to a blank cell.
        return item ? item->text() : QString();
    }
};

TEST_F(AsciiFormTest, ConverterTable)
{
    TAsciiForm form;
    form.show();
    struct Case
    {
        QList<int> keys;
        QString output;
        QString edit;
    } const cases[] = {
        {{Qt::Key_A}, "97", "a"},
        {{Qt::Key_6, Qt::Key_5}, "A", "65"},
        {{Qt::Key_3, Qt::Key_0, Qt::Key_0}, ",", "300"},
        {{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4}, QString(QChar(4)), "4"},
        {{Qt::Key_Z, Qt::Key_6, Qt::Key_6}, "B", "66"},
        {{Qt::Key_6, Qt::Key_5, Qt::Key_Return}, "", ""},
        {{Qt::Key_6, Qt::Key_5, Qt::Key_Backspace}, "", ""},
    };
    // A number becomes a character and a single letter becomes its code. 300 is over a byte and
    // wraps: 300 - 256 = 44, the comma. A fourth digit starts a new number, so 1, 2, 3, 4 leaves
    // "4", and a digit after a letter replaces the letter. Return and Backspace empty both fields,
    // Backspace without keeping the "6" of "65".
    for (const Case& c : cases) {
        auto* edit = static_cast<QLineEdit*>(form.Control("AsciiEdit"));
        // Each case starts with an empty edit, as the keys typed would otherwise continue the
        // number of the case before.
        edit->clear();
        QString output;
        Type(form, c.keys, &output);
        EXPECT_EQ(output, c.output) << c.edit.toStdString();
        EXPECT_EQ(edit->text(), c.edit);
    }
    // Codes above 127 go through the process code page (1252 here).
    EXPECT_EQ(TAsciiForm::ConvertAscii("128"), QString::fromUtf16(u"\u20AC"));
    // The same function works in both directions: a single character that is not a digit gives its
    // code in the page. The euro sign is byte 128 in 1252.
    EXPECT_EQ(TAsciiForm::ConvertAscii(QString::fromUtf16(u"\u20AC")), "128");
    EXPECT_EQ(TAsciiForm::ConvertAscii(QString::fromUtf16(u"\u05D0")), ""); // not in the page
}

TEST_F(AsciiFormTest, PageTable)
{
    TAsciiForm form;
    auto* grid1 = form.Grid("asciiGrid1");
    auto* grid2 = form.Grid("asciiGrid2");
    auto* font = form.Control("AsciiFontSelector");
    // Row 0 holds the headers, so code n of the first page is in row n + 1: code 0 is in row 1,
    // code 10 in row 11, with "A" as its hexadecimal and "012" as its octal form.
    EXPECT_EQ(Cell(grid1, 1, 3), "NUL");
    EXPECT_EQ(Cell(grid1, 11, 1), "A");
    EXPECT_EQ(Cell(grid1, 11, 2), "012");
    EXPECT_EQ(Cell(grid1, 11, 4), "(\\n Line feed, New page)");
    const int wide = grid1->width(); // as the descriptions need, at least 288
    EXPECT_GE(wide, 288);
    EXPECT_EQ(static_cast<QFontComboBox*>(font)->currentFont().family(), AsciiStartFontFamily());
    EXPECT_EQ(static_cast<QComboBox*>(form.Control("AsciiFontSizeSelector"))->currentText(), "10");

    struct Step
    {
        // A member function pointer, so that the table can name the button to press. The steps run
        // on one form and each starts from the page the last one left.
        void (TAsciiForm::*action)();
        int page;
        // A page shows 32 codes, 16 in each grid, so page p starts at 32 * (p - 1): page 4 has 96
        // in the first grid and 112 in the second. Next on page 8 and Previous on page 1 stay
        // where they are.
        QString first1, first2; // Dec of the first code row of each grid
        bool selectors;
        int width; // 0: the first page's
    } const steps[] = {
        {&TAsciiForm::NextBtnClick, 2, "32", "48", false, 210},
        {&TAsciiForm::NextBtnClick, 3, "64", "80", false, 210},
        {&TAsciiForm::NextBtnClick, 4, "96", "112", false, 210},
        {&TAsciiForm::NextBtnClick, 5, "128", "144", true, 210},
        {&TAsciiForm::PreviousBtnClick, 4, "96", "112", false, 210},
        {&TAsciiForm::LastBtnClick, 8, "224", "240", true, 210},
        {&TAsciiForm::NextBtnClick, 8, "224", "240", true, 210},
        {&TAsciiForm::FirstBtnClick, 1, "0", "16", false, 0},
        {&TAsciiForm::PreviousBtnClick, 1, "0", "16", false, 0},
        {&TAsciiForm::LastBtnClick, 8, "224", "240", true, 210},
    };
    for (const Step& s : steps) {
        (form.*s.action)();
        SCOPED_TRACE(s.page);
        EXPECT_EQ(form.CharPage(), s.page);
        EXPECT_EQ(Cell(grid1, 1, 0), s.first1);
        EXPECT_EQ(Cell(grid2, 1, 0), s.first2);
        // isHidden() and not isVisible(): the form itself is not shown in this test, so
        // isVisible() would be false for its controls in either case.
        EXPECT_EQ(!font->isHidden(), s.selectors);
        EXPECT_EQ(grid1->width(), s.width ? s.width : wide);
        // The upper pages show bare characters in the font chosen, so the second header is blank
        // there; the lower pages have a fixed font.
        if (s.page >= 5) {
            EXPECT_EQ(grid1->font().family(), AsciiStartFontFamily());
            EXPECT_EQ(Cell(grid1, 0, 1), "");
        } else {
            EXPECT_EQ(grid1->font().family(), "MS Sans Serif");
            EXPECT_EQ(grid1->font().pointSize(), 8);
        }
    }
    // Page 2's references and names.
    form.FirstBtnClick();
    form.NextBtnClick();
    EXPECT_EQ(Cell(grid1, 1, 3), "&#32;");
    EXPECT_EQ(Cell(grid1, 1, 4), "Space");
    form.NextBtnClick();
    form.NextBtnClick();
    // Page 4's second grid starts at 112 in row 1, so row 16 is code 127.
    EXPECT_EQ(Cell(grid2, 16, 4), "DEL");

    // The virtual-key tab has pages of its own; the second grid on the last.
    form.PageControl()->setCurrentIndex(1);
    EXPECT_TRUE(font->isHidden());
    auto* vk1 = form.Grid("VKGrid1");
    EXPECT_EQ(Cell(vk1, 14, 1), "&H1B");
    // The buttons act on the tab in front, so this moves the virtual-key tab to its last page and
    // leaves the character tab alone.
    form.LastBtnClick();
    EXPECT_EQ(form.VKPage(), 5);
    EXPECT_FALSE(form.Grid("VKGrid2")->isHidden());
    EXPECT_EQ(Cell(form.Grid("VKGrid2"), 7, 0), "ssDouble");
    form.PreviousBtnClick();
    EXPECT_TRUE(form.Grid("VKGrid2")->isHidden());
    EXPECT_EQ(form.CharPage(), 4); // the character tab keeps its page
}

// The header row is written in bold "Lucida Sans" 10, larger than the
// codes under it; the cells cut what does not fit, and no header lets the
// user widen a column. Each text fits its column, on every page of both
// tabs, the descriptions and key actions ("(Negative acknowledge)", "The
// left mouse button") too, and the grids stay inside their tab.
TEST_F(AsciiFormTest, TextsFitTheirColumns)
{
    TAsciiForm form;
    form.show();
    QFont bold(QStringLiteral("Lucida Sans"), 10);
    bold.setBold(true);
    // Row 0 is measured with this font and the other rows with the grid's own. Measuring the
    // headers with the grid's font would make them seem narrower than they are.
    const QFontMetrics header(bold);
    const auto check = [&](QTableWidget* grid, const std::string& where) {
        // The item view's margins: a focus frame's width and a pixel, each side.
        const QFontMetrics body(grid->font());
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); ++column) {
                const QString text = Cell(grid, row, column);
                const int needed = row == 0 ? header.horizontalAdvance(text) + 2 : body.horizontalAdvance(text) + 6;
                EXPECT_LE(needed, grid->columnWidth(column)) << where << ": " << text.toStdString();
            }
        EXPECT_TRUE(grid->parentWidget()->rect().contains(grid->geometry())) << where;
    };
    for (int page = 1; page <= 8; ++page) {
        // From page 5 on the grids show single characters in the font chosen.
        for (QTableWidget* grid : {form.Grid("asciiGrid1"), form.Grid("asciiGrid2")})
            if (page <= 4)
                check(grid, "page " + std::to_string(page));
        form.NextBtnClick();
    }
    form.PageControl()->setCurrentIndex(1);
    // The virtual-key tab is in front now, so this sets its page and not the one of the character
    // tab.
    form.FirstBtnClick();
    for (int page = 1; page <= 5; ++page) {
        check(form.Grid("VKGrid1"), "key page " + std::to_string(page));
        form.NextBtnClick();
    }
    // The loop's last Next finds page 5 already reached and stays there, so the second grid is
    // showing when it is measured.
    check(form.Grid("VKGrid2"), "shift states");
    EXPECT_FALSE(form.Grid("VKGrid1")->geometry().intersects(form.Grid("VKGrid2")->geometry()));
    EXPECT_TRUE(form.rect().contains(form.PageControl()->geometry()));
}

TEST_F(AsciiFormTest, ColorFileTable)
{
    const QString file = Folders().Path("colors.csv");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The lines cover a plain entry, quotes and spaces around the fields, a line of blanks, a
        // name in place of a number, and a number one digit short.
        out.write("red,#FF0000\r\n\"Alice Blue\" , #F0F8FF\r\n   \r\nnavy,navy\r\nodd,#12345\r\n");
    }
    TAsciiForm form(file);
    auto* grid = form.Grid("HTMLColorGrid");
    // One header row and five lines: the blank line keeps a row of its own, so the rows stay in
    // step with the lines of the file.
    ASSERT_EQ(grid->rowCount(), 6);
    const QStringList header{"Color Name", "HTML Value", "TColor Value", "Color"};
    // The third column has its bytes in the order blue, green, red, so #F0F8FF turns into
    // $00FFF8F0. A colour with a known name shows the name, and the value that is a digit short
    // comes out as clBlack.
    const QStringList expected[] = {
        header,
        {"red", "#FF0000", "clRed", "red"},
        {"Alice Blue", "#F0F8FF", "$00FFF8F0", "Alice Blue"},
        {"", "", "", ""},
        {"navy", "navy", "clNavy", "navy"},
        {"odd", "#12345", "clBlack", "odd"},
    };
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(Cell(grid, row, column), expected[row][column]) << row << "," << column;
    // The display shows the first row at the start, and a selected one.
    EXPECT_EQ(static_cast<QLineEdit*>(form.Control("HTMLColorEdit"))->text(), "#FF0000");
    EXPECT_EQ(static_cast<QLineEdit*>(form.Control("TColorEdit"))->text(), "clRed");
    EXPECT_EQ(form.Control("ColorPanel")->palette().color(QPalette::Window), QColor(Qt::red));
    // The argument is the grid's row with the header counted, so 2 is Alice Blue.
    form.HTMLColorGridSelectCell(2);
    EXPECT_EQ(form.Control("ColorPanel")->palette().color(QPalette::Window), QColor(0xF0, 0xF8, 0xFF));

    // No file: an empty grid without headers.
    TAsciiForm none(Folders().Path("missing.csv"));
    EXPECT_EQ(none.Grid("HTMLColorGrid")->rowCount(), 0);
}

// Each colour's name on its swatch stands out from it: dark on the light
// colours (white, azure), light on the dark ones; and it stands in line with
// the same name in the row's first column, so that the swatch column is not
// off its rows.
TEST_F(AsciiFormTest, ColourNamesStayReadableOnTheirSwatches)
{
    const QString file = Folders().Path("colors.csv");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("white,#FFFFFF\r\nazure,#F0FFFF\r\nyellow,#FFFF00\r\nnavy,#000080\r\nblack,#000000\r\n");
    }
    TAsciiForm form(file);
    form.show();
    auto* pages = form.findChild<QTabWidget*>(QStringLiteral("PageControl"));
    ASSERT_TRUE(pages);
    pages->setCurrentIndex(2);
    // Lets the switched tab lay itself out and paint before its cells are grabbed as images.
    QCoreApplication::processEvents();
    auto* grid = form.Grid("HTMLColorGrid");
    ASSERT_EQ(grid->rowCount(), 6);
    // The rows of a cell that the name's strokes cover: the pixels far from
    // the cell's own colour (its corner).
    const auto inkRows = [grid](int row, int column) -> std::pair<int, int> {
        // One pixel is cut off each side so that the grid lines are not taken for ink, and so that
        // the corner pixel really is the cell's background.
        const QImage cell =
            grid->viewport()->grab(grid->visualItemRect(grid->item(row, column)).adjusted(1, 1, -1, -1)).toImage();
        const int ground = qGray(cell.pixel(0, 0));
        int top = -1, bottom = -1;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                if (std::abs(qGray(cell.pixel(x, y)) - ground) > 100) {
                    if (top < 0)
                        top = y;
                    bottom = y;
                    // One dark pixel is enough to count the line as inked. The first such line
                    // sets the top, and each later one moves the bottom down.
                    break;
                }
        return {top, bottom};
    };
    for (int row = 1; row < grid->rowCount(); ++row) {
        const auto [plainTop, plainBottom] = inkRows(row, 0);
        const auto [swatchTop, swatchBottom] = inkRows(row, 3);
        ASSERT_GE(plainTop, 0) << row;
        // Bold strokes may reach a pixel further.
        EXPECT_LE(std::abs(swatchTop - plainTop), 1) << row;
        EXPECT_LE(std::abs(swatchBottom - plainBottom), 1) << row;
        QTableWidgetItem* swatch = grid->item(row, 3);
        // The swatch's colour as the form stored it in the item, independent of how the cell is
        // painted.
        const QColor colour = swatch->data(Qt::UserRole + 1).value<QColor>();
        ASSERT_TRUE(colour.isValid()) << row;
        const QImage cell = grid->viewport()->grab(grid->visualItemRect(swatch)).toImage();
        ASSERT_FALSE(cell.isNull()) << row;
        // The name's strokes: pixels far from the swatch's colour.
        int strokes = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                if (std::abs(qGray(cell.pixel(x, y)) - qGray(colour.rgb())) > 120)
                    ++strokes;
        // The threshold tells readable from unreadable: navy has a grey value of 20, so black text
        // on it would differ by 20 and count for nothing, while white differs by 235. On yellow,
        // at 215, black passes and white does not. More than 20 pixels are asked for, so that a
        // few stray ones can't pass as a name.
        EXPECT_GT(strokes, 20) << qPrintable(swatch->text());
    }
}

TEST(HtmlColorFile, ColorText)
{
    EXPECT_EQ(ColorToString(0x0000FF), "clRed");
    EXPECT_EQ(ColorToString(0x123456), "$00123456");
    // Only the first comma separates, so the value keeps its own: "c ,d". Quotes are dropped even
    // inside a name and the ends are trimmed. A line without a comma is a name with an empty
    // value.
    const auto rows = ParseHtmlColorLines({" a\"b\" , c ,d", "x"});
    EXPECT_EQ(rows[0].Name, "ab");
    EXPECT_EQ(rows[0].Value, "c ,d");
    EXPECT_EQ(rows[1].Name, "x");
    EXPECT_EQ(rows[1].Value, "");
}

// ---------------------------------------------------------------------------
// The object's life

class GuiObjectTest : public TempFoldersTest
{
protected:
    // Registers TClassPort under the port's class id, so that the library's Init reaches this
    // test's port through COM as it would reach the program's.
    GuiObjectTest()
    {
        const ComPtr<IClassFactory> factory(new TComClassFactory<TClassPort>());
        EXPECT_EQ(CoRegisterClassObject(CLASS_BrnExtensionPort, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &m_cookie),
                  S_OK);
        g_portsMade = 0;
    }
    ~GuiObjectTest() override
    {
        // Undoes the set-up in reverse: the library is shut down while the port's class is still
        // registered, and only then is the registration withdrawn.
        ShutdownGuiLibrary();
        CoRevokeClassObject(m_cookie);
    }

    uint32_t m_cookie = 0;
};

TEST_F(GuiObjectTest, InitKeepsOneBackChannel)
{
    ComPtr<ICoGUI> gui(new TCoGUI);
    // UnInit without an Init before it is allowed and changes nothing.
    EXPECT_EQ(gui->UnInit(), S_OK);
    EXPECT_EQ(GuiExtensionPort(), nullptr);
    EXPECT_EQ(gui->Init(), S_OK);
    IBrnExtensionPort* first = GuiExtensionPort();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gui->Init(), S_OK);
    EXPECT_EQ(GuiExtensionPort(), first);
    // The count is checked as well as the pointer, since a second port that was made and dropped
    // again would not show in the pointer.
    EXPECT_EQ(g_portsMade, 1);
    EXPECT_EQ(gui->UnInit(), S_OK);
    EXPECT_EQ(GuiExtensionPort(), nullptr);
}

TEST_F(GuiObjectTest, OneLookupTableUntilItIsClosed)
{
    ComPtr<ICoGUI> gui(new TCoGUI);
    ASSERT_EQ(gui->ShowAsciiForm(), S_OK);
    // A QPointer turns null when the window is deleted, which lets the test see the deletion
    // without touching freed memory.
    QPointer<TAsciiForm> first = GuiAsciiForm();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    ASSERT_EQ(gui->ShowAsciiForm(), S_OK);
    EXPECT_EQ(GuiAsciiForm(), first.data());
    EXPECT_EQ(QApplication::topLevelWidgets().count(first.data()), 1);

    first->close();
    // The closed window is deleted through a posted event. No event loop runs here, so the event
    // is delivered by hand; until then the window would still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(GuiAsciiForm(), nullptr);
    // After the close a new window must be made, since the library no longer holds the old one.
    ASSERT_EQ(gui->ShowAsciiForm(), S_OK);
    EXPECT_NE(GuiAsciiForm(), nullptr);
    EXPECT_TRUE(GuiAsciiForm()->isVisible());
}

TEST_F(GuiObjectTest, ModalDialogsReturn)
{
    ComPtr<ICoGUI> gui(new TCoGUI);
    // CustomizeBullets blocks until its dialog closes, so the timer is set first and cancels the
    // dialog from inside that dialog's event loop. Without it the test would hang.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isModal())
                dialog->reject();
    });
    int32_t value = 0;
    EXPECT_EQ(gui->CustomizeBullets(&value), S_OK);
    // The out value is set to -1 even though the dialog was cancelled.
    EXPECT_EQ(value, -1);
}
