// The preferences dialog over a temporary store, with a fake program behind
// its back channel that counts what it is asked.

#include "SettingsFixture.h"

#include "core/dispatch/Orvanta_TLB.h"
#include "core/routines/OpenWith.h"
#include "core/settings/DesktopEntryU.h"
#include "core/settings/RegistryHandlerU.h"
#include "libs/gui/PreferenceClass.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditWidgets.h"
#include "platform/ui/FakeDialogService.h"

#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardPaths>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <functional>
#include <map>
#include <set>

namespace {

// Drives the preferences dialog against a settings store and checks three things: what the
// controls show, what the store holds afterwards, and what the dialog asks of the program or tells
// the user. A test opens a form, which reads the store as it is then, changes controls by name and
// calls a button's method. It then reads the settings back with fresh objects, so that values left
// in the dialog's holders can't pass for stored ones. Several tests walk the binding table, so a
// new row there is covered without new code. The call list and the message list last for a whole
// test, so loops over cases clear them first.
class TFakePort final : public TComDispatchObject<IBrnExtensionPort>
{
public:
    QStringList Calls;
    // The result that the four recorded calls hand back. A test sets it to E_FAIL to play a
    // program that can't carry out a request.
    HRESULT Failure = S_OK;

    // The methods that give E_NOTIMPL leave no trace in Calls, so a dialog that called one would
    // show it only by its reaction to the error.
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
    HRESULT ReloadGeneralPreferences() override { return Note("ReloadGeneral"); }
    HRESULT ReloadMemoPreferences() override { return Note("ReloadMemo"); }
    HRESULT ApplyMemoPreferences() override { return Note("ApplyMemo"); }
    HRESULT ApplyGeneralPreferences() override { return Note("ApplyGeneral"); }
    HRESULT RemoveDocClass(BSTR, int32_t, int32_t*) override { return E_NOTIMPL; }
    HRESULT AddDocClass() override { return E_NOTIMPL; }
    HRESULT ApplySyntaxChanges(BSTR, BSTR) override { return E_NOTIMPL; }

private:
    // Writes the name down before it answers, so a call that is told to fail still appears in
    // Calls.
    HRESULT Note(const char* call)
    {
        Calls << QString::fromLatin1(call);
        return Failure;
    }
};

// Both reloads come before both applies. The tests compare whole lists, so a call that is swapped,
// doubled or left out fails the comparison.
const QStringList kPortOrder{"ReloadGeneral", "ReloadMemo", "ApplyGeneral", "ApplyMemo"};

} // namespace

class PreferenceFormTest : public SettingsTest
{
protected:
    PreferenceFormTest() : m_port(new TFakePort), m_use(&Dialogs) {}

