// The font selector over a real editor: the character-set list, the
// line-height override and when it is remembered, Restore on information
// files and others, and the static-format toggle with its confirmation.

#include "editor/EditorTestSupport.h"

#include "tools/dialogs/FontSelectorU.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <set>

namespace {

class FontSelectorTest : public EditorTest
{
protected:
    FontSelectorTest()
    {
        prefs.DefaultFont = QStringLiteral("Courier New");
        prefs.DefaultFontSize = 10;
        prefs.UseCustomLineHeight = false;
        prefs.CustomLineHeight = 21;
        editor = std::make_unique<TBrnMemo>();
        form.ActiveEditor = [this] { return active ? editor.get() : nullptr; };
        form.OnMainEvent = [this](TEventId id, const TMainArgs& a) {
            raised << QStringLiteral("%1 %2 I2=%3 I3=%4 J1=%5").arg(int(id)).arg(a.S).arg(a.I2).arg(a.I3).arg(a.J1);
            return id == TEventId::evConfirmLongOperation ? confirmAnswer : 0;
        };
        // What the program's font commands do with what the panel raises.
        form.OnViewEvent = [this](TEventId id, const TViewArgs& a) {
            raised << QStringLiteral("%1 %2 %3").arg(int(id)).arg(a.S1).arg(a.I1);
            QFont font = editor->Memo().Font();
            if (id == TEventId::evSetFontName)
                font.setFamily(a.S1);
            else
                font.setPointSize(a.I1);
            editor->Memo().SetFont(font);
            editor->CalculateLineHeight();
            return 0;
        };
    }

    void SetEditorFont(const QString& family, int size)
    {
        QFont font(family);
        font.setPointSize(size);
        editor->Memo().SetFont(font);
        editor->CalculateLineHeight();
    }

