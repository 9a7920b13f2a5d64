// The view commands of the document state and the status bar, on real pages
// and editors and the real named controls of the main window.

#include "DocumentsFixture.h"
#include "WindowBarsFixture.h"

#include "app/commands/DocumentRoutines.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/PreferencesHandlerU.h"

#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace {

using enum TEventId;

// Ties the real bars and status bar to the DocumentsTest world: a test sends a view event through
// D, the handler writes to the named controls, and Enabled, Shown, Down and Status read the result
// back. The same dispatcher, pages and fakes serve both sides, so a state left by one step is
// still there for the next within a test.
class ViewCommandsTest : public DocumentsTest
{
protected:
    ViewCommandsTest()
    {
        // The fake main window gets plain pointers to the bars and the status bar that Ui owns, so
        // no event may be sent once Ui is gone.
        Ui = BuildWindowBars(Window, *D, Fakes);
        // The tab strip and the logo are not made by the bars, so they are named and registered by
        // hand; the checks on visibility then find them by the same names as any other control.
        Bar.setObjectName(QStringLiteral("oTabSet"));
        Logo.setObjectName(QStringLiteral("EmbededCompanyLogo"));
        Ui->Bars().RegisterControl(&Bar);
        Ui->Bars().RegisterControl(&Logo);
    }

    bool Enabled(const char* name) { return Ui->Bars().IsEnabled(QString::fromLatin1(name)); }
    bool Shown(const char* name) { return Ui->Bars().IsVisible(QString::fromLatin1(name)); }
    bool Down(const char* name) { return Ui->Bars().IsDown(QString::fromLatin1(name)); }
    // The null sender lets the handler work on the current page. A test that means one particular
    // editor passes SenderOf instead, as the caption test does for a split view.
    int States() { return D->HandleViewEvent(nullptr, evUpdateCommandStates); }
    TOvStatusBar& Status() { return Ui->StatusBar(); }

    QMainWindow Window;
    QLabel Logo;
    // Declared after Window and Logo and so destroyed before them: the bars are built on Window
    // and hold a registered Logo, and must be gone before either is torn down.
    std::unique_ptr<TMainUi> Ui;
};

// Controls expected to be disabled while no page is open. The whole list is walked only by the
// test without pages; the scenarios pick single names, so a name added here is not checked for any
// kind of page.
constexpr const char* kRuleA[] = {"SyntaxHighlightingToolBtn", "HighlightLevelBtn", "BreakLineMenuItem", "FontToolBtn",
                                  "AlignToolBtn", "SaveAllToolBtn", "WrapToolBtn", "SpellToolBtn", "SearchToolBtn",
                                  "SyntaxToolBtn", "MacroRecordBtn", "MacroLoadBtn", "dxMarkerToggleBtn",
                                  "ViewXMLTree", "ReadWriteBtn", "ToggleRulerBtn", "SpellCheckerBtn"};
// Off without pages like the list above, but parted from it by a compare: there the split, line
// number and print buttons stay enabled while SpellToolBtn of the first list goes off.
constexpr const char* kRuleB[] = {"SplitHorToolBtn", "SplitVerToolBtn", "LineNoToolBtn", "dxBulletToggleBtn",
                                  "PrintToolBtn", "EMailToolBtn"};
// These menus go the other way round from the two lists above: an extension page turns them off,
// while having no page at all leaves them on.
constexpr const char* kRuleD[] = {"EditMenu", "SearchMenu", "FormatMenu"};

} // namespace

TEST_F(ViewCommandsTest, WithoutPagesTheDocumentCommandsAreOff)
{
    States();
    for (const char* name : kRuleA)
        EXPECT_FALSE(Enabled(name)) << name;
    for (const char* name : kRuleB)
        EXPECT_FALSE(Enabled(name)) << name;
    for (const char* name : kRuleD)
        EXPECT_TRUE(Enabled(name)) << name; // no extension page and no compare
    // The strip and the logo take turns: with no page the logo shows and the strip hides, and the
    // text page scenario below expects the reverse.
    EXPECT_FALSE(Shown("oTabSet"));
    EXPECT_TRUE(Shown("EmbededCompanyLogo"));
    EXPECT_FALSE(Shown("AddFileToProjectToolItem"));
    EXPECT_FALSE(Shown("RemoveFileFromProjectToolItem"));
    // With no document the caret and size panels fall back to zeros instead of keeping old texts.
    // The blank before the 0 in panel 4 belongs to the text, as it does in the hover test's " 90".
    EXPECT_EQ(Status().PanelText(3), QStringLiteral("0: 0"));
    EXPECT_EQ(Status().PanelText(4), QStringLiteral(" 0"));
    // No document counts as the lowest level, the same item that an explicit level of 0 presses.
    EXPECT_TRUE(Down("HighlightLevelMinItem"));
}