    // A dialog as the library makes it: reading the store anew.
    std::unique_ptr<TPreferenceForm> Open(int page)
    {
        // The form gets the fixture's own holders and writes to them on Apply, so tests can look
        // at GeneralPrefs and Memo as well as at the store.
        auto form = std::make_unique<TPreferenceForm>(Handler, *GeneralPrefs, *InternetPrefs, Memo, m_port.Get());
        // The page numbers are tab indexes, so the pp constants have to follow the order of the
        // tabs.
        form->PrefTabs()->setCurrentIndex(page);
        return form;
    }
    // What a later reader of the store sees.
    static std::unique_ptr<TBrnMemoPrefs> StoredMemo()
    {
        // A new object rather than Memo: Memo belongs to the open dialog and could hold a value
        // that was not saved.
        auto memo = std::make_unique<TBrnMemoPrefs>(TPrefsBuild::Program);
        memo->LoadFromRegistry();
        return memo;
    }
    // W may be a base of the real class, as with QSpinBox for a TUpDownBox or QWidget for a group.
    // A wrong name or kind is reported with the name but doesn't stop the test, and the caller
    // still gets the null pointer.
    template <class W>
    static W* Get(TPreferenceForm& form, const char* name)
    {
        auto* widget = qobject_cast<W*>(form.Control(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // The cast holds because the constructor puts a TFakePort into m_port and nothing here
    // replaces it.
    TFakePort& Port() { return *static_cast<TFakePort*>(m_port.Get()); }

    TRegistryHandler Handler{nullptr, &m_secrets};
    TBrnMemoPrefs Memo{TPrefsBuild::DialogLibrary};
    TFakeDialogService Dialogs;

private:
    ComPtr<IBrnExtensionPort> m_port;
    // Declared after Dialogs and so destroyed before it: the service is no longer in use when the
    // fake goes away.
    TScopedDialogService m_use;
};

// Every row names a control of the kind its conversion needs and a field of
// the type it converts, whose settings row gives the first run's value; each
// control the user sees is set by its own page's Default button.
TEST_F(PreferenceFormTest, TheBindingTableFitsTheControls)
{
    auto form = Open(0);
    std::set<std::string> controls;
    for (const TPrefBinding& b : PreferenceBindings()) {
        SCOPED_TRACE(b.Control);
        // insert gives false in its second part for a name already in the set, so a control bound
        // by two rows is caught here.
        EXPECT_TRUE(controls.insert(b.Control).second) << "bound twice";
        // StorePages is a set of bits, with 1 shifted left by the page's index for each page. A
        // row needs at least one bit, and the Email and Associated Files pages may not appear in
        // it.
        EXPECT_NE(b.StorePages, 0u);
        EXPECT_EQ(b.StorePages & (1u << ppEMail | 1u << ppAssociatedFiles), 0u);
        QWidget* control = form->Control(b.Control);
        // Stops the test here, since the lines below use the control.
        ASSERT_NE(control, nullptr);
        int page = -1;
        for (int i = 0; i < form->PrefTabs()->count(); ++i)
            if (form->PrefTabs()->widget(i)->isAncestorOf(control))
                page = i;
        // isHidden tells whether the control itself was hidden. isVisible would not do, because
        // this form is not shown and so none of its controls counts as visible.
        EXPECT_EQ(bool(b.DefaultPages & (1u << page)), !control->isHidden());
        const TPrefValue firstRun = form->FirstRunValue(b);
        using C = TPrefConversion;
        // The conversion decides what a row must consist of: a check box goes with a bool field,
        // the numeric conversions with an int field, and the text conversions with a string field
        // of the memo settings. The first run's value must have the same type as the field.
        switch (b.Conversion) {
        case C::Check:
        case C::CheckInverted:
            EXPECT_NE(qobject_cast<QCheckBox*>(control), nullptr);
            EXPECT_TRUE((std::holds_alternative<bool TGeneralPersistent::*>(b.Field)
                         || std::holds_alternative<bool TBrnMemoPrefs::*>(b.Field)));
            EXPECT_TRUE(std::holds_alternative<bool>(firstRun));
            break;
        case C::Position:
        case C::FontSize:
        case C::ItemIndex:
        case C::Color:
        case C::Decimal:
        case C::DecimalNegated:
            EXPECT_TRUE((std::holds_alternative<int TGeneralPersistent::*>(b.Field)
                         || std::holds_alternative<int TBrnMemoPrefs::*>(b.Field)));
            EXPECT_TRUE(std::holds_alternative<int>(firstRun));
            if (b.Conversion == C::ItemIndex) {
                EXPECT_NE(qobject_cast<QComboBox*>(control), nullptr);
            } else if (b.Conversion == C::Color) {
                EXPECT_NE(qobject_cast<TColorPanel*>(control), nullptr);
            } else if (b.Conversion == C::Decimal || b.Conversion == C::DecimalNegated) {
                EXPECT_NE(qobject_cast<QLineEdit*>(control), nullptr);
            } else {
                EXPECT_NE(qobject_cast<TUpDownBox*>(control), nullptr);
            }
            // A font size row also names the box of the font it belongs to, and that name must
            // lead to a combo box.
            if (b.Conversion == C::FontSize) {
                EXPECT_NE(qobject_cast<QComboBox*>(form->Control(b.FontControl)), nullptr);
            }
            break;
        case C::Text:
        case C::ComboText:
        case C::FontName:
            EXPECT_TRUE(std::holds_alternative<QString TBrnMemoPrefs::*>(b.Field));
            EXPECT_TRUE(std::holds_alternative<QString>(firstRun));
            break;
        }
    }
    // The page captions, as the users know them.
    const QStringList captions{"  General ", "  Editor ", "Tabs", "  Visual Styling ", "  Email ",
                               "  Associated Files ", "  Performance  "};
    // The spaces around the captions count in this comparison, and the loop fixes the order of the
    // pages too.
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(form->PrefTabs()->tabText(i), captions[i]);
}

// What Apply, OK and Cancel store and ask of the program.
TEST_F(PreferenceFormTest, StoreTable)
{
    // One row of the table: open the dialog on Page, run Change on it, press Button, then run
    // Check on a freshly read memo and on the general holder.
    struct TCase
    {
        const char* Name;
        int Page;
        std::function<void(TPreferenceForm&)> Change;
        enum { Apply, Ok, Cancel } Button;
        std::function<void(const TBrnMemoPrefs&, const TGeneralPersistent&)> Check;
        // Used as yes or no: anything but 0 asks for the whole of kPortOrder, and 0 asks for no
        // call at all.
        int PortCalls;
    };
    // Makes a Change function that puts a text into one line edit. It keeps the bare pointers,
    // which is fine for string literals, as they live as long as the program.
    auto edit = [](const char* name, const char* text) {
        return [name, text](TPreferenceForm& f) { Get<QLineEdit>(f, name)->setText(QString::fromLatin1(text)); };
    };
    // The right margin is stored with its sign turned: "800" becomes -800, and an emptied box is
    // filled with 600 and stored as -600. The left margin keeps its sign, so its refill of 12 is
    // stored as 12.
    const TCase cases[] = {
        {"right margin 800", ppEditor, edit("RightMarginLinePosEdit", "800"), TCase::Apply,
         [](const TBrnMemoPrefs& m, const TGeneralPersistent&) { EXPECT_EQ(m.RightMarginLine, -800); }, 4},
        {"right margin empty", ppEditor, edit("RightMarginLinePosEdit", ""), TCase::Apply,
         [](const TBrnMemoPrefs& m, const TGeneralPersistent&) { EXPECT_EQ(m.RightMarginLine, -600); }, 4},
        {"left margin empty", ppEditor, edit("LeftMarginEdit", ""), TCase::Apply,
         [](const TBrnMemoPrefs& m, const TGeneralPersistent&) { EXPECT_EQ(m.LeftMargin, 12); }, 4},
        {"tab stops, OK on General", ppGeneral, [](TPreferenceForm& f) { Get<QSpinBox>(f, "TabSpaceUD")->setValue(7); },
         TCase::Ok, [](const TBrnMemoPrefs& m, const TGeneralPersistent&) { EXPECT_EQ(m.TabStops, 7); }, 4},
        // OK and Apply store the changes of every page, not only the one on
        // screen.
        {"Tabs page box, OK on General", ppGeneral,
         [](TPreferenceForm& f) { Get<QCheckBox>(f, "CutTabNamesBox")->setChecked(true); }, TCase::Ok,
         [this](const TBrnMemoPrefs&, const TGeneralPersistent&) {
             // Check's second argument is the dialog's own holder, so the general settings are
             // loaded anew to show that the box reached the store.
             TGeneralPersistent general;
             TInternetPersistent internet;
             Handler.LoadGeneralPreferences(general, internet);
             EXPECT_TRUE(general.ShortenTabNames);
         },
         4},
        {"Editor page boxes, OK on Visual Styling", ppVisualStyling,
         [](TPreferenceForm& f) {
             Get<QCheckBox>(f, "EndOfLineCB")->setChecked(true);
             Get<QSpinBox>(f, "TabSpaceUD")->setValue(5);
         },
         TCase::Ok,
         [](const TBrnMemoPrefs& m, const TGeneralPersistent&) {
             EXPECT_TRUE(m.ShowEndOfLine);
             EXPECT_EQ(m.TabStops, 5);
         },
         4},
        {"Performance page number, Apply on Editor", ppEditor,
         [](TPreferenceForm& f) { Get<QLineEdit>(f, "MaxUndoSpaceEdit")->setText("4321"); }, TCase::Apply,
         [](const TBrnMemoPrefs& m, const TGeneralPersistent&) { EXPECT_EQ(m.MaxUndoSpace, 4321); }, 4},
        {"parser time-out abc", ppPerformance,
         [](TPreferenceForm& f) {
             // A good number goes in beside the bad one. Apply has to check every field before it
             // writes any: if it wrote as it went, 123 would be kept although "abc" is refused.
             Get<QLineEdit>(f, "MaxUndoSpaceEdit")->setText("123");
             Get<QLineEdit>(f, "ProcParserTimeoutEdit")->setText("abc");
         },
         TCase::Apply,
         [this](const TBrnMemoPrefs& m, const TGeneralPersistent&) {
             EXPECT_NE(m.MaxUndoSpace, 123);
             EXPECT_NE(Memo.MaxUndoSpace, 123); // not even in the holder
             // Guards the index in the next check. An ASSERT inside a lambda leaves only the
             // lambda, so the port check after it still runs.
             ASSERT_EQ(Dialogs.Shown().size(), 1u);
             EXPECT_EQ(Dialogs.Shown()[0].Message.Message,
                       "'abc' is not a valid integer value for \"Procedure Parser Timeout (seconds)\" (the "
                       "largest is 2147483647).");
         },
         0},
        // An emptied font box keeps the stored name; the size chosen beside
        // it still counts.
        {"a size beside a missing font", ppVisualStyling,
         [](TPreferenceForm& f) {
             // Two steps, because the box is editable: the first drops the selected item and the
             // second clears the text that can stand without one.
             Get<QComboBox>(f, "FontBox")->setCurrentIndex(-1);
             Get<QComboBox>(f, "FontBox")->setEditText(QString());
             Get<QSpinBox>(f, "FontSizeBox")->setValue(16);
         },
         TCase::Apply,
         [](const TBrnMemoPrefs& m, const TGeneralPersistent&) {
             EXPECT_EQ(m.DefaultFontSize, 16);
             EXPECT_EQ(m.DefaultFont, QStringLiteral("Courier New"));
         },
         4},
        {"Cancel at once keeps Paste+", ppEditor, [](TPreferenceForm&) {}, TCase::Cancel,
         [](const TBrnMemoPrefs& m, const TGeneralPersistent&) { EXPECT_TRUE(m.SpecialPaste); }, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            TBrnMemoPrefs stored(TPrefsBuild::Program);
            stored.LoadFromRegistry();
            // Gives Cancel a setting to preserve, and the tab stops of 2 below make the 7 and the
            // 5 of the cases real changes. Other settings carry over from case to case: the empty
            // right margin, for example, starts from the -800 stored before it.
            stored.SpecialPaste = true;
            stored.TabStops = 2;
            stored.SaveToRegistry();
        }
        // The port and the dialog service belong to the fixture, so without this a case would also
        // see the calls and messages of the cases before it.
        Port().Calls.clear();
        Dialogs.Clear();
        auto form = Open(c.Page);
        c.Change(*form);
        switch (c.Button) {
        // Apply leaves the dialog open, so Cancel closes it. The check comes after both and so
        // also shows that Cancel doesn't take back what Apply stored.
        case TCase::Apply: form->ApplyBtnClick(); form->CancelBtnClick(); break;
        case TCase::Ok: form->OkBtnClick(); break;
        case TCase::Cancel: form->CancelBtnClick(); break;
        }
        c.Check(*StoredMemo(), *GeneralPrefs);
        EXPECT_EQ(Port().Calls, c.PortCalls ? kPortOrder : QStringList());
    }
}

// A stored family this machine lacks shows as the family the text is drawn
// in; left so, the stored name stays, while a family chosen is stored.
TEST_F(PreferenceFormTest, AMissingFontShowsTheFontInUse)
{
    const QString missing = QStringLiteral("No Such Family 7f3a");
    {
        TBrnMemoPrefs stored(TPrefsBuild::Program);
        stored.LoadFromRegistry();
        stored.DefaultFont = missing;
        stored.AltFont = missing;
        stored.SaveToRegistry();
    }
    auto form = Open(ppVisualStyling);
    const QString editorFont = Get<QComboBox>(*form, "FontBox")->currentText();
    EXPECT_FALSE(editorFont.isEmpty());
    // The two boxes find their substitute in different ways: the editor's font goes through
    // EditorFontFamily, the alternative font through what Qt resolves for the name. The two
    // results need not be the same family.
    EXPECT_EQ(editorFont, EditorFontFamily(missing));
    EXPECT_EQ(Get<QComboBox>(*form, "AltFontBox")->currentText(), QFontInfo(QFont(missing)).family());
    // Neither box was touched, so OK must not write the family on show over the stored name.
    // Otherwise opening the dialog once on a machine without the font would lose the user's
    // choice.
    form->OkBtnClick();
    EXPECT_EQ(StoredMemo()->DefaultFont, missing);
    EXPECT_EQ(StoredMemo()->AltFont, missing);

    form = Open(ppVisualStyling);
    // The family must differ from the one on show: picking the same one would look like a box left
    // alone, and the missing name would stay stored.
    QString chosen;
    for (const QString& family : QFontDatabase::families())
        if (chosen.isEmpty() && family != editorFont)
            chosen = family;
    Get<QComboBox>(*form, "FontBox")->setCurrentText(chosen);
    form->OkBtnClick();
    EXPECT_EQ(StoredMemo()->DefaultFont, chosen);
}

// An emptied right margin shows its refill; a bad number keeps OK's dialog open.
TEST_F(PreferenceFormTest, RefillsAndABadNumberOnOk)
{
    auto form = Open(ppEditor);
    // Shown, because a later check asks whether the dialog is still visible after OK.
    form->show();
    Get<QLineEdit>(*form, "RightMarginLinePosEdit")->setText("");
    EXPECT_TRUE(form->ApplyBtnClick());
    // The box shows 600 without a sign, although the setting is stored as -600.
    EXPECT_EQ(Get<QLineEdit>(*form, "RightMarginLinePosEdit")->text(), "600");

    // A bad number on another page: that page comes up with the message.
    Get<QLineEdit>(*form, "MaxUndoSpaceEdit")->setText("");
    form->OkBtnClick();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(Dialogs.Shown().back().Message.Message,
              "\"Max Undo Space (bytes)\" is empty: please enter a whole number.");
    // The dialog was opened on the Editor page, so only the refusal can have brought up the
    // Performance page.
    EXPECT_EQ(form->PrefTabs()->currentIndex(), int(ppPerformance));
    // Puts a valid number back. Otherwise the next Apply would stop at this field and not get as
    // far as the failing program.
    Get<QLineEdit>(*form, "MaxUndoSpaceEdit")->setText("100");

    // A program that fails a call: the message tells, the store is written.
    Port().Failure = E_FAIL;
    form->PrefTabs()->setCurrentIndex(ppEditor);
    Get<QLineEdit>(*form, "RightMarginLinePosEdit")->setText("700");
    // Apply gives false for a failed call to the program as well as for a bad number, so the
    // result alone doesn't tell whether anything was stored. Here the margin of 700 was, as -700.
    EXPECT_FALSE(form->ApplyBtnClick());
    EXPECT_EQ(StoredMemo()->RightMarginLine, -700);
    EXPECT_EQ(Dialogs.Shown().back().Message.DlgType, mtError);
}

namespace {

// What a control shows, as text.
QString ShownValue(QWidget* control)
{
    // The colour is written in base 16, so 0x123456 reads "123456" and a mismatch is easy to
    // compare with the constants in the code.
    if (auto* panel = qobject_cast<TColorPanel*>(control))
        return QString::number(panel->Color(), 16);
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked");
    // Covers the up-down boxes as well, since they are spin boxes.
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return QString::number(spin->value());
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    // A control of another kind gives an empty text before and after a change, so a test that
    // expects a difference fails for it instead of passing by chance.
    return {};
}

// Sets a control to another value than it shows.
void ChangeValue(QWidget* control)
{
    if (auto* panel = qobject_cast<TColorPanel*>(control)) {
        // Two colours are needed, because a panel that already shows the first would not change.
        panel->SetColor(panel->Color() == 0x123456 ? 0x654321 : 0x123456);
    } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
        box->setChecked(!box->isChecked());
    } else if (auto* upDown = qobject_cast<TUpDownBox*>(control)) {
        // Stays within the box's limits, so that Apply accepts the value: the minimum, or one more
        // when the box already stands at the minimum.
        upDown->setValue(upDown->value() == upDown->Minimum() ? upDown->Minimum() + 1 : upDown->Minimum());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // An editable box is taken for a font box and gets an installed family other than the one
        // it shows. A made-up name could be treated as a missing font.
        if (combo->isEditable()) {
            for (const QString& family : QFontDatabase::families())
                if (family != combo->currentText()) {
                    combo->setCurrentText(family);
                    break;
                }
        } else {
            // Steps to the next item and wraps round: of three items, index 2 goes to 0. A box
            // with nothing selected has index -1 and goes to 0 too.
            combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // Digits, so that number fields still convert on Apply. The 8 is for a field that already
        // shows 7.
        edit->setText(edit->text() == QStringLiteral("7") ? QStringLiteral("8") : QStringLiteral("7"));
    }
}

// Reads the field a binding row points to. The row holds a pointer to a member, and that pointer's
// type tells whether to read from the general or the memo settings; a row without a field gives an
// empty value.
TPrefValue HolderValue(const TPrefField& field, const TGeneralPersistent& g, const TBrnMemoPrefs& e)
{
    return std::visit(
        [&](auto member) -> TPrefValue {
            using M = decltype(member);
            // The choice has to be made with if constexpr: the lambda is compiled once per kind of
            // pointer, and a pointer into one class can't be applied to an object of the other.
            if constexpr (std::is_same_v<M, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<M, bool TGeneralPersistent::*> || std::is_same_v<M, int TGeneralPersistent::*>)
                return g.*member;
            else
                return e.*member;
        },
        field);
}

} // namespace

// Default on each page gives what a first run gives, for every control the
// page shows; hidden settings keep their values, and nothing is stored
// before Apply.
TEST_F(PreferenceFormTest, DefaultGivesWhatAFirstRunGives)
{
    // The store is empty: what a first run reads and shows.
    TBrnMemoPrefs firstMemo(TPrefsBuild::Program);
    // Has to come before anything is saved, since the values loaded here are the standard that the
    // rest of the test compares with.
    firstMemo.LoadFromRegistry();
    TGeneralPersistent firstGeneral;
    TInternetPersistent firstInternet;
    Handler.LoadGeneralPreferences(firstGeneral, firstInternet);
    // Keeps what the controls show, not only the loaded values, as the two can differ: a missing
    // font shows as the family it is drawn in.
    std::map<std::string, QString> firstShown;
    {
        auto form = Open(ppGeneral);
        for (const TPrefBinding& b : PreferenceBindings())
            firstShown[b.Control] = ShownValue(form->Control(b.Control));
        form->CancelBtnClick();
    }
    // Every setting changed and stored; Paste+ switched on in the program.
    {
        auto form = Open(ppGeneral);
        for (const TPrefBinding& b : PreferenceBindings())
            if (b.DefaultPages)
                ChangeValue(form->Control(b.Control));
        ASSERT_TRUE(form->ApplyBtnClick());
        form->CancelBtnClick();
        TBrnMemoPrefs stored(TPrefsBuild::Program);
        stored.LoadFromRegistry();
        // Written straight to the store, and after the Apply above. The form opened next reads it
        // and must carry it through Default and Apply unchanged.
        stored.SpecialPaste = true;
        stored.SaveToRegistry();
    }
    // The Apply above has called the program. With the list emptied here, a list still empty after
    // the Default clicks shows that Default asks nothing of it.
    Port().Calls.clear();
    auto form = Open(ppGeneral);
    for (const TPrefBinding& b : PreferenceBindings()) {
        // The tray box is off now: the two boxes it guards show unchecked.
        if (b.DefaultPages && qstrcmp(b.Control, "CloseToTrayCB") != 0 && qstrcmp(b.Control, "HideTaskbarIcon") != 0) {
            // Makes sure the control really differs from a first run. Without this, a control that
            // had not changed would pass the comparison after Default and prove nothing.
            EXPECT_NE(ShownValue(form->Control(b.Control)), firstShown[b.Control]) << b.Control;
        }
    }
    for (int page = 0; page < form->PrefTabs()->count(); ++page) {
        // Default acts on the page in front, so each page has to be brought up before the click.
        form->PrefTabs()->setCurrentIndex(page);
        form->DefaultBtnClick();
    }
    // Default has to switch the groups as well as tick the boxes: a box set without its follow-up
    // would leave its controls greyed.
    EXPECT_TRUE(Get<QWidget>(*form, "HighLightGroup")->isEnabled()) << "global colours on again";
    EXPECT_TRUE(Get<QWidget>(*form, "CloseToTrayCB")->isEnabled()) << "the tray box on again";
    for (const TPrefBinding& b : PreferenceBindings())
        if (b.DefaultPages) {
            EXPECT_EQ(ShownValue(form->Control(b.Control)), firstShown[b.Control]) << b.Control;
        }
    EXPECT_TRUE(StoredMemo()->SpecialPaste) << "nothing stored by Default";
    EXPECT_TRUE(Port().Calls.isEmpty());

    // Applied, the settings are those of a first run; a font this machine
    // lacks is stored as the family it is drawn in.
    ASSERT_TRUE(form->ApplyBtnClick());
    TGeneralPersistent general;
    TInternetPersistent internet;
    Handler.LoadGeneralPreferences(general, internet);
    const auto memo = StoredMemo();
    for (const TPrefBinding& b : PreferenceBindings()) {
        if (!b.DefaultPages)
            continue;
        const TPrefValue first = HolderValue(b.Field, firstGeneral, firstMemo);
        // Such a font is stored under its substitute's name, so it can't equal the first run's
        // value and is left out.
        if (b.Conversion == TPrefConversion::FontName && !QFontDatabase::hasFamily(std::get<QString>(first)))
            continue;
        EXPECT_TRUE(HolderValue(b.Field, general, *memo) == first) << b.Control;
    }
    EXPECT_TRUE(memo->SpecialPaste) << "a hidden setting keeps its value";
}

// Every number field of the dialog takes the digits typed into it; a number
// typed beyond an up-down's limits stays as typed and is refused by Apply
// with the out-of-range message, on its page, storing nothing.
TEST_F(PreferenceFormTest, TypedNumbersAreTakenAndChecked)
{
    using C = TPrefConversion;
    // The number fields are of two kinds: Position and FontSize belong to up-down boxes, the two
    // Decimal conversions to line edits.
    const auto isNumber = [](const TPrefBinding& b) {
        return b.Conversion == C::Position || b.Conversion == C::FontSize || b.Conversion == C::Decimal
               || b.Conversion == C::DecimalNegated;
    };
    // Types as a user would. The field's page comes up first, because a control on a page behind
    // can't take the focus, and the old text is selected so that the digits replace it instead of
    // joining it.
    const auto type = [](TPreferenceForm& form, const char* name, const char* text) {
        QWidget* field = form.Control(name);
        for (int page = 0; page < form.PrefTabs()->count(); ++page)
            if (form.PrefTabs()->widget(page)->isAncestorOf(field))
                form.PrefTabs()->setCurrentIndex(page);
        field->setFocus();
        if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
            box->selectAll();
        else
            static_cast<QLineEdit*>(field)->selectAll();
        // Real key events pass through the field's own input checks, which setText or setValue
        // would go round.
        QTest::keyClicks(field, QString::fromLatin1(text));
    };
    {
        auto form = Open(ppGeneral);
        form->show();
        QStringList typed;
        for (const TPrefBinding& b : PreferenceBindings())
            // The auto-save interval waits for its box, which stays off.
            if (isNumber(b) && form->Control(b.Control)->isEnabled()) {
                type(*form, b.Control, "7");
                typed << QString::fromLatin1(b.Control);
            }
        // Guards against an empty run: if the fields were disabled, nothing would be typed and the
        // loop below would find nothing to compare.
        EXPECT_TRUE(typed.contains("TabSpaceUD") && typed.contains("RecentFileUpDown")
                    && typed.contains("LeftIndentUD") && typed.contains("FontSizeBox"))
            << typed.join(u' ').toStdString();
        ASSERT_TRUE(form->ApplyBtnClick());
        for (const TPrefBinding& b : PreferenceBindings())
            if (typed.contains(QString::fromLatin1(b.Control))) {
                // A typed 7 arrives as 7, or as -7 where the conversion turns the sign.
                EXPECT_TRUE(HolderValue(b.Field, *GeneralPrefs, Memo) == TPrefValue(b.Conversion == C::DecimalNegated ? -7 : 7))
                    << b.Control;
            }
        form->CancelBtnClick();
    }
    // Each number lies outside one limit: 15 is over 10, 0 is under 1 and 250 is over 200. The
    // message names the limit that was broken.
    const struct
    {
        const char* Field;
        const char* Typed;
        int Page;
        const char* Message;
    } cases[] = {
        {"RecentFileUpDown", "15", ppGeneral,
         "'15' is not a valid integer value for \"No. Recent Files\" (the largest is 10)."},
        {"TabSpaceUD", "0", ppEditor, "'0' is not a valid integer value for \"Tab stops\" (the smallest is 1)."},
        {"AltFontSizeBox", "250", ppVisualStyling,
         "'250' is not a valid integer value for \"Alternative Font Size\" (the largest is 200)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        Dialogs.Clear();
        Port().Calls.clear();
        auto form = Open(ppPerformance);
        form->show();
        // A copy of the stored settings as text, taken after the dialog has opened, so that any
        // write by the refused Apply shows as a difference.
        const QByteArray before = UserRegText();
        type(*form, c.Field, c.Typed);
        // Typing brought the field's own page up. Going back to another page first makes sure that
        // it is Apply that returns to the field.
        form->PrefTabs()->setCurrentIndex(ppPerformance);
        EXPECT_FALSE(form->ApplyBtnClick());
        ASSERT_EQ(Dialogs.Shown().size(), 1u);
        EXPECT_EQ(Dialogs.Shown()[0].Message.Message, QString::fromLatin1(c.Message));
        EXPECT_EQ(form->PrefTabs()->currentIndex(), c.Page);
        // The text must still be what was typed: a box that corrected 15 to 10 by itself would
        // store a number the user didn't enter.
        EXPECT_EQ(Get<TUpDownBox>(*form, c.Field)->cleanText(), QString::fromLatin1(c.Typed));
        EXPECT_EQ(UserRegText(), before);
        EXPECT_TRUE(Port().Calls.isEmpty());
        // The arrows bring it back within the limits.
        auto* box = Get<TUpDownBox>(*form, c.Field);
        // One step towards the valid range lands on the nearest limit, not one off the typed
        // number: 15 goes down to 10, not 14, and 0 goes up to 1.
        box->stepBy(c.Typed[0] == '0' ? 1 : -1);
        EXPECT_EQ(box->value(), c.Typed[0] == '0' ? box->Minimum() : box->Maximum());
        form->CancelBtnClick();
    }
}

// Given less room than its pages want, the dialog takes the room; its pages
// scroll downwards and its buttons stay in view.
TEST_F(PreferenceFormTest, TheDialogFitsTheRoomGiven)
{
    auto form = Open(ppEditor);
    const QSize natural = form->sizeHint();
    // With room to spare, the dialog keeps its natural size and doesn't grow to fill the room.
    EXPECT_EQ(form->FittedSize(QRect(0, 0, 4000, 4000)), natural);

    // Half the height forces the pages to scroll, while the extra 200 in width makes sure that a
    // lack of width isn't the cause.
    const QRect room(0, 0, natural.width() + 200, natural.height() / 2);
    const QSize fitted = form->FittedSize(room);
    EXPECT_LE(fitted.height(), room.height());
    form->show();
    form->resize(fitted);
    // Lets the pending layout and resize events run; the positions measured below could be stale
    // without it.
    QCoreApplication::processEvents();
    // Fails if the dialog's minimum size is larger than the room, since resize would then stop at
    // that minimum.
    EXPECT_EQ(form->size(), fitted);
    for (const char* name : {"DefaultBtn", "OkBtn", "ApplyBtn", "CancelBtn"}) {
        auto* button = Get<QPushButton>(*form, name);
        // A button's position is relative to its parent, so it is turned into the dialog's
        // coordinates before the comparison.
        EXPECT_TRUE(form->rect().contains(QRect(button->mapTo(form.get(), QPoint()), button->size()))) << name;
    }
    auto* page = qobject_cast<QScrollArea*>(form->PrefTabs()->currentWidget());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->verticalScrollBar()->isVisible());
    EXPECT_FALSE(page->horizontalScrollBar()->isVisible());
}

// The tray box decides over the two boxes that depend on a tray icon.
TEST_F(PreferenceFormTest, TheTrayBoxGuardsItsTwoBoxes)
{
    GeneralPrefs->CloseToTray = true;
    GeneralPrefs->HideTaskbarIcon_CloseToTray = true;
    GeneralPrefs->ShowTrayIcon = true;
    // The form reads the store when it opens, so values set in the holder alone would not be
    // enough.
    Handler.SaveGeneralPreferences(*GeneralPrefs, *InternetPrefs);
    auto form = Open(ppGeneral);
    auto* tray = Get<QCheckBox>(*form, "TrayIconCheckbox");
    auto* close = Get<QCheckBox>(*form, "CloseToTrayCB");
    auto* hide = Get<QCheckBox>(*form, "HideTaskbarIcon");
    EXPECT_TRUE(close->isChecked() && hide->isChecked() && close->isEnabled());

    tray->click(); // off
    // The four conditions are joined by "or", so a single one that holds fails the check: both
    // boxes must be unchecked and both greyed.
    EXPECT_FALSE(close->isChecked() || hide->isChecked() || close->isEnabled() || hide->isEnabled());
    tray->click(); // on: from the holder
    EXPECT_TRUE(close->isChecked() && hide->isChecked() && close->isEnabled() && hide->isEnabled());
}

// ---------------------------------------------------------------------------

class ShortcutTest : public PreferenceFormTest
{
protected:
    // Makes the home folder but no desktop folder in it, which the first test below relies on. The
    // members have already set HOME and the two data variables when this body runs.
    ShortcutTest() { QDir().mkpath(Folders().Path("home")); }
    // Gives the value with the file's escapes undone, so tests can compare plain text. An Exec
    // line has a second layer, the quoting of its arguments, which ExpandExec takes off.
    static QString Read(const QString& file, const char* key)
    {
        TDesktopFile entry;
        entry.Load(file);
        return UnescapeDesktopValue(entry.Value(kDesktopGroup, QString::fromLatin1(key)));
    }

private:
    // Desktop folders of the test's own, and nothing installed system-wide;
    // each put back as it was (or unset) afterwards.
    TScopedEnv m_dataHome{"XDG_DATA_HOME", Folders().Path("data home").toUtf8()};
    TScopedEnv m_dataDirs{"XDG_DATA_DIRS", Folders().Path("data dirs").toUtf8()};
    TScopedEnv m_home{"HOME", Folders().Path("home").toUtf8()};
};

TEST_F(ShortcutTest, DesktopEntriesCarryTheBuildAndTheFolder)
{
    auto form = Open(ppGeneral);
    // An entry the associations made: its types stay.
    TDesktopFile existing;
    existing.Lines = {"[Desktop Entry]", "Name=Orvanta", "MimeType=text/css;", "X-Kept=yes"};
    ASSERT_TRUE(existing.Save(OvUserDesktopEntryFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // The folder has a space and a percent sign on purpose: in an Exec line the space needs quotes
    // and the percent sign must be doubled. Path is not a command line, so there the sign is
    // expected once.
    const QString target = Folders().Path("my tools 100%/orvanta");
    ASSERT_TRUE(form->CreateShortcut(target, slProgramMenu, "Orvanta (BUILD 1.2.3.4)"));
    const QString entry = OvUserDesktopEntryFile();
    EXPECT_EQ(Read(entry, "Comment"), "Orvanta (BUILD 1.2.3.4)");
    EXPECT_EQ(Read(entry, "Path"), Folders().Path("my tools 100%"));
    EXPECT_EQ(Read(entry, "MimeType"), "text/css;");
    // A key the dialog knows nothing of: the entry must be updated in place, not written anew.
    EXPECT_EQ(Read(entry, "X-Kept"), "yes");
    // The program by its absolute path, read back as the desktop reads it.
    EXPECT_EQ(ExpandExec(Read(entry, "Exec"), "/x/a.txt"), (QStringList{target, "/x/a.txt"}));

    // No desktop folder: no entry and no error.
    EXPECT_FALSE(form->CreateShortcut(target, slDesktop, "Orvanta (BUILD 1.2.3.4)"));
    // The button's way must stay quiet as well: a missing desktop folder is no reason for a
    // message.
    form->ShortcutBtnClick(slDesktop);
    EXPECT_TRUE(Dialogs.Shown().empty());
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    EXPECT_FALSE(QFile::exists(desktop + "/orvanta.desktop"));

    ASSERT_TRUE(QDir().mkpath(desktop));
    ASSERT_TRUE(form->CreateShortcut(target, slDesktop, "Orvanta (BUILD 1.2.3.4)"));
    const QString copy = desktop + "/orvanta.desktop";
    // File managers commonly refuse to start a desktop file that lacks the execute permission.
    EXPECT_TRUE(QFileInfo(copy).permissions() & QFileDevice::ExeOwner);
    EXPECT_EQ(Read(copy, "Path"), Folders().Path("my tools 100%"));
    // The desktop had no entry before this call, so the type can only have come from the one in
    // the program menu.
    EXPECT_EQ(Read(copy, "MimeType"), "text/css;");
}

// An entry hides an installed one of the same name, so it names the
// program's icon; a program never installed puts the icon in the user's icons.
TEST_F(ShortcutTest, EntriesNameTheProgramsIcon)
{
    auto form = Open(ppGeneral);
    const QString target = Folders().Path("tools/orvanta");
    ASSERT_TRUE(form->CreateShortcut(target, slProgramMenu, "Orvanta"));
    const QString entry = OvUserDesktopEntryFile();
    EXPECT_EQ(Read(entry, "Icon"), "orvanta");
    // size gives 0 for a file that doesn't exist, so this one check covers a missing icon and an
    // empty one.
    EXPECT_GT(QFileInfo(Folders().Path("data home") + "/icons/hicolor/scalable/apps/orvanta.svg").size(), 0);

    // An icon the user chose stays.
    TDesktopFile chosen;
    ASSERT_TRUE(chosen.Load(entry));
    chosen.SetValue(kDesktopGroup, "Icon", "mine");
    ASSERT_TRUE(chosen.Save(entry, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(form->CreateShortcut(target, slProgramMenu, "Orvanta"));
    EXPECT_EQ(Read(entry, "Icon"), "mine");

    // The desktop's copy.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    ASSERT_TRUE(QDir().mkpath(desktop));
    ASSERT_TRUE(form->CreateShortcut(target, slDesktop, "Orvanta"));
    // The menu entry says "mine" by now, yet the desktop's file is expected to name the program's
    // icon: unlike the types, a chosen icon is not carried over.
    EXPECT_EQ(Read(desktop + "/orvanta.desktop", "Icon"), "orvanta");
}

TEST(DesktopEntryValues, EscapesReadBack)
{
    // Values that a plain write could damage: a leading space, a backslash, a line break and a
    // tab, with a percent sign and an empty text beside them.
    for (const QString value : {" lead", "a\\b", "two\nlines", "tab\there", "100% sure", ""})
        EXPECT_EQ(UnescapeDesktopValue(EscapeDesktopValue(value)), value) << value.toStdString();
    EXPECT_EQ(QuoteExecArgument("/opt/my app/orvanta"), "\"/opt/my app/orvanta\"");
    // The dollar sign calls for quotes and for a backslash inside them. The percent sign below is
    // doubled but needs no quotes.
    EXPECT_EQ(QuoteExecArgument("/opt/a$b"), "\"/opt/a\\$b\"");
    EXPECT_EQ(QuoteExecArgument("/opt/50%"), "/opt/50%%");
}

// OK trims both recent lists to the counts it stored, and closes.
TEST_F(PreferenceFormTest, OkTrimsTheRecentListsToTheNewCounts)
{
    TRegistry files = ProductKey("Recent Files");
    TRegistry projects = ProductKey("Recent Projects");
    // Both lists get six entries under the names "1" to "6", more than either of the counts set
    // below.
    for (int n = 1; n <= 6; ++n) {
        files.WriteString(QString::number(n), QStringLiteral("/tmp/f%1").arg(n));
        projects.WriteString(QString::number(n), QStringLiteral("/tmp/p%1").arg(n));
    }
    auto form = Open(ppGeneral);
    form->show();
    // The two counts differ, so a mix-up of the lists would show: files keep 1 to 3 and projects 1
    // to 4.
    Get<QSpinBox>(*form, "RecentFileUpDown")->setValue(3);
    Get<QSpinBox>(*form, "RecentProjectUpDown")->setValue(4);
    form->OkBtnClick();
    // Means something only because the dialog was shown first; one not yet shown would count as
    // not visible anyway.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(files.ValueExists("3"));
    EXPECT_FALSE(files.ValueExists("4"));
    EXPECT_TRUE(projects.ValueExists("4"));
    EXPECT_FALSE(projects.ValueExists("5"));
}

// The colour pickers offer "Default" with their setting's default, and what
// the user picks there is what Apply stores.
TEST_F(PreferenceFormTest, ColourPickersOfferTheirDefaults)
{
    auto form = Open(ppVisualStyling);
    const struct {
        const char* Picker;
        TColor Default;
    } cases[] = {
        {"MarkerColorPanel", TColor(0xE8F8FF)}, {"HighLightBGPanel", TColor(0x00FFFF)},
        {"GutterColorPanel", clBtnFace},        {"MemoColorPanel", clWindow},
        {"SpellCheckColorPanel", TColor(0x0000FF)}, {"RightMarginPanel", TColor(0x808080)},
    };
    for (const auto& c : cases) {
        auto* picker = Get<TColorPanel>(*form, c.Picker);
        EXPECT_EQ(picker->DefaultCaption(), QStringLiteral("Default")) << c.Picker;
        EXPECT_EQ(picker->DefaultValue(), c.Default) << c.Picker;
    }
    auto* marker = Get<TColorPanel>(*form, "MarkerColorPanel");
    // Moves the marker off its default, so that choosing the default is a real change and the
    // stored value must come from that choice.
    marker->SetColor(0x123456);
    marker->ChooseDefault();
    auto* gutter = Get<TColorPanel>(*form, "GutterColorPanel");
    gutter->ChooseColor(TColor(0x00FF00));
    EXPECT_TRUE(form->ApplyBtnClick());
    EXPECT_EQ(StoredMemo()->LineColor, 0xE8F8FF);
    EXPECT_EQ(StoredMemo()->GutterColor, 0x00FF00);
}

// Unticking "Use Global Color Settings:" greys the colour groups and their
// captions ($808080), all but the gutter text colour's caption.
TEST_F(PreferenceFormTest, GlobalColoursBoxGreysTheGroupsAndTheirCaptions)
{
    auto form = Open(ppVisualStyling);
    auto* overwrite = Get<QCheckBox>(*form, "OverwriteSyntaxSettings");
    // Looks the label up by the text the user reads. It gives null when no label matches, so both
    // results are checked before use.
    auto caption = [&](const QString& text) -> QLabel* {
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->text() == text)
                return label;
        return nullptr;
    };
    // A disabled label is drawn from another group of its palette, so the colour is taken from the
    // group that fits its present state.
    const auto shown = [](QLabel* label) {
        return label->palette().color(label->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                      QPalette::WindowText);
    };
    QLabel* memo = caption(QStringLiteral("Memo Color"));
    QLabel* gutterText = caption(QStringLiteral("Gutter Text Color"));
    ASSERT_NE(memo, nullptr);
    ASSERT_NE(gutterText, nullptr);
    // Off comes first and on second, which also shows that the grey goes away again. A click
    // toggles the box, so it is made only when the state has to change.
    for (const bool on : {false, true}) {
        if (overwrite->isChecked() != on)
            overwrite->click();
        EXPECT_EQ(Get<QWidget>(*form, "OtherColoringsGroup")->isEnabled(), on);
        EXPECT_EQ(Get<QWidget>(*form, "AltFontGroup")->isEnabled(), on);
        // Compares two truth values: with the box off the caption must be grey, with it on it must
        // not be.
        EXPECT_EQ(shown(memo) == QColor(0x80, 0x80, 0x80), !on) << on;
        EXPECT_NE(shown(gutterText), QColor(0x80, 0x80, 0x80)) << on;
    }
}
