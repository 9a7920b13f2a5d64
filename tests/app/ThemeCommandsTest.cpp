// The layout and theme commands: the colour blend and the index tables, the
// tab strip's side and shape, the bar and status-bar styles, the theme
// colours on the status indicators, the tab colours and the splitter
// colours, and the program's window as the start-up leaves it.

#include "DocumentsFixture.h"
#include "ProgramFixture.h"
#include "WindowBarsFixture.h"

#include "app/commands/ThemeCommands.h"
#include "app/mainwindow/StatusBarU.h"
#include "app/pages/TabStylerU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ThemeLooks.h"
#include "tools/mail/MailFrameU.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

using enum TEventId;

TEST(ThemeColorsTest, BlendTable)
{
    struct TCase
    {
        TColor A, B;
        int Percent;
        TColor Want;
    } const cases[] = {
        {clWhite, clSilver, 50, MakeColor(0xE0E0E0)},
        // 127.5 + 0.5: both halves go to the even neighbour.
        {clWhite, MakeColor(0x010101), 50, MakeColor(0x808080)},
        // 128 + 128 is capped.
        {clWhite, clWhite, 50, clWhite},
        {MakeColor(0x123456), MakeColor(0xABCDEF), 100, MakeColor(0x123456)},
        {MakeColor(0x123456), MakeColor(0xABCDEF), 0, MakeColor(0xABCDEF)},
        // Each of red, green and blue on its own: 90 % of 255 and 10 % of 0.
        {MakeColor(0x0000FF), MakeColor(0xFF0000), 90, MakeColor(0x1A00E6)},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ColorBlend(c.A, c.B, c.Percent), c.Want) << std::hex << c.A << " " << c.B << " " << c.Percent;
    // A system colour blends with its RGB value.
    EXPECT_EQ(ColorBlend(clBtnFace, clBlack, 100), ColorToRGB(clBtnFace));
}

TEST(ThemeColorsTest, TabThemeIndexTable)
{
    const int want[] = {tsCustom,       tsOffice2003Blue,     tsOffice2003Classic, tsOffice2003Olive,
                        tsOffice2003Silver, tsOffice2007Luna, tsOffice2007Obsidian, tsOffice2007Silver,
                        tsWhidbey,      tsWindowsXP};
    for (int index = 0; index < 10; ++index)
        EXPECT_EQ(TabStylerStyleOf(index), want[index]) << index;
    EXPECT_EQ(TabStylerStyleOf(10), -1);
    EXPECT_EQ(TabStylerStyleOf(-1), -1);
    // Every style a preference reaches has colours of its own.
    for (int index = 1; index < 10; ++index)
        EXPECT_NE(TabPreset(TabStylerStyleOf(index)).BackGroundColor, TabPreset(tsCustom).BackGroundColor) << index;
}

TEST(ThemeColorsTest, PlainAndOffice11Colours)
{
    const TThemeColors plain = ThemeColorsFor(false, 0);
    EXPECT_EQ(plain.ButtonColor, clDefault);
    EXPECT_EQ(plain.FaceColor, MakeColor(0xC0C0C0));
    EXPECT_EQ(plain.OffColor, MakeColor(0xC0C0C0));
    EXPECT_EQ(plain.OnColor, clDefault);
    EXPECT_EQ(plain.SplitterColor, MakeColor(0xFFFFFF));
    EXPECT_EQ(plain.SplitterEndColor, clBtnFace);
    // The plain values are the ones before any theme was applied.
    EXPECT_EQ(plain, TThemeColors{});

    const TThemeColors office = ThemeColorsFor(true, 0);
    EXPECT_EQ(office.ButtonColor, ColorBlend(Office11SchemeColor(1), Office11SchemeColor(2), 90));
    EXPECT_EQ(office.FaceColor, MakeColor(0xE0E0E0)); // no scheme known: white and silver half and half
    EXPECT_EQ(office.OffColor, Office11SchemeColor(3));
    EXPECT_EQ(office.OnColor, Office11SchemeColor(4));
    EXPECT_EQ(office.SplitterColor, Office11SchemeColor(1));
    EXPECT_EQ(office.SplitterEndColor, Office11SchemeColor(2));
    // A known scheme gives its face colour.
    EXPECT_EQ(ThemeColorsFor(true, 1).FaceColor, Office11SchemeColor(2));
    // The scheme: a light start, a darker face, text colours.
    EXPECT_GT(ColorToQColor(Office11SchemeColor(1)).lightness(), ColorToQColor(Office11SchemeColor(2)).lightness());
    EXPECT_EQ(Office11SchemeColor(0), clNone);
    EXPECT_EQ(Office11SchemeColor(5), clNone);
}