    std::unique_ptr<TBrnMemo> editor;
    TFontSelectorForm form;
    bool active = true;
    int confirmAnswer = 0;
    QStringList raised;
};

TEST_F(FontSelectorTest, CharsetListAndSelectCharset)
{
    // The list: every code once, in rising order, the list showing the
    // table's texts; exactly the two known texts end in a tab.
    ASSERT_EQ(form.CharSetCombo->count(), 19);
    std::set<int> tabbed;
    for (int i = 0; i < 19; ++i) {
        const TFontCharsetItem& item = FontSelectorCharsets[size_t(i)];
        EXPECT_EQ(form.CharSetCombo->itemText(i), QString::fromLatin1(item.Text)) << i;
        if (i > 0) {
            EXPECT_LT(FontSelectorCharsets[size_t(i - 1)].Code, item.Code) << i;
        }
        if (QString::fromLatin1(item.Text).endsWith(u'\t'))
            tabbed.insert(i);
    }
    EXPECT_EQ(tabbed, (std::set<int>{3, 6}));
    EXPECT_EQ(FontSelectorCharsets[3].Code, 77);
    EXPECT_EQ(FontSelectorCharsets[18].Code, 255);

    // Nothing is selected at first, and a click then raises nothing.
    EXPECT_EQ(form.SelectedCharset(), -1);
    form.CharSetComboClick();
    EXPECT_TRUE(raised.isEmpty());

    const struct
    {
        int Code;
        QString Shown;
    } steps[] = {
        {161, QStringLiteral("GREEK_CHARSET")},
        {99, QStringLiteral("GREEK_CHARSET")}, // unknown: unchanged
        {77, QStringLiteral("MAC_CHARSET\t")},
        {-1, QStringLiteral("MAC_CHARSET\t")},
        {0, QStringLiteral("ANSI_CHARSET")},
    };
    for (const auto& step : steps) {
        form.SelectCharset(step.Code);
        EXPECT_EQ(form.CharSetCombo->currentText(), step.Shown) << step.Code;
    }

    // Showing the panel takes the editor's character set; an unlisted one
    // leaves the list as it was.
    editor->FontCharset = 204;
    form.show();
    EXPECT_EQ(form.CharSetCombo->currentText(), "RUSSIAN_CHARSET");
    form.hide();
    editor->FontCharset = 99;
    form.show();
    EXPECT_EQ(form.CharSetCombo->currentText(), "RUSSIAN_CHARSET");

    // The user's choice goes to the editor by its code.
    form.CharSetCombo->setCurrentIndex(9);
    form.CharSetComboClick();
    EXPECT_EQ(raised, QStringList{"158  I2=0 I3=0 J1=161"});
}

TEST_F(FontSelectorTest, FirstLineHeightStepIsAppliedButNotStored)
{
    prefs.UseCustomLineHeight = true;
    SetEditorFont(QStringLiteral("Courier New"), 10);
    form.show();
    QSpinBox& upDown = *form.LineHeightUpDown;
    EXPECT_TRUE(form.CustomLineheightChB->isChecked());
    EXPECT_TRUE(upDown.isEnabled());
    EXPECT_EQ(upDown.value(), 21);

    // The first step changes the editor only; later steps are remembered.
    upDown.stepUp();
    EXPECT_EQ(editor->Memo().LineHeight(), 22);
    EXPECT_EQ(prefs.CustomLineHeight, 21);
    upDown.stepUp();
    EXPECT_EQ(editor->Memo().LineHeight(), 23);
    EXPECT_EQ(prefs.CustomLineHeight, 23);

    // Override off: the editor's own height comes back, the controls go off.
    form.CustomLineheightChB->click();
    EXPECT_FALSE(prefs.UseCustomLineHeight);
    EXPECT_EQ(editor->Memo().LineHeight(), 14);
    EXPECT_EQ(upDown.value(), 14);
    EXPECT_FALSE(upDown.isEnabled());

    // On again: the remembered height is shown, and after the click the
    // first step is again not stored.
    form.CustomLineheightChB->click();
    EXPECT_TRUE(prefs.UseCustomLineHeight);
    EXPECT_TRUE(upDown.isEnabled());
    EXPECT_EQ(upDown.value(), 23);
    upDown.stepDown();
    EXPECT_EQ(editor->Memo().LineHeight(), 22);
    EXPECT_EQ(prefs.CustomLineHeight, 23);

    // The same after the panel is shown again.
    form.hide();
    form.show();
    EXPECT_EQ(upDown.value(), 23);
    upDown.stepUp();
    EXPECT_EQ(prefs.CustomLineHeight, 23);
    upDown.stepUp();
    EXPECT_EQ(prefs.CustomLineHeight, 25);
    EXPECT_TRUE(raised.isEmpty());
}

TEST_F(FontSelectorTest, ShowingWithoutOverrideShowsTheEditorsHeight)
{
    SetEditorFont(QStringLiteral("DejaVu Sans Mono"), 11);
    editor->Memo().SetStaticFormat(true);
    form.show();
    EXPECT_FALSE(form.CustomLineheightChB->isChecked());
    EXPECT_FALSE(form.LineHeightUpDown->isEnabled());
    EXPECT_EQ(form.LineHeightUpDown->value(), 22);
    EXPECT_TRUE(form.ToggleStaticFormatBtn->isChecked());

    // Without an editor page the panel shows the override alone.
    form.hide();
    active = false;
    form.show();
    EXPECT_TRUE(form.ToggleStaticFormatBtn->isChecked());
    EXPECT_EQ(prefs.CustomLineHeight, 21);
}

TEST_F(FontSelectorTest, RestoreChoosesTerminalForInformationFiles)
{
    const struct
    {
        const char* File;
        bool Custom;
        QString Name;
        int Size;
        int LineHeight;
    } rows[] = {
        {"/tmp/x.nfo", false, QStringLiteral("Terminal"), 9, 12},
        {"/tmp/X.DIZ", false, QStringLiteral("Terminal"), 9, 12},
        {"/tmp/x.txt", false, QStringLiteral("Courier New"), 10, 14},
        {"/tmp/nfo", false, QStringLiteral("Courier New"), 10, 14},
        // The override keeps its height whatever the font.
        {"/tmp/x.nfo", true, QStringLiteral("Terminal"), 9, 21},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.File);
        raised.clear();
        prefs.UseCustomLineHeight = row.Custom;
        SetEditorFont(QStringLiteral("DejaVu Sans Mono"), 11);
        editor->FileName = QString::fromLatin1(row.File);
        form.TakeEditor(*editor);
        EXPECT_EQ(form.SelectedFontName(), "DejaVu Sans Mono");
        EXPECT_EQ(form.SelectedFontSize(), 11);

        form.RefreshProcBoxBtn->click();
        EXPECT_EQ(form.SelectedFontName(), row.Name);
        EXPECT_EQ(form.SelectedFontSize(), row.Size);
        const QString args = QStringLiteral(" %1 %2").arg(row.Name).arg(row.Size);
        EXPECT_EQ(raised, (QStringList{"223" + args, "224" + args}));
        EXPECT_EQ(editor->Memo().Font().family(), row.Name);
        EXPECT_EQ(editor->Memo().LineHeight(), row.LineHeight);
    }
}