TEST_F(ViewCommandsTest, ScenariosSetTheNamedControls)
{
    // One situation and the controls that matter in it. An empty list checks nothing, so a control
    // that a row leaves out is not vouched for by that row.
    struct TCase
    {
        const char* Name;
        int Kind; // page kind
        const char* DocClass;
        const char* FileName;
        // 0 leaves the page unsplit; 1 splits it below and presses SplitHorToolBtn, 2 splits it
        // beside and presses SplitVerToolBtn.
        int Split;
        bool Compare;
        std::vector<const char*> On; // enabled
        std::vector<const char*> Off; // disabled
        std::vector<const char*> Visible;
        std::vector<const char*> Hidden;
        std::vector<const char*> Pressed;
        std::vector<const char*> Released;
    };
    // Read a row as set-up followed by expectations. "split below" opens a Unicode page of class
    // TXT, calls ToggleSplit(1), and then expects AttachSplitDocBtn shown, SplitHorToolBtn down
    // and SplitVerToolBtn up. "project file" keeps the class XML and differs only by its .ovp
    // name, which is what brings up ParseProjectToolBtn.
    const std::vector<TCase> cases = {
        {"text page", pkUnicode, "TXT", "", 0, false,
         {"SpellToolBtn", "SplitHorToolBtn", "EditMenu", "SearchMenu", "FormatMenu", "ReadWriteBtn", "SpellCheckerBtn"},
         {},
         {"oTabSet"},
         {"EmbededCompanyLogo", "ParseToolBtn", "HTMLViewBtn", "cxParseXMLBtn", "ParseProjectToolBtn",
          "AttachSplitDocBtn"},
         {},
         {"SplitHorToolBtn", "SplitVerToolBtn"}},
        {"ANSI page", pkAnsi, "TXT", "", 0, false, {"WrapToolBtn", "PrintToolBtn"}, {}, {}, {}, {}, {}},
        {"extension page", pkExtension, "", "", 0, false,
         {},
         {"EditMenu", "SearchMenu", "FormatMenu", "SpellToolBtn", "WrapToolBtn", "SplitHorToolBtn", "LineNoToolBtn",
          "PrintToolBtn"},
         {},
         {},
         {},
         {}},
        {"compare", pkUnicode, "TXT", "", 0, true,
         {"LineNoToolBtn", "PrintToolBtn", "SplitHorToolBtn", "SplitVerToolBtn"},
         {"SaveToolBtn", "UndoToolBtn", "RedoToolBtn", "EditMenu", "SpellToolBtn"},
         {},
         {},
         {},
         {}},
        {"split below", pkUnicode, "TXT", "", 1, false, {}, {}, {"AttachSplitDocBtn"}, {}, {"SplitHorToolBtn"},
         {"SplitVerToolBtn"}},
        {"split beside", pkUnicode, "TXT", "", 2, false, {}, {}, {"AttachSplitDocBtn"}, {}, {"SplitVerToolBtn"},
         {"SplitHorToolBtn"}},
        {"Pascal", pkUnicode, "PAS", "", 0, false, {}, {}, {"ParseToolBtn"}, {"HTMLViewBtn", "cxParseXMLBtn"}, {}, {}},
        {"XML", pkUnicode, "XML", "", 0, false, {}, {}, {"HTMLViewBtn", "cxParseXMLBtn"}, {"ParseToolBtn"}, {}, {}},
        {"HTML", pkUnicode, "HTML", "", 0, false, {}, {}, {"HTMLViewBtn"}, {"cxParseXMLBtn"}, {}, {}},
        {"project file", pkUnicode, "XML", "/p/a.ovp", 0, false, {}, {}, {"ParseProjectToolBtn"}, {}, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPageManager* page = NewPage(c.Kind);
        // A page that is no editor page gives null here, and the row's class, file name, compare
        // and split are then skipped.
        if (auto* editorPage = qobject_cast<TEditorParentFrm*>(page)) {
            TBrnCustomMemo* editor = editorPage->MainEditor();
            // Class and name are set straight on the editor, so no file has to exist: /p/a.ovp is
            // never opened, and the rows test the choice of controls apart from loading.
            editor->DocClass = QString::fromLatin1(c.DocClass);
            editor->FileName = QString::fromLatin1(c.FileName);
            if (c.Compare) {
                // The text is changed before the compare begins, so there is something to save and
                // to undo. That makes the disabled Save and Undo buttons the doing of the compare
                // and not of an untouched document.
                Type(QStringLiteral("changed"));
                D->HandleViewEvent(nullptr, evDocumentChanged); // the modified mark
                editor->CompareMode = true;
            }
            if (c.Split)
                editorPage->ToggleSplit(c.Split);
        }
        // Both refreshes run before any list is checked, so a row may mix controls without regard
        // to which of the two events sets them.
        States();
        D->HandleViewEvent(nullptr, evUpdateEditButtons);
        for (const char* name : c.On)
            EXPECT_TRUE(Enabled(name)) << name;
        for (const char* name : c.Off)
            EXPECT_FALSE(Enabled(name)) << name;
        for (const char* name : c.Visible)
            EXPECT_TRUE(Shown(name)) << name;
        for (const char* name : c.Hidden)
            EXPECT_FALSE(Shown(name)) << name;
        for (const char* name : c.Pressed)
            EXPECT_TRUE(Down(name)) << name;
        for (const char* name : c.Released)
            EXPECT_FALSE(Down(name)) << name;
        // Compare mode is ended before the page goes, so the removal below deals with an ordinary
        // editor in each row.
        if (auto* editorPage = qobject_cast<TEditorParentFrm*>(page))
            editorPage->MainEditor()->CompareMode = false;
        // All rows share one fixture. Pages and tabs are kept in separate objects, so both entries
        // have to be taken away, each found by the page's tag; a leftover would add to what the
        // next row sees.
        Pages.RemovePage(page->PageTag);
        Tabs.DeleteTab(Tabs.GetTabIndex_via_Tag(page->PageTag));
    }
}

TEST_F(ViewCommandsTest, TheCommandStatesNeverEnableTheMacroRecordersButtons)
{
    NewPage(pkUnicode);
    // Play is switched on by hand while Stop stays off. After the refresh both must be as they
    // were, which shows that the command neither enables the one nor disables the other, even with
    // an editor page open.
    Ui->Bars().SetEnabled(QStringLiteral("MacroPlayBtn"), true);
    States();
    EXPECT_FALSE(Enabled("MacroStopBtn"));
    EXPECT_TRUE(Enabled("MacroPlayBtn"));
}

TEST_F(ViewCommandsTest, TheFileMenuFollowsTheDocuments)
{
    NewPage(pkExtension);
    D->HandleViewEvent(nullptr, evUpdateFileMenu);
    // A single extension page can be closed but is not enough for Close All, and it offers nothing
    // to print.
    EXPECT_TRUE(Enabled("CloseCurrentMenuItem"));
    EXPECT_FALSE(Enabled("CloseAllMenuItem"));
    EXPECT_FALSE(Enabled("PrintMenuItem"));
    EXPECT_FALSE(Enabled("SaveProjectMenuItem"));

    // The extension page stays open behind the new document, so the menu now sees two pages, with
    // a changed editor page as the current one.
    NewDocument(pkUnicode);
    Type(QStringLiteral("x"));
    D->HandleViewEvent(nullptr, evDocumentChanged);
    D->HandleViewEvent(nullptr, evUpdateFileMenu);
    EXPECT_TRUE(Enabled("CloseAllMenuItem"));
    EXPECT_TRUE(Enabled("SaveMenuItem"));
    EXPECT_TRUE(Enabled("PrintMenuItem"));
    // The document can be saved, but it has no split view, so the separate save command for one
    // stays off.
    EXPECT_FALSE(Enabled("SaveSplitWindowMenuItem"));
}

TEST_F(ViewCommandsTest, CaptionsOfTheDocumentKinds)
{
    // No page.
    D->HandleViewEvent(nullptr, evUpdateCaption);
    // With no page the program name stands alone, without the braces that otherwise enclose the
    // document.
    EXPECT_EQ(Fakes.MainWindow.CaptionText, QStringLiteral("Orvanta"));

    // An unnamed, modified document: its display name with the mark, no hint.
    NewDocument(pkUnicode);
    Type(QStringLiteral("x"));
    // Kept from before the event, since a document without a file name has nothing to put in the
    // hint and the old one must survive the update.
    const QString hint = Bar.tabToolTip(Bar.currentIndex());
    D->HandleViewEvent(nullptr, evUpdateCaption);
    // The mark is part of DisplayName itself, so the caption, and the tray tip copied from it,
    // carry it without adding one of their own.
    EXPECT_TRUE(Main()->DisplayName.endsWith(QStringLiteral(" *")));
    EXPECT_EQ(Fakes.MainWindow.CaptionText, QStringLiteral("Orvanta - { ") + Main()->DisplayName + QStringLiteral(" }"));
    EXPECT_EQ(Fakes.MainWindow.TrayTip, Fakes.MainWindow.CaptionText);
    EXPECT_EQ(Bar.tabToolTip(Bar.currentIndex()), hint);

    // A named one: its shortened path, and the file name as the tab's hint.
    const QString path = WriteFile(QStringLiteral("named.txt"), "text");
    Open(path);
    D->HandleViewEvent(nullptr, evUpdateCaption);
    const TGeneralPersistent& general = *GeneralPrefs;
    // The expected text goes through ShortenPath with the same two preferences as the program, so
    // the test holds however long the temporary folder's path is. The hint below must still be the
    // full path.
    EXPECT_EQ(Fakes.MainWindow.CaptionText,
              QStringLiteral("Orvanta - { ") +
                  ShortenPath(Main()->DisplayName, general.LeftPathIndent, general.RightPathIndent) +
                  QStringLiteral(" }"));
    EXPECT_EQ(Bar.tabToolTip(Bar.currentIndex()), path);

    // A split view and a compare leave caption and tab alone.
    const QString before = Fakes.MainWindow.CaptionText;
    const QString tab = Bar.tabText(Bar.currentIndex());
    auto* page = qobject_cast<TEditorParentFrm*>(Pages.CurrentPage());
    page->ToggleSplit(2);
    // Emptied first, so that even rewriting the very same caption would be noticed. It stays empty
    // through both the split view and the compare, where neither event may write.
    Fakes.MainWindow.CaptionText.clear();
    // The sender is the split editor, not the main one; with a null sender the update would be for
    // the page's own document.
    D->HandleViewEvent(SenderOf(page->SplitEditor()), evUpdateCaption);
    EXPECT_TRUE(Fakes.MainWindow.CaptionText.isEmpty());
    Main()->CompareMode = true;
    D->HandleViewEvent(nullptr, evUpdateCaption);
    EXPECT_TRUE(Fakes.MainWindow.CaptionText.isEmpty());
    Main()->CompareMode = false;
    EXPECT_EQ(Bar.tabText(Bar.currentIndex()), tab);
    Q_UNUSED(before);

    // An extension page: its tab's caption.
    Tabs.InsertTab(&Container, QStringLiteral("FTP"), pkExtension);
    D->HandleViewEvent(nullptr, evUpdateCaption);
    EXPECT_EQ(Fakes.MainWindow.CaptionText, QStringLiteral("Orvanta - { FTP }"));
}

TEST_F(ViewCommandsTest, TheEditorPopupOffersCutAndCopyOrTheLineCommands)
{
    NewDocument(pkUnicode);
    Type(QStringLiteral("one two"));
    // Start 0 and length 3 select "one". A selection brings Cut, Copy and Change Case into the
    // popup and takes the three line commands out.
    Main()->Memo().SetSelStart(0);
    Main()->Memo().SetSelLength(3);
    D->HandleViewEvent(nullptr, evUpdateEditorPopup);
    for (const char* name : {"CutMenuItem", "CopyMenuItem", "ChangeCasePopupItem"})
        EXPECT_TRUE(Shown(name)) << name;
    for (const char* name : {"CutLineMenuItem", "CopyLineMenuItem", "DeleteLineMenuItem"})
        EXPECT_FALSE(Shown(name)) << name;

    // With the selection gone the two groups change places, so the popup offers either the one or
    // the other and never both.
    Main()->Memo().SetSelLength(0);
    D->HandleViewEvent(nullptr, evUpdateEditorPopup);
    for (const char* name : {"CutMenuItem", "CopyMenuItem", "ChangeCasePopupItem"})
        EXPECT_FALSE(Shown(name)) << name;
    for (const char* name : {"CutLineMenuItem", "CopyLineMenuItem", "DeleteLineMenuItem", "ThesaurusPopupItem"})
        EXPECT_TRUE(Shown(name)) << name;

    // The Edit menu shows them all again.
    D->HandleViewEvent(nullptr, evUpdateEditMenu);
    EXPECT_TRUE(Shown("CutMenuItem"));
    EXPECT_FALSE(Enabled("CutMenuItem"));
    EXPECT_TRUE(Enabled("UndoMenuItem"));

    // A column block is a selection to cut, copy and change the case of, in
    // the popup and in the Edit menu (whose items hold the shortcuts).
    Main()->Memo().SetBlockBounds({0, 0, 3, 0});
    D->HandleViewEvent(nullptr, evUpdateEditorPopup);
    for (const char* name : {"CutMenuItem", "CopyMenuItem", "ChangeCasePopupItem"})
        EXPECT_TRUE(Shown(name) && Enabled(name)) << name;
    EXPECT_FALSE(Shown("CutLineMenuItem"));
    EXPECT_FALSE(Enabled("ViewAsXMLPopupItem")) << "a block is no run of text to open";
    D->HandleViewEvent(nullptr, evUpdateEditMenu);
    for (const char* name : {"CutMenuItem", "UpperCaseMenuItem", "LowerCaseMenuItem", "InvertCaseMenuItem"})
        EXPECT_TRUE(Enabled(name)) << name;
}

TEST_F(ViewCommandsTest, TheHighlightLevelButtonShowsTheLevel)
{
    // Levels 1, 2 and 3 stand for minimum, medium and maximum. Pressing one item releases the
    // others, which the check after level 0 confirms for the maximum.
    D->HandleViewEvent(nullptr, evUpdateHighlightLevelButton, {.J1 = 3});
    EXPECT_TRUE(Down("HighlightLevelMaxItem"));
    D->HandleViewEvent(nullptr, evUpdateHighlightLevelButton, {.J1 = 0});
    EXPECT_TRUE(Down("HighlightLevelMinItem"));
    EXPECT_FALSE(Down("HighlightLevelMaxItem"));
    // 4 lies above the highest level and falls back to the minimum, just as 0 does below the
    // lowest.
    D->HandleViewEvent(nullptr, evUpdateHighlightLevelButton, {.J1 = 4});
    EXPECT_TRUE(Down("HighlightLevelMinItem"));
    // 0x102 is 258, out of range if taken whole; 0x102 & 0xFF is 2, and so the medium item is
    // pressed.
    D->HandleViewEvent(nullptr, evUpdateHighlightLevelButton, {.J1 = 0x102}); // the low byte counts
    EXPECT_TRUE(Down("HighlightLevelMedItem"));
}

TEST_F(ViewCommandsTest, EncodingLineBreakAndMarkerStyle)
{
    NewDocument(pkUnicode);
    // Kind 2 means UTF-16 big endian in the encoding menu and a Unix line feed in the line break
    // menu: the two numberings are separate, and each menu has an update event of its own.
    Main()->EncodingKind = 2;
    Main()->LineBreakKind = 2;
    D->HandleViewEvent(nullptr, evUpdateEncodingMenu);
    D->HandleViewEvent(nullptr, evUpdateLineBreakMenu);
    EXPECT_TRUE(Down("EncodeinUTF16BEMenuItem"));
    EXPECT_FALSE(Down("EncodeinANSIMenuItem"));
    EXPECT_TRUE(Down("UnixLFMenuItem"));

    // This event runs the other way from the rest: it reads the pressed items and writes
    // State().MarkerStyle. The two pressed items give the bits 1 and 16, together 17, and the
    // released Highlight item adds nothing.
    Ui->Bars().SetDown(QStringLiteral("BoldMenuItem"), true);
    Ui->Bars().SetDown(QStringLiteral("HighlightMenuItem"), false);
    Ui->Bars().SetDown(QStringLiteral("AltFontMenuItem"), true);
    D->HandleViewEvent(nullptr, evUpdateFormatMenu);
    EXPECT_EQ(D->State().MarkerStyle, 1 | 16);
}

// ---------------------------------------------------------------------------
// The status bar

TEST_F(ViewCommandsTest, StatusTextsShowAndGo)
{
    // j1 picks the target, -1 for the message panel and otherwise a button's number; i1 = 1 forces
    // the text through a shutdown; i2 = 1 keeps it from timing out. Designated initialisers must
    // follow the order of the fields, hence J1 last.
    const auto text = [this](const QString& s, int j1 = -1, int i1 = 0, int i2 = 0) {
        D->HandleViewEvent(nullptr, evSetStatusText, {.I1 = i1, .I2 = i2, .S1 = s, .J1 = j1});
    };
    // A message shows in panel 6 for a second.
    text(QStringLiteral("Overwrite: ON"));
    EXPECT_EQ(Status().PanelText(6), QStringLiteral("Overwrite: ON"));
    // 600 and 400 add up to the 1000 ms of the first text. Had the repeated text restarted the
    // time, 600 ms would be left after the second step and the panel would still be filled.
    Fakes.Timers.Advance(600);
    text(QStringLiteral("Overwrite: ON")); // the same text does not start the second again
    Fakes.Timers.Advance(400);
    EXPECT_TRUE(Status().PanelText(6).isEmpty());
    // Kept.
    text(QStringLiteral("Kept"), -1, 0, 1);
    // Five times the usual life of a message, on the fake clock, so nothing really waits.
    Fakes.Timers.Advance(5000);
    EXPECT_EQ(Status().PanelText(6), QStringLiteral("Kept"));

    // Indicators: the ON and OFF colours; the reload button's caption.
    text(QStringLiteral("<ON>"), 8);
    EXPECT_EQ(Status().ButtonTextColor(8), D->State().StatusOnColor);
    text(QStringLiteral("<OFF>"), 8);
    EXPECT_EQ(Status().ButtonTextColor(8), D->State().StatusOffColor);
    text(QStringLiteral("<ON>"), 9);
    // Panel 9 does more than change colour: it also keeps the Paste+ menu item pressed or released
    // in step with the indicator.
    EXPECT_TRUE(Down("PastePlusMenuItem"));
    text(QStringLiteral("<OFF>"), 9);
    EXPECT_FALSE(Down("PastePlusMenuItem"));
    // Only the texts <ON> and <OFF> recolour a button. Any other text becomes the caption and must
    // leave the colour as it was noted here.
    const QColor colour = Status().ButtonTextColor(7);
    text(QStringLiteral("Reload"), 7);
    EXPECT_EQ(Status().ButtonCaption(7), QStringLiteral("Reload"));
    EXPECT_EQ(Status().ButtonTextColor(7), colour);

    // The wide panel takes every text while it is open.
    D->HandleViewEvent(nullptr, evClearStatusText, {.I1 = 1});
    EXPECT_EQ(Status().PanelWidth(0), 10000);
    // Panel 0 takes the text as it is, marker and all, and the indicator is not touched: button 8
    // still has the OFF colour it got before the wide panel opened.
    text(QStringLiteral("<ON>"), 8);
    EXPECT_EQ(Status().PanelText(0), QStringLiteral("<ON>"));
    EXPECT_EQ(Status().ButtonTextColor(8), D->State().StatusOffColor);
    D->HandleViewEvent(nullptr, evClearStatusText);
    EXPECT_EQ(Status().PanelWidth(0), 0);

    // While shutting down only forced texts go through; none while parsing.
    D->State().ShuttingDown = true;
    // "Kept" is still in panel 6 from above and serves as the witness that this text was turned
    // away. The forced one then replaces it.
    text(QStringLiteral("dropped"));
    EXPECT_EQ(Status().PanelText(6), QStringLiteral("Kept"));
    text(QStringLiteral("forced"), -1, 1);
    EXPECT_EQ(Status().PanelText(6), QStringLiteral("forced"));
    D->State().ShuttingDown = false;
    D->State().StatusHold = true;
    // StatusHold is stronger than the force argument: the same call that got through the shutdown
    // just above is dropped here.
    text(QStringLiteral("parsing"), -1, 1);
    EXPECT_EQ(Status().PanelText(6), QStringLiteral("forced"));
    D->State().StatusHold = false;
}

TEST_F(ViewCommandsTest, HoverOverTheStatusBar)
{
    D->HandleViewEvent(nullptr, evSetStatusPanels, {.S1 = QStringLiteral("3: 14"), .S2 = QStringLiteral(" 90")});
    // Positions are read after the panel texts are set, so the cases below are worked out from the
    // same layout that the hover will meet.
    const int left3 = Status().PanelLeft(3);
    const int width3 = Status().PanelWidth(3);
    const int left4 = Status().PanelLeft(4);
    struct TCase
    {
        int X, Y;
        QString Text;
    };
    // A hit needs y from 3 to 20 and x from one past the left edge to 7 short of the right. For a
    // panel at 100 that is 60 wide, x = 101 to 153 counts, while 100 and 154 miss. The last case
    // shows that the next panel answers with its own text.
    const TCase cases[] = {
        {left3 + 1, 3, QStringLiteral("3: 14")},  {left3 + 1, 20, QStringLiteral("3: 14")},
        {left3 + 1, 2, QString()},                {left3 + 1, 21, QString()},
        {left3, 10, QString()},                   {left3 + width3 - 7, 10, QStringLiteral("3: 14")},
        {left3 + width3 - 6, 10, QString()},      {left4 + 1, 10, QStringLiteral(" 90")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        // The text is put there as a kept one, so an empty panel afterwards means that a miss
        // actively clears it, not that it ran out.
        D->HandleViewEvent(nullptr, evSetStatusText, {.I2 = 1, .S1 = QStringLiteral("before")});
        D->HandleViewEvent(nullptr, evStatusBarHover, {.J1 = c.X, .J2 = c.Y});
        EXPECT_EQ(Status().PanelText(6), c.Text);
    }
    // Nothing while a file streams.
    D->HandleViewEvent(nullptr, evSetStatusText, {.I2 = 1, .S1 = QStringLiteral("before")});
    // A hover while streaming does not even clear: the old text stays, unlike a miss above, which
    // empties the panel.
    Fakes.MainWindow.Flags().Streaming = true;
    D->HandleViewEvent(nullptr, evStatusBarHover, {.J1 = left3 + 1, .J2 = 10});
    EXPECT_EQ(Status().PanelText(6), QStringLiteral("before"));
}

// The drop-down arrows of the Paste+ and clipboard panels sit by their own
// captions, not against the next panel's: the blank that parts an arrow
// from the next caption is wider than the one between it and its own. A
// press on the arrow opens the popup; on the caption, it is a click.
TEST_F(ViewCommandsTest, DropDownArrowsSitByTheirOwnCaptions)
{
    TOvStatusBar& bar = Status();
    // The popups as the window gives them (this fixture's bars have none).
    QMenu popup;
    // MenuButtonPopup is the mode that gives a button a separate arrow. Setting a menu hands over
    // no ownership, so both buttons can share the one local popup.
    for (int panel : {int(spPastePlus), int(spClipboard)})
        if (QToolButton* button = bar.Button(panel); !button->menu()) {
            button->setMenu(&popup);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    // Wide enough to lay the panels out, then shown with its pending events handled, so the
    // picture and the panel positions belong to the same finished layout.
    bar.resize(900, bar.height());
    bar.show();
    QCoreApplication::processEvents();
    QImage shown(bar.size(), QImage::Format_RGB32);
    bar.render(&shown);
    // A column holds ink where a pixel of the text rows stands out from the
    // bar's top row.
    const auto ink = [&](int x) {
        for (int y = 5; y < 15; ++y)
            if (std::abs(qGray(shown.pixel(x, y)) - qGray(shown.pixel(x, 1))) > 50)
                return true;
        return false;
    };
    for (int panel : {int(spPastePlus), int(spClipboard)}) {
        SCOPED_TRACE(panel);
        const int left = bar.PanelLeft(panel);
        const int end = bar.PanelLeft(panel) + bar.PanelWidth(panel);
        // The arrow: the last run of ink that starts inside the panel.
        int arrowLeft = -1;
        // Starts one past the left edge because it looks back a column. Each new start replaces
        // the last: runs beginning at 10, 18 and 40 leave 40.
        for (int x = left + 1; x < end; ++x)
            if (ink(x) && !ink(x - 1))
                arrowLeft = x;
        // Without an arrow the counts below would begin from -1 and mean nothing, so the test ends
        // here.
        ASSERT_GT(arrowLeft, left);
        int arrowRight = arrowLeft;
        while (arrowRight + 1 < shown.width() && ink(arrowRight + 1))
            ++arrowRight;
        // Counts the blank columns to the left. With the caption's ink ending at 30 and the arrow
        // beginning at 34, columns 33, 32 and 31 are blank and the count is 3.
        int before = 0;
        while (arrowLeft - before - 1 > left && !ink(arrowLeft - before - 1))
            ++before;
        // The same to the right, from the arrow's last column up to the next caption's ink or the
        // edge of the picture.
        int after = 0;
        while (arrowRight + after + 1 < shown.width() && !ink(arrowRight + after + 1))
            ++after;
        // Two pixels more are asked for, so that rounding cannot pass for closeness: 3 before the
        // arrow needs at least 5 after it.
        EXPECT_GE(after, before + 2) << "the arrow at " << arrowLeft << " is " << before << " px from its caption and "
                                     << after << " px from the next";
    }

    int opened = -1;
    auto* paste = static_cast<TStatusDropButton*>(bar.Button(spPastePlus));
    paste->OnArrow = [&] { opened = spPastePlus; };
    int clicks = 0;
    QObject::connect(paste, &QToolButton::clicked, [&] { ++clicks; });
    // The layout gives the button's own arrow and caption rectangles, so the clicks land correctly
    // whatever the font or style.
    const TStatusDropButton::TDropLayout layout = paste->DropLayout();
    QTest::mouseClick(paste, Qt::LeftButton, {}, layout.Arrow.center());
    EXPECT_EQ(opened, spPastePlus);
    // A press on the arrow must not also count as a click, or opening the popup would carry out
    // the button's command as well.
    EXPECT_EQ(clicks, 0);
    opened = -1;
    QTest::mouseClick(paste, Qt::LeftButton, {}, layout.Caption.center());
    EXPECT_EQ(opened, -1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ViewCommandsTest, TheMessagePanelHoverShowsTheDocumentsSize)
{
    const QString path = WriteFile(QStringLiteral("sized.txt"), "12345");
    Open(path);
    D->HandleViewEvent(nullptr, evStatusBarHover, {.J1 = Status().PanelLeft(6) + 10, .J2 = 10});
    // The five characters written above give the 5. Only the beginning is compared, so the text
    // may go on after the size.
    EXPECT_TRUE(Status().PanelText(6).startsWith(QStringLiteral("5 bytes"))) << Status().PanelText(6).toStdString();
}

TEST_F(ViewCommandsTest, HighlightLevelHintAndReloadButton)
{
    D->HandleViewEvent(nullptr, evHighlightLevelHint);
    // Without a document the hint still appears, but ends after the colon and blank with no level
    // named.
    EXPECT_EQ(Status().PanelText(6), QStringLiteral("Highlighting Level (Alt+Z): "));
    NewDocument(pkUnicode);
    Main()->HighlightLevel = 2;
    D->HandleViewEvent(nullptr, evHighlightLevelHint);
    EXPECT_EQ(Status().PanelText(6), QStringLiteral("Highlighting Level (Alt+Z): Medium"));

    struct TCase
    {
        int Kind;
        bool Visible;
        QString Caption;
    };
    // Kinds 1 to 3 show the button with a caption each; -1 hides it and empties the caption too,
    // so no old word is left for a click to act on.
    const TCase cases[] = {{1, true, QStringLiteral("Reload")},
                           {2, true, QStringLiteral("Resave")},
                           {3, true, QStringLiteral("Cancel")},
                           {-1, false, QString()}};
    for (const TCase& c : cases) {
        D->HandleViewEvent(nullptr, evShowReloadButton, {.J1 = c.Kind});
        EXPECT_EQ(Status().ButtonVisible(7), c.Visible) << c.Kind;
        EXPECT_EQ(Status().ButtonCaption(7), c.Caption) << c.Kind;
    }
}

// ---------------------------------------------------------------------------
// The status buttons

TEST_F(ViewCommandsTest, StatusButtonsNeedADocumentThatIsNotStreaming)
{
    // Spy records these events, so a click is judged by which commands it sends and in what order,
    // not by their effects.
    for (TEventId id : {evToggleReadOnly, evToggleLiveSpelling, evToggleOverwrite, evTogglePastePlus, evFocusEditor,
                        evResaveDocument, evReloadDocument, evReloadQueryCancel, evSetHighlightLevel})
        Spy(id);
    // The record is emptied before each click, so the returned ids belong to that click alone.
    const auto click = [this](int panel) {
        ClearCalls();
        Status().ClickButton(panel);
        return CalledIds();
    };
    EXPECT_TRUE(click(8).empty()); // no page
    NewDocument(pkUnicode);
    ClearCalls();
    EXPECT_EQ(click(8), std::vector<TEventId>{evToggleOverwrite});
    EXPECT_EQ(click(1), std::vector<TEventId>{evToggleReadOnly});
    EXPECT_EQ(click(5), std::vector<TEventId>{evToggleLiveSpelling});
    // Paste+ sends two events, and their order is checked: first the toggle, then the focus back
    // to the editor.
    EXPECT_EQ(click(9), (std::vector<TEventId>{evTogglePastePlus, evFocusEditor}));
    EXPECT_TRUE(click(11).empty());

    // The reload button acts by its caption, and only while it shows.
    const struct
    {
        const char* Caption;
        std::vector<TEventId> Ids;
    } reload[] = {{"Resave", {evResaveDocument}}, {"Reload", {evReloadDocument}}, {"Cancel", {evReloadQueryCancel}},
                  {"Other", {}}};
    Status().SetButtonVisible(7, true);
    for (const auto& r : reload) {
        // The caption alone decides which command is sent, so a changed wording would silence the
        // button, as "Other" shows.
        Status().SetButtonCaption(7, QString::fromLatin1(r.Caption));
        EXPECT_EQ(click(7), r.Ids) << r.Caption;
    }
    Status().SetButtonCaption(7, QStringLiteral("Reload"));
    // The caption says Reload, which worked a moment ago, so the empty result comes from the
    // button being hidden.
    Status().SetButtonVisible(7, false);
    EXPECT_TRUE(click(7).empty());

    // The level cycles Minimum, Medium, Maximum; with none down, nothing.
    const struct
    {
        const char* Down;
        int Next;
    } levels[] = {{"HighlightLevelMinItem", 2}, {"HighlightLevelMedItem", 3}, {"HighlightLevelMaxItem", 1}};
    // The next level is derived from the item that is down: 1 leads to 2, 2 to 3, and 3 back to 1.
    // The new level travels in J1 of the event.
    for (const auto& l : levels) {
        Ui->Bars().SetDown(QString::fromLatin1(l.Down), true);
        ASSERT_EQ(click(2), std::vector<TEventId>{evSetHighlightLevel});
        EXPECT_EQ(Calls().back().J1, l.Next);
    }
    // The maximum was the last one pressed in the loop, so releasing it leaves no item down and no
    // level to go on from.
    Ui->Bars().SetDown(QStringLiteral("HighlightLevelMaxItem"), false);
    EXPECT_TRUE(click(2).empty());

    Fakes.MainWindow.Flags().Streaming = true;
    EXPECT_TRUE(click(8).empty());
}

TEST_F(ViewCommandsTest, StatusButtonsHoverOnlyInsideTheirBand)
{
    NewDocument(pkUnicode);
    D->State().Overwrite = true;
    QToolButton* button = Status().Button(8);
    ASSERT_TRUE(button);
    // A disabled widget ignores mouse events, so the rows that expect a text would fail for the
    // wrong reason without this check.
    ASSERT_TRUE(button->isEnabled());
    const struct
    {
        int Y;
        QString Text;
    } cases[] = {{2, QString()}, {3, QStringLiteral("Overwrite: ON")}, {15, QStringLiteral("Overwrite: ON")}, {16, QString()}};
    // The band is y = 3 to 15 within the button, narrower than the 3 to 20 of the plain panels.
    // The events are sent straight to the button, so the real pointer plays no part, and a miss
    // clears the kept text.
    for (const auto& c : cases) {
        D->HandleViewEvent(nullptr, evSetStatusText, {.I2 = 1, .S1 = QStringLiteral("before")});
        QMouseEvent move(QEvent::MouseMove, QPointF(5, c.Y), QPointF(5, c.Y), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(button, &move);
        EXPECT_EQ(Status().PanelText(6), c.Text) << c.Y;
    }
}

TEST_F(ViewCommandsTest, ThePastePlusPopupStoresItsTextWhenItCloses)
{
    Spy(evPastePlusEntryDone);
    Spy(evFocusEditor);
    MemoPrefs->PastePLUSText = QStringLiteral("#13#10");
    QMenu* popup = Ui->Bars().Popup(QStringLiteral("PASTEPopupMenu"));
    // The signals are raised by name, so no popup really opens and waits for input. Showing loads
    // the stored preference into the entry; hiding writes the entry back and then reports it.
    QMetaObject::invokeMethod(popup, "aboutToShow");
    EXPECT_EQ(Ui->Bars().EditOf(QStringLiteral("dxPastePlusEntry"))->text(), QStringLiteral("#13#10"));
    QMetaObject::invokeMethod(popup, "aboutToHide"); // unchanged, stored all the same
    EXPECT_EQ(MemoPrefs->PastePLUSText, QStringLiteral("#13#10"));
    EXPECT_EQ(CalledIds(), (std::vector<TEventId>{evPastePlusEntryDone, evFocusEditor}));
}