TEST(TabOutlineTest, ShapesOnEachSide)
{
    const QRectF r(0, 0, 100, 20);
    const qreal ramp = 6;
    struct TCase
    {
        TTabShape Shape;
        TTabPosition Side;
        QPolygonF Want;
    } const cases[] = {
        {tsRectangle, tpTop, QPolygonF({{0, 20}, {0, 0}, {100, 0}, {100, 20}})},
        // Index 1 ramps the right end, index 2 the left.
        {tsRightRamp, tpTop, QPolygonF({{0, 20}, {0, 0}, {94, 0}, {100, 20}})},
        {tsLeftRamp, tpTop, QPolygonF({{0, 20}, {6, 0}, {100, 0}, {100, 20}})},
        {tsLeftRightRamp, tpTop, QPolygonF({{0, 20}, {6, 0}, {94, 0}, {100, 20}})},
        // At the bottom the outer edge is below.
        {tsRightRamp, tpBottom, QPolygonF({{0, 0}, {0, 20}, {94, 20}, {100, 0}})},
        // At the sides the tab runs down; its outer edge faces away from the pages.
        {tsRightRamp, tpLeft, QPolygonF({{100, 0}, {0, 0}, {0, 14}, {100, 20}})},
        {tsLeftRamp, tpRight, QPolygonF({{0, 0}, {100, 6}, {100, 20}, {0, 20}})},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TabOutline(r, c.Shape, c.Side, ramp), c.Want) << c.Shape << " " << c.Side;
}

// ---------------------------------------------------------------------------
// The commands on the real tab strip, bars and status bar.

class ThemeCommandsTest : public DocumentsTest
{
protected:
    ThemeCommandsTest()
    {
        Ui = BuildWindowBars(Window, *D, Fakes);
        Fakes.MainWindow.WindowWidget = &Window;
        // The tool strip lies in the window, as in the program.
        Ui->ToolStrip().setParent(&Window);
        // The strip beside a page area, as in the window.
        auto* box = new QBoxLayout(QBoxLayout::TopToBottom, &Holder);
        box->addWidget(&Bar);
        box->addWidget(new QStackedWidget, 1);
        Bar.setFixedHeight(27);
        ThemeColors = TThemeColors{};
    }
    ~ThemeCommandsTest() override
    {
        // The strip belongs to the fixture, not to the holder.
        Bar.setParent(nullptr);
        ThemeColors = TThemeColors{};
    }

    void Prefs(int alignment, int shape, int theme, int tabTheme = 0)
    {
        GeneralPrefs->TabAlignmentIndex = alignment;
        GeneralPrefs->TabShapeIndex = shape;
        GeneralPrefs->ThemeIndex = theme;
        GeneralPrefs->TabThemeIndex = tabTheme;
    }
    int Layout() { return D->HandleViewEvent(nullptr, evApplyLayoutStyle); }
    QBoxLayout::Direction Direction() const { return static_cast<QBoxLayout*>(Holder.layout())->direction(); }
    TOvStatusBar& Status() { return Ui->StatusBar(); }

    QMainWindow Window;
    std::unique_ptr<TMainUi> Ui;
    QWidget Holder;
};