TEST_F(FontSelectorTest, ChosenSizesAndNames)
{
    form.TakeEditor(*editor);
    // A typed size that is none is put back and changes nothing.
    for (const char* typed : {"abc", "0", "-3", ""}) {
        form.FontSizeCB->setEditText(QString::fromLatin1(typed));
        form.FontSizeCBSelect();
        EXPECT_EQ(form.FontSizeCB->currentText(), "10") << typed;
    }
    EXPECT_TRUE(raised.isEmpty());

    // A size outside the list, typed and confirmed, joins it and is applied.
    QLineEdit* sizeEdit = form.FontSizeCB->lineEdit();
    sizeEdit->clear();
    QTest::keyClicks(form.FontSizeCB, QStringLiteral("1x3"));
    QTest::keyClick(form.FontSizeCB, Qt::Key_Return);
    EXPECT_EQ(raised, (QStringList{"223 Courier New 13", "224 Courier New 13"}));
    EXPECT_EQ(form.FontSizeCB->findText(QStringLiteral("13")), 0);
    EXPECT_EQ(form.SelectedFontSize(), 13);

    // A typed name selects the list's entry of that exact name.
    raised.clear();
    ASSERT_GT(form.FontNameCB->count(), 0);
    const QString listed = form.FontNameCB->itemText(form.FontNameCB->count() - 1);
    form.FontNameCB->setEditText(listed);
    form.FontNameCBSelect();
    EXPECT_EQ(form.FontNameCB->currentIndex(), form.FontNameCB->count() - 1);
    EXPECT_EQ(raised, (QStringList{"223 " + listed + " 13", "224 " + listed + " 13"}));

    // No name: nothing for the editor.
    raised.clear();
    form.FontNameCB->setEditText(QString());
    form.FontNameCBSelect();
    EXPECT_TRUE(raised.isEmpty());
}

TEST_F(FontSelectorTest, StaticFormatToggleAsksFirst)
{
    editor->Memo().SetStaticFormat(false);
    form.show();
    ASSERT_FALSE(form.ToggleStaticFormatBtn->isChecked());

    // Declined: the button is as it was and nothing is formatted.
    confirmAnswer = 2;
    form.ToggleStaticFormatBtn->click();
    EXPECT_FALSE(form.ToggleStaticFormatBtn->isChecked());
    EXPECT_EQ(raised, QStringList{"89 Text Formatting I2=0 I3=0 J1=5000000"});

    // Accepted: the editor is set to what the button now shows, both ways.
    raised.clear();
    confirmAnswer = 0;
    form.ToggleStaticFormatBtn->click();
    EXPECT_TRUE(form.ToggleStaticFormatBtn->isChecked());
    form.ToggleStaticFormatBtn->click();
    EXPECT_FALSE(form.ToggleStaticFormatBtn->isChecked());
    EXPECT_EQ(raised, (QStringList{"89 Text Formatting I2=0 I3=0 J1=5000000", "130  I2=1 I3=1 J1=-1",
                                   "89 Text Formatting I2=0 I3=0 J1=5000000", "130  I2=0 I3=1 J1=-1"}));
}

} // namespace