TEST_F(ThemeCommandsTest, TabSideShapeAndStylesFollowThePreferences)
{
    struct TCase
    {
        int Alignment, Shape, Theme;
        TTabPosition Position;
        QTabBar::Shape BarShape;
        QBoxLayout::Direction Direction;
        TTabShape TabShape;
        int Style;
    } const cases[] = {
        {1, 1, 1, tpBottom, QTabBar::RoundedSouth, QBoxLayout::BottomToTop, tsRightRamp, bmsFlat},
        {2, 2, 0, tpLeft, QTabBar::RoundedWest, QBoxLayout::LeftToRight, tsLeftRamp, bmsStandard},
        {3, 3, 2, tpRight, QTabBar::RoundedEast, QBoxLayout::RightToLeft, tsLeftRightRamp, bmsXP},
        // Numbers outside the lists change nothing.
        {4, 4, 5, tpRight, QTabBar::RoundedEast, QBoxLayout::RightToLeft, tsLeftRightRamp, bmsXP},
        {-1, -1, -1, tpRight, QTabBar::RoundedEast, QBoxLayout::RightToLeft, tsLeftRightRamp, bmsXP},
        {0, 0, 4, tpTop, QTabBar::RoundedNorth, QBoxLayout::TopToBottom, tsRectangle, bmsUseLookAndFeel},
        {0, 1, 3, tpTop, QTabBar::RoundedNorth, QBoxLayout::TopToBottom, tsRightRamp, bmsOffice11},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Alignment << " " << c.Shape << " " << c.Theme);
        Prefs(c.Alignment, c.Shape, c.Theme);
        EXPECT_EQ(Layout(), 0);
        EXPECT_EQ(Bar.TabPosition(), c.Position);
        EXPECT_EQ(Bar.shape(), c.BarShape);
        EXPECT_EQ(Direction(), c.Direction);
        EXPECT_EQ(Bar.TabShape(), c.TabShape);
        EXPECT_EQ(Ui->Bars().Style(), c.Style);
        EXPECT_EQ(Status().PaintStyle(), c.Style);
        EXPECT_EQ(D->State().StatusBarPaintStyle, c.Style);
        // The strip keeps its thickness on every side.
        if (c.Position == tpLeft || c.Position == tpRight)
            EXPECT_EQ(Bar.maximumWidth(), 27);
        else
            EXPECT_EQ(Bar.maximumHeight(), 27);
    }
    // Every bar has the style, those made later too.
    Ui->Bars().AddBar(&Window, {.Name = "LaterBar", .Caption = "Later"});
    for (const QString& name : Ui->Bars().BarNames()) {
        if (QToolBar* bar = Ui->Bars().Bar(name)) {
            EXPECT_EQ(bar->property("barStyle").toInt(), bmsOffice11) << name.toStdString();
        }
    }
}

TEST_F(ThemeCommandsTest, RampedTabsAreWiderByTheirRamps)
{
    NewPage(pkUnicode, QStringLiteral("Some document"));
    Prefs(0, 0, 3);
    Layout();
    const int plain = Bar.tabRect(0).width();
    Prefs(0, 1, 3);
    Layout();
    const int ramped = Bar.tabRect(0).width();
    Prefs(0, 3, 3);
    Layout();
    const int both = Bar.tabRect(0).width();
    EXPECT_GT(ramped, plain);
    EXPECT_EQ(both - plain, 2 * (ramped - plain));
}

TEST_F(ThemeCommandsTest, IndicatorsTakeTheThemeColours)
{
    struct TCase
    {
        int Theme;
        bool Overwrite;
    } const cases[] = {{3, true}, {3, false}, {1, true}, {1, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "theme " << c.Theme << " overwrite " << c.Overwrite);
        Prefs(0, 0, c.Theme);
        D->State().Overwrite = c.Overwrite;
        MemoPrefs->SpecialPaste = false;
        GeneralPrefs->WebOutsideCLipboard = true;
        Layout();
        const bool office = c.Theme == 3;
        const TThemeColors want = ThemeColorsFor(office, 0);
        EXPECT_EQ(ThemeColors, want);
        const QColor on = ColorToQColor(want.OnColor);
        const QColor off = ColorToQColor(want.OffColor);
        EXPECT_EQ(D->State().StatusOnColor, on);
        EXPECT_EQ(D->State().StatusOffColor, off);
        // The plain buttons: painted in Office 11 only, with the ON colour.
        for (int panel : {int(spReadWrite), int(spHighlightLevel), int(spSpellChecker), int(spReload)}) {
            EXPECT_EQ(Status().ButtonPainted(panel), office) << panel;
            EXPECT_EQ(Status().ButtonTextColor(panel), on) << panel;
            EXPECT_EQ(Status().ButtonFace(panel), ColorToQColor(want.FaceColor)) << panel;
        }
        // Indicators that are on keep the ON colour and paint their face.
        EXPECT_EQ(Status().ButtonTextColor(spOverwrite), c.Overwrite ? on : off);
        EXPECT_EQ(Status().ButtonPainted(spOverwrite), office || c.Overwrite);
        EXPECT_EQ(Status().ButtonTextColor(spClipboard), on);
        EXPECT_TRUE(Status().ButtonPainted(spClipboard));
        EXPECT_EQ(Status().ButtonTextColor(spPastePlus), off);
        EXPECT_EQ(Status().ButtonPainted(spPastePlus), office);
        EXPECT_EQ(Status().ButtonTextColor(spAutoSave), off);
        // The tool strip's frames have the face colour.
        EXPECT_EQ(Ui->ToolStrip().FrameColor(), ColorToQColor(want.FaceColor));
    }
}

TEST_F(ThemeCommandsTest, TabThemes)
{
    // Index 0 in a plain style: the custom look.
    Prefs(0, 0, 1, 0);
    Layout();
    const TOfficeTabStyler& styler = Bar.Styler();
    EXPECT_EQ(styler.Style(), tsCustom);
    EXPECT_EQ(styler.ButtonBorderColor, clNone);
    EXPECT_EQ(styler.TabAppearance.TextColor, MakeColor(0x808080));
    EXPECT_EQ(styler.TabAppearance.ColorHotTo, MakeColor(0xCCF4FF));
    EXPECT_EQ(styler.TabAppearance.BorderColorSelectedHot, MakeColor(0x60CCF9));
    EXPECT_EQ(styler.GlowButtonAppearance.ColorMirrorDownTo, MakeColor(0x4C9FFD));
    EXPECT_EQ(Bar.font().pixelSize(), 11);
    // Index 0 in Office 11 without a known desktop scheme: the same.
    Prefs(0, 0, 3, 0);
    Layout();
    EXPECT_EQ(styler.Style(), tsCustom);
    EXPECT_EQ(styler.TabAppearance.TextColor, MakeColor(0x808080));
    // A preset brings its own colours; a number past the list keeps them.
    Prefs(0, 0, 3, 6);
    Layout();
    EXPECT_EQ(styler.Style(), tsOffice2007Obsidian);
    const TColor text = styler.TabAppearance.TextColor;
    EXPECT_EQ(text, TabPreset(tsOffice2007Obsidian).TextColor);
    Prefs(0, 0, 3, 10);
    Layout();
    EXPECT_EQ(styler.Style(), tsOffice2007Obsidian);
    EXPECT_EQ(styler.TabAppearance.TextColor, text);
}

TEST_F(ThemeCommandsTest, SplitterColours)
{
    // Nothing to colour: no splitter, or something else.
    EXPECT_EQ(D->HandleViewEvent(nullptr, evSetSplitterColors), 0);
    QLabel label;
    EXPECT_EQ(D->HandleViewEvent(&label, evSetSplitterColors), 0);

    QSplitter splitter;
    splitter.addWidget(new QLabel(QStringLiteral("a")));
    splitter.addWidget(new QLabel(QStringLiteral("b")));
    for (int theme : {1, 3}) {
        SCOPED_TRACE(theme);
        Prefs(0, 0, theme);
        Layout();
        EXPECT_EQ(D->HandleViewEvent(&splitter, evSetSplitterColors), 0);
        const TSplitterPainter* painter = FindSplitterPainter(splitter);
        ASSERT_TRUE(painter);
        const TThemeColors want = ThemeColorsFor(theme == 3, 0);
        const QColor start = ColorToQColor(want.SplitterColor, splitter.palette());
        const QColor end = ColorToQColor(want.SplitterEndColor, splitter.palette());
        EXPECT_EQ(painter->Appearance().Color, start);
        EXPECT_EQ(painter->Appearance().ColorHot, start);
        EXPECT_EQ(painter->Appearance().ColorTo, end);
        EXPECT_EQ(painter->Appearance().ColorHotTo,
                  ColorToQColor(ColorBlend(want.SplitterColor, want.SplitterEndColor, 50)));
    }
    // One painter, however often the colours come.
    EXPECT_EQ(splitter.findChildren<TSplitterPainter*>().size(), 1);
}

// ---------------------------------------------------------------------------
// The program's window.

class ThemeWindowTest : public ProgramTest
{
protected:
    TOvEventHandler& D() { return Services->Dispatcher(); }
};

TEST_F(ThemeWindowTest, TheStartLeavesTheStripWhereThePreferencesSay)
{
    TDocTabBar* strip = Window->oTabSet;
    QWidget* pages = Window->TopPanel;
    // The stored defaults: the strip above the pages, Office 11 bars.
    EXPECT_EQ(strip->TabPosition(), tpTop);
    EXPECT_EQ(strip->height(), 27);
    EXPECT_LE(strip->geometry().bottom(), pages->geometry().top());
    EXPECT_EQ(Window->Bars().Style(), bmsOffice11);
    EXPECT_EQ(Window->dxMainStatusBar->PaintStyle(), stpsOffice11);
    EXPECT_TRUE(Window->dxMainStatusBar->ButtonPainted(spReadWrite));
    // A change of the desktop's colours applies the theme again.
    ThemeColors = TThemeColors{};
    const QPalette desktop = QApplication::palette();
    QPalette changed = desktop;
    changed.setColor(QPalette::Window, QColor(0x20, 0x40, 0x60));
    QApplication::setPalette(changed);
    QCoreApplication::processEvents();
    EXPECT_EQ(ThemeColors, ThemeColorsFor(true, SystemColorScheme()));
    QApplication::setPalette(desktop);
    QCoreApplication::processEvents();

    // New preferences, applied as after the preferences dialog.
    GeneralPrefs->TabAlignmentIndex = 2;
    GeneralPrefs->TabShapeIndex = 1;
    D().HandleViewEvent(nullptr, evApplyLayoutStyle);
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->TabPosition(), tpLeft);
    EXPECT_EQ(strip->width(), 27);
    EXPECT_LE(strip->geometry().right(), pages->geometry().left());
    EXPECT_EQ(strip->geometry().top(), pages->geometry().top());

    GeneralPrefs->TabAlignmentIndex = 1;
    D().HandleViewEvent(nullptr, evApplyLayoutStyle);
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->height(), 27);
    EXPECT_GE(strip->geometry().top(), pages->geometry().bottom());

    // The mail strip's buttons take the face colour once they exist.
    D().HandleViewEvent(nullptr, evToggleMailPanel);
    D().HandleViewEvent(nullptr, evApplyTheme);
    TMailFrame* mail = Window->MailFrame_;
    ASSERT_TRUE(mail->ControlsBuilt());
    EXPECT_TRUE(mail->OutlookMailBtn->autoFillBackground());
    EXPECT_EQ(mail->AttachOtherCombo->property("lookAndFeel").toString(), QStringLiteral("lfOffice11"));
    GeneralPrefs->ThemeIndex = 1;
    D().HandleViewEvent(nullptr, evApplyLayoutStyle);
    EXPECT_EQ(mail->AttachOtherCombo->property("lookAndFeel").toString(), QStringLiteral("lfStandard"));
    EXPECT_FALSE(Window->dxMainStatusBar->ButtonPainted(spReadWrite));
}

// The contrast of two colours as the web's rules weigh it: 1 for the same
// colour, 21 for black on white.
double ContrastOf(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour of the middle brightness of a picture: a button's background,
// which covers most of it (its text and icon only a little), even where it
// shades.
QColor Background(const QImage& picture)
{
    std::vector<QRgb> pixels;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            pixels.push_back(picture.pixel(x, y));
    if (pixels.empty())
        return {};
    const auto middle = pixels.begin() + std::ptrdiff_t(pixels.size() / 2);
    std::nth_element(pixels.begin(), middle, pixels.end(),
                     [](QRgb a, QRgb b) { return qGray(a) < qGray(b); });
    return QColor::fromRgb(*middle);
}

// In every theme the captions of the mail strip's and the status bar's
// buttons stay readable at rest, under the mouse and pressed: the panel the
// style paints under the mouse once came out black under black text.
TEST_F(ThemeWindowTest, ButtonCaptionsStayReadableInEveryThemeAndState)
{
    D().HandleViewEvent(nullptr, evToggleMailPanel);
    TMailFrame* mail = Window->MailFrame_;
    ASSERT_TRUE(mail->ControlsBuilt());
    QCoreApplication::processEvents();
    const char* const themes[] = {"Standard", "Flat", "Windows XP", "Office 11", "Windows Theme"};
    for (int theme = 0; theme < int(std::size(themes)); ++theme) {
        GeneralPrefs->ThemeIndex = theme;
        D().HandleViewEvent(nullptr, evApplyLayoutStyle);
        QCoreApplication::processEvents();
        QList<QToolButton*> buttons{mail->OutlookMailBtn, mail->SMTPMailBtn, mail->attachBtn,
                                    mail->AttachOtherCombo, mail->clearBtn};
        // The indicators (OVR and the like) show their text dimmed while off,
        // on purpose; the plain buttons are checked.
        for (int panel : {spReadWrite, spHighlightLevel, spSpellChecker, spReload})
            if (QToolButton* button = Window->dxMainStatusBar->Button(panel); button && !button->text().isEmpty())
                buttons << button;
        for (QToolButton* button : buttons) {
            if (!button->isEnabled())
                continue;
            for (const char* state : {"at rest", "under the mouse", "pressed"}) {
                button->setAttribute(Qt::WA_UnderMouse, state != std::string_view("at rest"));
                button->setDown(state == std::string_view("pressed"));
                const QImage shown = button->grab().toImage();
                const QColor text = button->palette().color(QPalette::ButtonText);
                EXPECT_GE(ContrastOf(Background(shown), text), 3.0)
                    << themes[theme] << ", " << qPrintable(button->objectName() + u' ' + button->text()) << ", "
                    << state << ": " << qPrintable(Background(shown).name()) << " under "
                    << qPrintable(text.name());
            }
            button->setDown(false);
            button->setAttribute(Qt::WA_UnderMouse, false);
        }
    }
}

} // namespace
