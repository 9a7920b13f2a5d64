/*
 * Runs the preferences dialog from a table that ties named controls to setting fields. The
 * constructor builds the pages, loads the shared holders from the registry and shows them through
 * ShowValue. Apply and OK go the other way: StorePages checks all numbers, moves the controls into
 * the holders, and then the registry is written before the program is told to reload. Default
 * changes controls only. Because controls are found by object name, the names in the table and in
 * BuildPages must agree, and the pages must exist before anything is looked up.
 */
#include "libs/gui/PreferenceClass.h"

#include "core/dispatch/Orvanta_TLB.h"
#include "core/settings/DesktopEntryU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/routines/ExeVersionU.h"
#include "platform/com/ComError.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/ColorValues.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/EditWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>

namespace {

// Turns a tab index into a bit, so that one field can name several pages: P(1) | P(3) is 2 + 8 =
// 10. The indexes are those of the order in which BuildPages adds its tabs.
constexpr unsigned P(int page) { return 1u << page; }

using C = TPrefConversion;
using G = TGeneralPersistent;
using E = TBrnMemoPrefs;

// Every control bound to a setting, with the pages it belongs to: page 0
// repeats the Editor page's block, and page 3 its virtual spacing box. Each
// control the user sees is set by its page's Default button to the value a
// first run gives; hidden controls keep their values.
const TPrefBinding kBindings[] = {
    // General page
    {"ToolTipCheckBox", &G::ShowToolTip, P(0), C::Check},
    {"ThemeCombo", &G::ThemeIndex, P(0), C::ItemIndex, false, P(0)},
    {"ClosingPosBox", &G::SaveGUIpos, P(0), C::Check, false, P(0)},
    {"TrayIconCheckbox", &G::ShowTrayIcon, P(0), C::Check, false, P(0)},
    {"OutsideCatchBox", &G::WebOutsideCLipboard, P(0), C::Check, false, P(0)},
    {"OwnCatchBox", &G::WebOwnCLipboard, P(0), C::Check, false, P(0)},
    {"RecentFileUpDown", &G::NoRecentFiles, P(0), C::Position, false, P(0)},
    {"RecentProjectUpDown", &G::NoRecentProjects, P(0), C::Position, false, P(0)},
    {"LeftIndentUD", &G::LeftPathIndent, P(0), C::Position, false, P(0)},
    {"RightIndentUD", &G::RightPathIndent, P(0), C::Position, false, P(0)},
    {"CloseToTrayCB", &G::CloseToTray, P(0), C::Check, false, P(0)},
    {"HideTaskbarIcon", &G::HideTaskbarIcon_CloseToTray, P(0), C::Check, false, P(0)},
    {"AllowMultipleInstances", &G::AllowMultipleInstances, P(0), C::Check, false, P(0)},
    {"ShowSplashscreenCB", &G::ShowSplashScreen, P(0), C::Check},
    {"XMLParsingCB", &G::NoXMLParsing, P(0), C::CheckInverted},
    // Editor page
    {"SpacesBox", &E::ShowTrailingSpaces, P(0) | P(1), C::Check, false, P(1)},
    {"TabsBox", &E::ShowTabs, P(0) | P(1), C::Check, false, P(1)},
    {"ReturnsBox", &E::ShowReturns, P(0) | P(1), C::Check, false, P(1)},
    {"LineNrBox", &E::ShowLineNrs, P(0) | P(1), C::Check, false, P(1)},
    {"AutoSaveBox", &E::AutoSave, P(0) | P(1), C::Check, false, P(1)},
    {"SaveIntervalEdit", &E::AutoSaveInterval, P(0) | P(1), C::Decimal, false, P(1)},
    {"SpecialPasteBox", &E::SpecialPaste, P(0) | P(1), C::Check},
    {"InternalCopyCB", &E::InternalCopy, P(0) | P(1), C::Check, false, P(1)},
    {"SearchTrailBox", &E::LeaveSearchTrail, P(0) | P(1), C::Check, false, P(1)},
    {"TabSpaceUD", &E::TabStops, P(0) | P(1), C::Position, false, P(1)},
    {"LineBreakCombo", &E::DefaultLineBreak, P(0) | P(1), C::ItemIndex, false, P(1)},
    {"SaveSplitOnSaveCB", &E::SaveSplitOnSave, P(0) | P(1), C::Check},
    {"DefaultSyntaxCombo", &E::DefaultSyntax, P(0) | P(1), C::ComboText, false, P(1)},
    {"SelTextPopupCB", &E::ShowSelectionPopup, P(1), C::Check, false, P(1)},
    {"EndOfLineCB", &E::ShowEndOfLine, P(1), C::Check, false, P(1)},
    {"BackgroundBmpPath", &E::BackgroundBmpPath, P(1), C::Text, false, P(1)},
    {"UpdateModeCombo", &E::UpdateMode, P(1), C::ItemIndex, false, P(1)},
    {"VirtualSpacing", &E::UseVirtualSpacing, P(1) | P(3), C::Check, false, P(1)},
    {"RightMarginLinePosEdit", &E::RightMarginLine, P(1), C::DecimalNegated, true, P(1)},
    {"RightMarginPanel", &E::RightMarginLineColor, P(1), C::Color, false, P(1)},
    {"RightMarginWrap", &E::RightMarginWrap, P(1), C::Check, false, P(1)},
    {"LeftMarginEdit", &E::LeftMargin, P(1), C::Decimal, true, P(1)},
    {"RightLineStyleCombo", &E::RightLineStyleIndex, P(1), C::ItemIndex, false, P(1)},
    // Tabs page
    {"FullPathOnTabsBox", &G::ShowFullTabPath, P(2), C::Check, false, P(2)},
    {"CutTabNamesBox", &G::ShortenTabNames, P(2), C::Check, false, P(2)},
    {"TabAlignmentCombo", &G::TabAlignmentIndex, P(2), C::ItemIndex, false, P(2)},
    {"TabThemeCombo", &G::TabThemeIndex, P(2), C::ItemIndex, false, P(2)},
    {"TabShapeCombo", &G::TabShapeIndex, P(2), C::ItemIndex, false, P(2)},
    // Visual Styling page
    {"OverwriteSyntaxSettings", &E::OverwriteSyntaxSettings, P(3), C::Check, false, P(3)},
    {"MemoColorPanel", &E::MemoColor, P(3), C::Color, false, P(3)},
    {"GutterColorPanel", &E::GutterColor, P(3), C::Color, false, P(3)},
    {"GutterTextColorPanel", &E::GutterTextColor, P(3), C::Color, false, P(3)},
    {"MainFontColorPanel", &E::MainFontColor, P(3), C::Color, false, P(3)},
    {"SplitFontColorPanel", &E::SplitFontColor, P(3), C::Color, false, P(3)},
    {"AltFontColorPanel", &E::AltFontColor, P(3), C::Color, false, P(3)},
    {"FontBox", &E::DefaultFont, P(3), C::FontName, false, P(3)},
    {"FontSizeBox", &E::DefaultFontSize, P(3), C::FontSize, false, P(3), "FontBox"},
    {"SplitFontBox", &E::DefaultSplitFontName, P(3), C::FontName, false, P(3)},
    {"SplitFontSizeBox", &E::DefaultSplitFontSize, P(3), C::FontSize, false, P(3), "SplitFontBox"},
    {"AltFontBox", &E::AltFont, P(3), C::FontName, false, P(3)},
    {"AltFontSizeBox", &E::AltFontSize, P(3), C::FontSize, false, P(3), "AltFontBox"},
    {"HighLightFGPanel", &E::HighlightColorFG, P(3), C::Color, false, P(3)},
    {"HighLightBGPanel", &E::HighlightColorBG, P(3), C::Color, false, P(3)},
    // The Editor page's Default sets the selected line's colour too.
    {"MarkerColorPanel", &E::LineColor, P(3), C::Color, false, P(1) | P(3)},
    // Performance page
    {"ProcParserTimeoutEdit", &G::ProcParserTimeout, P(6), C::Decimal, false, P(6)},
    {"ParsePASOnLoadCB", &E::ParsePASOnLoad, P(6), C::Check, false, P(6)},
    {"UseMaxHighlightingOnFileSizeCB", &E::HighLightLevelMaxUsage, P(6), C::Check, false, P(6)},
    {"MaxHighlightingOnFileSizeEdit", &E::HighlightLevelMax, P(6), C::Decimal, false, P(6)},
    {"SaveIconPositionsCB", &G::ReorderIconbars, P(6), C::Check, false, P(6)},
    {"MaxUndoSpaceEdit", &E::MaxUndoSpace, P(6), C::Decimal, false, P(6)},
};

// The groups that EnableColorSettings switches together. The names must match those given in
// BuildPages, as a name that is not found is passed over silently.
const char* const kColorGroups[] = {"HighLightGroup", "OtherColoringsGroup", "DefaultFontGroup", "SplitFontGroup",
                                    "AltFontGroup"};

// The conversions whose control is a QLineEdit holding a number. StorePages relies on this for its
// cast.
bool IsNumeric(C c) { return c == C::Decimal || c == C::DecimalNegated; }

// Finds a binding by its control's name. A misspelt name throws instead of yielding a wrong row,
// and the reference stays valid because the table is static.
const TPrefBinding& BindingOf(const char* control)
{
    for (const TPrefBinding& binding : kBindings)
        if (qstrcmp(binding.Control, control) == 0)
            return binding;
    throw std::logic_error(std::string("no binding for ") + control);
}

// What is wrong with a number field, by the field's name: empty, not a
// whole number, or beyond the field's limits.
QString NumberErrorText(const QString& field, const QString& text, int minimum = 0,
                        int maximum = std::numeric_limits<int>::max())
{
    // Called once a field is known to be bad, so there is no answer for a good number.
    if (text.isEmpty())
        return QStringLiteral("\"%1\" is empty: please enter a whole number.").arg(field);
    bool ok = false;
    // A spin box limited to 1 to 10 gives "the smallest is 1" for 0 and "the largest is 10" for
    // 11.
    const int number = text.toInt(&ok, 10);
    if (ok && number < minimum)
        return QStringLiteral("'%1' is not a valid integer value for \"%2\" (the smallest is %3).")
            .arg(text, field)
            .arg(minimum);
    // Also taken when the text does not fit an int: the line edits accept digits only, so a failed
    // conversion of 2147483648 means too large.
    return QStringLiteral("'%1' is not a valid integer value for \"%2\" (the largest is %3).")
        .arg(text, field)
        .arg(maximum);
}

// A field's name for its messages: its label without the colon, or the
// title given where the label alone does not name it.
QString FieldName(const QString& label, const QString& title)
{
    // "Tab stops:" becomes "Tab stops". The result is kept as the control's accessible name, which
    // StorePages later puts into its messages.
    QString name = title.isEmpty() ? label.trimmed() : title;
    if (name.endsWith(u':'))
        name.chop(1);
    return name;
}

// A tab's page: its controls in a scroll area that scrolls only where the
// dialog is held lower or narrower than the page wants (a small screen, a
// large scale), so the buttons under the pages stay in view.
class TPageScroller : public QScrollArea
{
public:
    // The page is not known yet: BuildPages adds the empty scroller as a tab and hands over the
    // page at the end, through SetPage.
    TPageScroller()
    {
        setFrameShape(QFrame::NoFrame);
        // Lets the page grow with the viewport; without it the page would stay at its own size in
        // a larger dialog.
        setWidgetResizable(true);
        // The tab's own pane shows through, as on a page without scrolling.
        viewport()->setAutoFillBackground(false);
    }
    // Gives the finished page to the scroll area, which becomes its parent and owner.
    void SetPage(QWidget* page)
    {
        setWidget(page);
        // Must come after setWidget, which switches the page's background filling on.
        page->setAutoFillBackground(false);
        // BuildPages hid the page explicitly, and setWidget does not show a hidden widget.
        page->show();
    }
    // The whole page, not the scroll area's few lines: where there is room
    // the dialog is as large as before and nothing scrolls.
    QSize sizeHint() const override
    {
        // The frame counts on both sides. With no frame it adds nothing, but the sum stays right
        // if the frame shape changes.
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }
};

// The page's own builder: labelled rows in a form layout.
class TPageBuilder
{
public:
    // The layout belongs to the page or group it is built on. The builder itself owns nothing and
    // can go at the end of its block.
    TPageBuilder(QWidget* page) : m_layout(new QFormLayout(page)) {}
    explicit TPageBuilder(QGroupBox* group) : m_layout(new QFormLayout(group)) {}

    // Names the widget and puts it in a new row. addRow gives it the page as parent, which is what
    // lets Control find it afterwards. An empty label lets the widget span the whole row. The
    // widget comes back with its own type for further calls.
    template <class W>
    W* Add(const char* name, const QString& label, W* widget)
    {
        widget->setObjectName(QLatin1String(name));
        if (label.isEmpty())
            m_layout->addRow(widget);
        else
            m_layout->addRow(new QLabel(label), widget);
        return widget;
    }
    QCheckBox* Check(const char* name, const QString& caption) { return Add(name, {}, new QCheckBox(caption)); }
    QComboBox* Combo(const char* name, const QString& label, const QStringList& items)
    {
        auto* combo = new QComboBox;
        combo->addItems(items);
        return Add(name, label, combo);
    }
    // title names the field where its label alone does not.
    TUpDownBox* UpDown(const char* name, const QString& label, int min, int max, const QString& title = {})
    {
        // The limits are not the range that can be typed: the box steps within them, and
        // StorePages refuses a typed number outside them.
        auto* box = new TUpDownBox(min, max);
        box->setAccessibleName(FieldName(label, title));
        return Add(name, label, box);
    }
    // title names the field where its label alone does not (a unit).
    QLineEdit* Digits(const char* name, const QString& label, const QString& title = {})
    {
        auto* edit = new QLineEdit;
        // Digits or nothing: neither a sign nor a space can be typed. The length is not limited,
        // so a number too large for an int is left for StorePages to refuse. The edit owns its
        // validator.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        edit->setAccessibleName(FieldName(label, title));
        return Add(name, label, edit);
    }
    // Returns the empty group so that the caller can lay it out with a builder of its own.
    QGroupBox* Group(const char* name, const QString& caption)
    {
        auto* group = new QGroupBox(caption);
        group->setObjectName(QLatin1String(name));
        m_layout->addRow(group);
        return group;
    }
    QFormLayout* Layout() const { return m_layout; }

private:
    QFormLayout* m_layout;
};

// The family a font setting is drawn in: the editor's own stand-in for its
// text fonts, the font matcher's choice for the alternative font.
QString FontInUse(const TPrefBinding& binding, const QString& family)
{
    // An empty name and an installed family pass through unchanged; a substitute is sought only
    // for a family this machine lacks.
    if (family.isEmpty() || QFontDatabase::hasFamily(family))
        return family;
    if (QLatin1String(binding.Control) == QLatin1String("AltFontBox"))
        return QFontInfo(QFont(family)).family();
    return EditorFontFamily(family);
}

// Editable, because ShowValue may have to show a family that is not in the list.
QComboBox* FontSelector()
{
    auto* box = new QComboBox;
    box->setEditable(true);
    box->addItems(QFontDatabase::families());
    return box;
}

// Writes a value into the field a binding points to, in whichever holder has it. The type of the
// member pointer selects the branch, and value must hold that same type, or std::get throws. A
// field of a type without a branch is left untouched.
void SetFieldValue(const TPrefField& field, TGeneralPersistent& g, TBrnMemoPrefs& e, const TPrefValue& value)
{
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, bool G::*>)
                g.*member = std::get<bool>(value);
            else if constexpr (std::is_same_v<M, int G::*>)
                g.*member = std::get<int>(value);
            else if constexpr (std::is_same_v<M, bool E::*>)
                e.*member = std::get<bool>(value);
            else if constexpr (std::is_same_v<M, int E::*>)
                e.*member = std::get<int>(value);
            else if constexpr (std::is_same_v<M, QString E::*>)
                e.*member = std::get<QString>(value);
        },
        field);
}

// The counterpart of SetFieldValue: reads the bound field from its holder. A binding without a
// field gives a default value.
TPrefValue FieldValue(const TPrefField& field, const TGeneralPersistent& g, const TBrnMemoPrefs& e)
{
    return std::visit(
        [&](auto member) -> TPrefValue {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<M, bool G::*> || std::is_same_v<M, int G::*>)
                return g.*member;
            else
                return e.*member;
        },
        field);
}

} // namespace

// A view of the static table, not a copy, so it stays valid while the program runs.
std::span<const TPrefBinding> PreferenceBindings() { return kBindings; }

// ---------------------------------------------------------------------------

TColorPanel::TColorPanel(QWidget* parent) : TColorPicker(parent)
{
    setMinimumWidth(60);
}

// ---------------------------------------------------------------------------

TUpDownBox::TUpDownBox(int minimum, int maximum, QWidget* parent)
    : QSpinBox(parent), m_minimum(minimum), m_maximum(maximum)
{
    // Any whole number can be typed (none below 0: the boxes count), and
    // stays as typed: storing the page checks it against the limits.
    setRange(0, std::numeric_limits<int>::max());
    // The range starts at 0, so a box with a minimum of 1 would otherwise open on 0, below its own
    // limit.
    setValue(minimum);
}

// Replaces the base class's stepping, which would know only the wide typing range.
void TUpDownBox::stepBy(int steps)
{
    // A typed number beyond the limits comes back within them at the first step.
    const qint64 next = qint64(value()) + steps;
    // With limits 1 to 10 and 50 typed, one step down makes 49, which is cut to 10. The sum is
    // made in 64 bits because a step up from the largest int would overflow.
    setValue(int(std::clamp<qint64>(next, m_minimum, m_maximum)));
    // The number is selected after a step, so that typing replaces it.
    selectAll();
}

// Offers the arrows by the box's limits and not by the typing range. With limits 1 to 10, a typed
// 50 can only step down and a typed 0 can only step up.
QAbstractSpinBox::StepEnabled TUpDownBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (isReadOnly())
        return enabled;
    if (value() < m_maximum)
        enabled |= StepUpEnabled;
    if (value() > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

// ---------------------------------------------------------------------------

TPreferenceForm::TPreferenceForm(TRegistryHandler& handler, TGeneralPersistent& general,
                                 TInternetPersistent& internet, TBrnMemoPrefs& memo, IBrnExtensionPort* port,
                                 QWidget* parent)
    : QDialog(parent), m_handler(handler), m_general(general), m_internet(internet), m_memo(memo), m_port(port)
{
    setObjectName(QStringLiteral("PreferenceForm"));
    setWindowTitle(QStringLiteral("Preferences"));
    // Asks for a dialog of fixed size with a close button; setVisible works out the size before
    // each showing.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // First, since the steps below look the controls up by name. The default colours can be set
    // before the settings are loaded, as FirstRunValue reads the defaults of the settings rows and
    // not the current values.
    BuildPages();
    // Each colour picker's "Default" entry gives the colour a first run gives.
    for (const TPrefBinding& binding : kBindings)
        if (binding.Conversion == C::Color)
            if (auto* picker = qobject_cast<TColorPanel*>(Control(binding.Control)))
                picker->SetDefaultChoice(QStringLiteral("Default"), TColor(std::get<int>(FirstRunValue(binding))));
    // Every showing starts from the registry.
    m_handler.LoadGeneralPreferences(m_general, m_internet);
    // Both holders must be loaded before FormShow, which copies their fields into the controls.
    m_memo.LoadFromRegistry();
    FormShow();
}

// Searches the whole tree below the dialog and returns null if nothing has the name. Most callers
// use the result unchecked, so a control that is bound or named in code must be built even if it
// is never seen.
QWidget* TPreferenceForm::Control(const char* name) const { return findChild<QWidget*>(QLatin1String(name)); }

namespace {

// std::visit makes this compile for each pairing of member types. Pointers to members of different
// types cannot be compared, so such a pair counts as different.
template <class A, class B>
bool SameMember(A a, B b)
{
    if constexpr (std::is_same_v<A, B>)
        return a == b;
    else
        return false;
}

// The default of the settings row whose field is member, if a row has it.
template <class Rows>
std::optional<TSettingValue> RowDefault(const Rows& rows, const TPrefField& member)
{
    // Rows are matched by the field they point to, not by a name or key. The first row with that
    // field gives the default.
    for (const auto& row : rows)
        if (std::visit([](auto rowMember, auto boundMember) { return SameMember(rowMember, boundMember); }, row.Member,
                       member))
            return row.Default;
    return std::nullopt;
}

} // namespace

// Looks up what a setting is when nothing is stored: first among the editor rows, then among the
// general ones. The holders' current values play no part, so Default gives the same result after
// any number of changes.
TPrefValue TPreferenceForm::FirstRunValue(const TPrefBinding& binding) const
{
    std::optional<TSettingValue> value = RowDefault(m_memo.Rows(), binding.Field);
    if (!value)
        value = RowDefault(m_handler.GeneralRows(), binding.Field);
    if (!value)
        return {};
    // The settings rows and the bindings use different variant types, so the value held is moved
    // over by its own type.
    return std::visit([](const auto& v) { return TPrefValue(v); }, *value);
}

// Builds the tabs, the pages and the button row. The order of the page calls fixes the tab indexes
// that the P() bits in kBindings stand for: General is 0, Editor 1, Tabs 2, Visual Styling 3,
// eMail 4, Associated Files 5 and Performance 6. A page put in between shifts those after it.
void TPreferenceForm::BuildPages()
{
    auto* main = new QVBoxLayout(this);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PrefTabs"));
    // Every page's tab in sight: the dialog is as wide as its seven tabs.
    m_tabs->setUsesScrollButtons(false);
    main->addWidget(m_tabs);
    std::vector<std::pair<TPageScroller*, QWidget*>> scrolled;
    // Makes a page and its tab at once, but leaves the two apart until the loop at the end joins
    // them.
    auto page = [this, &scrolled](const char* name, const QString& caption) {
        // The dialog holds the page while its controls are made, so that they
        // can be found by name; its scroll area takes it, laid out, at the end.
        auto* widget = new QWidget(this);
        // Until its scroller takes it, the page is a direct child of the dialog and would lie over
        // the tabs if it were shown.
        widget->hide();
        widget->setObjectName(QLatin1String(name));
        auto* scroller = new TPageScroller;
        m_tabs->addTab(scroller, caption);
        scrolled.emplace_back(scroller, widget);
        return widget;
    };

    // General
    {
        TPageBuilder b(page("GeneralTab", QStringLiteral("  General ")));
        // Hidden, yet still needed: its row in kBindings has ShowValue and StoreBinding read and
        // write the control without a null check. The other hidden boxes stay for the same reason.
        b.Check("ToolTipCheckBox", QStringLiteral("Show Tool tips"))->setVisible(false);
        Control("ToolTipCheckBox")->setEnabled(false);
        // This combo and the others bound by ItemIndex store the position of the choice. Putting
        // an entry in the middle or reordering the list would change what settings already stored
        // mean.
        b.Combo("ThemeCombo", QStringLiteral("Theme:"),
                {QStringLiteral("Standard"), QStringLiteral("Flat"), QStringLiteral("Windows XP"),
                 QStringLiteral("Office 11"), QStringLiteral("Windows Theme")});
        b.Check("ClosingPosBox", QStringLiteral("Remember closing position of application"));
        auto* tray = b.Check("TrayIconCheckbox", QStringLiteral("Show Tray Icon"));
        // clicked is sent for the user's own clicks and not for setChecked, so filling the
        // controls does not run this. FormShow and DefaultBtnClick bring the dependent boxes in
        // line themselves.
        connect(tray, &QCheckBox::clicked, this, &TPreferenceForm::TrayIconClick);
        b.Check("CloseToTrayCB", QStringLiteral("Close Application to Tray"));
        b.Check("HideTaskbarIcon", QStringLiteral("Hide Taskbar icon"));
        b.Check("OutsideCatchBox", QStringLiteral("Catch outside clipboard cut && copy"))->setEnabled(false);
        b.Check("OwnCatchBox", QStringLiteral("Catch own clipboard cut && copy"))->setEnabled(false);
        b.UpDown("RecentFileUpDown", QStringLiteral("No. Recent Files:"), 1, 10);
        b.UpDown("RecentProjectUpDown", QStringLiteral("No. Recent Projects:"), 1, 10);
        b.UpDown("LeftIndentUD", QStringLiteral("Left Path Indent:"), 0, 10);
        b.UpDown("RightIndentUD", QStringLiteral("Right Path Indent:"), 0, 10);
        b.Check("AllowMultipleInstances", QStringLiteral("Allow Multiple Instances of Orvanta"));
        auto* splash = b.Check("ShowSplashscreenCB", QStringLiteral("Show Splash Screen"));
        splash->setVisible(false);
        splash->setEnabled(false);
        TPageBuilder shortcuts(b.Group("ShortcutGroup", QStringLiteral("Orvanta Shortcuts: ")));
        const std::pair<const char*, std::pair<const char*, int>> buttons[] = {
            {"Program Menu", {"ProgramMenuBtn", slProgramMenu}},
            {"Desktop", {"DesktopBtn", slDesktop}},
            {"Send to Menu", {"SendToBtn", slSendTo}},
            {"Quick Launch", {"QuickLaunchBtn", slQuickLaunch}},
        };
        for (const auto& [label, button] : buttons) {
            auto* create = shortcuts.Add(button.first, QString::fromLatin1(label), new QPushButton(QStringLiteral("Create")));
            // A copy for the lambda, which is called long after the loop has ended.
            const int location = button.second;
            connect(create, &QPushButton::clicked, this, [this, location] { ShortcutBtnClick(location); });
            // Send-to and quick-launch folders have no counterpart on this desktop.
            if (location == slSendTo || location == slQuickLaunch) {
                create->setVisible(false);
                // The label is a widget of its own and would stay behind without its button.
                shortcuts.Layout()->labelForField(create)->setVisible(false);
            }
        }
        auto* reset = b.Add("ResetAutoDlgResponseBtn", QStringLiteral("Reset Auto response for Dialogs"),
                            new QPushButton(QStringLiteral("Reset")));
        reset->setToolTip(QStringLiteral("This will clear all the 'Auto Response Answers' for all the Dialogs"));
        // Takes effect at the click; Cancel does not bring the answers back.
        connect(reset, &QPushButton::clicked, this, &TPreferenceForm::ResetAutoDlgResponseBtnClick);
    }
    // Editor
    {
        TPageBuilder b(page("EditorTab", QStringLiteral("  Editor ")));
        TPageBuilder white(b.Group("WhiteSpaceGroup", QStringLiteral(" WhiteSpace: ")));
        white.Check("SpacesBox", QStringLiteral("Spaces"));
        white.Check("TabsBox", QStringLiteral("Tab Spaces"));
        white.Check("ReturnsBox", QStringLiteral("Returns"));
        b.Check("LineNrBox", QStringLiteral("Show line numbers"));
        auto* autoSave = b.Check("AutoSaveBox", QStringLiteral("Auto Save"));
        autoSave->setEnabled(false);
        auto* interval = b.Digits("SaveIntervalEdit", QStringLiteral("Interval (seconds)"),
                                  QStringLiteral("Auto Save Interval (seconds)"));
        interval->setEnabled(false);
        // toggled is also sent for setChecked, so showing a stored Auto Save that is on enables
        // the interval. When it is off the box does not change and sends nothing, and the interval
        // keeps the disabled state set above.
        connect(autoSave, &QCheckBox::toggled, interval, &QWidget::setEnabled);
        // Leaving the field empty brings back the first-run interval. Its binding has no Refill,
        // so an empty field that got as far as StorePages would be refused.
        connect(interval, &QLineEdit::editingFinished, interval, [this, interval] {
            if (interval->text().isEmpty())
                ShowValue(BindingOf("SaveIntervalEdit"), FirstRunValue(BindingOf("SaveIntervalEdit")));
        });
        auto* paste = b.Check("SpecialPasteBox", QStringLiteral("Use Paste+"));
        paste->setVisible(false);
        paste->setEnabled(false);
        b.Check("InternalCopyCB", QStringLiteral("Internal Copy"));
        b.Check("SearchTrailBox", QStringLiteral("Leave Search Trail"));
        b.UpDown("TabSpaceUD", QStringLiteral("Tab stops:"), 1, 10);
        TPageBuilder margins(b.Group("MarginsGroup", QStringLiteral(" Margins: ")));
        // The field shows the margin without its sign: its binding negates the value both ways, so
        // a stored -80 reads "80" here.
        margins.Digits("RightMarginLinePosEdit", QStringLiteral("Right Margin Pos:"));
        margins.Add("RightMarginPanel", QStringLiteral("Right Margin Color:"), new TColorPanel);
        margins.Combo("RightLineStyleCombo", QStringLiteral("Right Margin Line:"),
                      {QStringLiteral("Dash"), QStringLiteral("Dash Dots"), QStringLiteral("Long Dash Dot Dot"),
                       QStringLiteral("Square Dots"), QStringLiteral("Solid")});
        margins.Check("RightMarginWrap", QStringLiteral("Wrap at Right Margin"));
        margins.Digits("LeftMarginEdit", QStringLiteral("Left Margin Pos:"));
        b.Check("EndOfLineCB", QStringLiteral("Show End of Line Marker"));
        b.Combo("LineBreakCombo", QStringLiteral("Default Line Break:"),
                {QStringLiteral("Windows (CRLF)"), QStringLiteral("Macintosh (CR)"), QStringLiteral("Unix (LF)"),
                 QStringLiteral("Other (LFCR)")});
        auto* split = b.Check("SaveSplitOnSaveCB", QStringLiteral("On Save, Save split document"));
        split->setVisible(false);
        split->setEnabled(false);
        auto* bmpRow = new QWidget;
        auto* bmpLayout = new QHBoxLayout(bmpRow);
        bmpLayout->setContentsMargins(0, 0, 0, 0);
        auto* bmp = new QLineEdit;
        // Named by hand, because the builder does not see the edit inside the row widget. The
        // binding looks for this name.
        bmp->setObjectName(QStringLiteral("BackgroundBmpPath"));
        auto* browse = new QPushButton(QStringLiteral("..."));
        browse->setToolTip(QStringLiteral("Browse for Image"));
        bmpLayout->addWidget(bmp);
        bmpLayout->addWidget(browse);
        b.Layout()->addRow(new QLabel(QStringLiteral("Background Image:")), bmpRow);
        connect(browse, &QPushButton::clicked, this, [bmp, this] {
            TFileDialogRequest request;
            request.Filter = QStringLiteral("Bitmaps (*.bmp)|*.bmp");
            request.FileMustExist = true;
            const TFileDialogAnswer answer = ShowFileDialog(request);
            // A cancelled dialog leaves the path as it was.
            if (answer.Accepted && !answer.Files.isEmpty())
                bmp->setText(answer.Files.first());
        });
        b.Check("VirtualSpacing", QStringLiteral("Use Virtual Spacing"));
        b.Combo("UpdateModeCombo", QStringLiteral("Default Update Mode:"),
                {QStringLiteral("Immediate"), QStringLiteral("On Need"), QStringLiteral("Background")});
        b.Check("SelTextPopupCB", QStringLiteral("Show Text Selection popup"));
        // Stored by its text and not by position, so these entries may be reordered, but a renamed
        // one no longer matches what is stored.
        b.Combo("DefaultSyntaxCombo", QStringLiteral("Default Syntax:"),
                {QStringLiteral("TXT"), QStringLiteral("C++"), QStringLiteral("C#"), QStringLiteral("PAS"),
                 QStringLiteral("JAVA"), QStringLiteral("VB"), QStringLiteral("ASM"), QStringLiteral("HTML"),
                 QStringLiteral("XML"), QStringLiteral("SQL"), QStringLiteral("JS"), QStringLiteral("VBS"),
                 QStringLiteral("PHP"), QStringLiteral("X"), QStringLiteral("PYTHON"), QStringLiteral("PERL")});
    }
    // Tabs
    {
        TPageBuilder b(page("TabsTab", QStringLiteral("Tabs")));
        b.Check("FullPathOnTabsBox", QStringLiteral("Show Full Path Names on Tabs"));
        b.Check("CutTabNamesBox", QStringLiteral("Shorten Tab captions to 15 Characters"));
        b.Combo("TabAlignmentCombo", QStringLiteral("Tab Alignment:"),
                {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Left"), QStringLiteral("Right")});
        b.Combo("TabThemeCombo", QStringLiteral("Theme:"),
                {QStringLiteral("Application Theme"), QStringLiteral("Office2003 Blue"),
                 QStringLiteral("Office2003 Classic"), QStringLiteral("Office2003 Olive"),
                 QStringLiteral("Office2003 Silver"), QStringLiteral("Office2007 Luna"),
                 QStringLiteral("Office2007 Obsidian"), QStringLiteral("Office2007 Silver"),
                 QStringLiteral("Whidbey"), QStringLiteral("WindowsXP")});
        b.Combo("TabShapeCombo", QStringLiteral("Shape:"),
                {QStringLiteral("Rectangle"), QStringLiteral("Right Ramp"), QStringLiteral("Left Ramp"),
                 QStringLiteral("Left/Right Ramp")});
    }
    // Visual Styling
    {
        TPageBuilder b(page("VisualStyling", QStringLiteral("  Visual Styling ")));
        auto* overwrite = b.Check("OverwriteSyntaxSettings", QStringLiteral("Use Global Color Settings:"));
        overwrite->setToolTip(
            QStringLiteral("When not using Global Colors, \r\neach Document Class can have its own style for the shown features."));
        // Runs for the user's clicks alone; FormShow and DefaultBtnClick call EnableColorSettings
        // on their own.
        connect(overwrite, &QCheckBox::clicked, this, [this](bool on) { EnableColorSettings(on); });
        TPageBuilder high(b.Group("HighLightGroup", QStringLiteral("HighLight: (Ctrl + H) ")));
        high.Add("HighLightFGPanel", QStringLiteral("Highlight (Foreground)"), new TColorPanel);
        high.Add("HighLightBGPanel", QStringLiteral("Highlight (Background)"), new TColorPanel);
        TPageBuilder other(b.Group("OtherColoringsGroup", QStringLiteral("Other Colorings: ")));
        other.Add("MarkerColorPanel", QStringLiteral("Selected Line Color"), new TColorPanel);
        // This picker has no row in kBindings, so its colour and its "Default" entry are set here
        // instead of by the constructor's loop.
        auto* spell = other.Add("SpellCheckColorPanel", QStringLiteral("Spell Check Color"), new TColorPanel);
        spell->SetColor(0x0000FF);
        spell->SetDefaultChoice(QStringLiteral("Default"), TColor(0x0000FF));
        other.Add("MemoColorPanel", QStringLiteral("Memo Color"), new TColorPanel);
        other.Add("GutterColorPanel", QStringLiteral("Gutter Color"), new TColorPanel);
        other.Add("GutterTextColorPanel", QStringLiteral("Gutter Text Color"), new TColorPanel);
        const std::tuple<const char*, QString, const char*, const char*, const char*> fonts[] = {
            {"DefaultFontGroup", QStringLiteral("Default Font: "), "FontBox", "FontSizeBox", "MainFontColorPanel"},
            {"SplitFontGroup", QStringLiteral("Default Split-Memo Font: "), "SplitFontBox", "SplitFontSizeBox",
             "SplitFontColorPanel"},
            {"AltFontGroup", QStringLiteral("Alternative Font: (Ctrl + D) "), "AltFontBox", "AltFontSizeBox",
             "AltFontColorPanel"},
        };
        for (const auto& [group, caption, font, size, color] : fonts) {
            TPageBuilder g(b.Group(group, caption));
            g.Add(font, QStringLiteral("Font:"), FontSelector());
            // The label "Size:" occurs three times, so the message name comes from the group:
            // "Alternative Font: (Ctrl + D)" is cut at the colon and gives "Alternative Font
            // Size".
            g.UpDown(size, QStringLiteral("Size:"), 1, 200, caption.trimmed().section(u':', 0, 0) + QStringLiteral(" Size"));
            g.Add(color, QStringLiteral("Color:"), new TColorPanel);
        }
    }
    // eMail: the mail settings live in the program and its keyring only.
    {
        TPageBuilder b(page("eMailTab", QStringLiteral("  Email ")));
        TPageBuilder smtp(b.Group("SmtpGroup", QStringLiteral(" SMTP Settings: ")));
        for (const auto& [name, label] : {std::pair{"SenderEdit", "Sender's address:"}, std::pair{"ServerEdit", "Server:"},
                                          std::pair{"LoginEdit", "Login name:"},
                                          std::pair{"PasswordEdit", "Login password:"}}) {
            auto* edit = smtp.Add(name, QString::fromLatin1(label), new QLineEdit);
            edit->setEnabled(false);
            if (QLatin1String(name) == QLatin1String("PasswordEdit"))
                edit->setEchoMode(QLineEdit::Password);
        }
    }
    // Placed between eMail and Performance, which gives Performance the index 6 that its bindings
    // use.
    BuildAssoPage(page("AssoTab", QStringLiteral("  Associated Files ")));
    // Performance
    {
        TPageBuilder b(page("PerformanceTab", QStringLiteral("  Performance  ")));
        b.Digits("ProcParserTimeoutEdit", QStringLiteral("Procedure Parser Timeout: (seconds)"),
                 QStringLiteral("Procedure Parser Timeout (seconds)"));
        b.Check("ParsePASOnLoadCB", QStringLiteral("Parse PAS files on load"));
        b.Check("UseMaxHighlightingOnFileSizeCB", QStringLiteral("Max Highlighting below file size:"));
        b.Digits("MaxHighlightingOnFileSizeEdit", QStringLiteral("KB"),
                 QStringLiteral("Max Highlighting below file size (KB)"));
        b.Check("SaveIconPositionsCB", QStringLiteral("Save Toolbar Icon Positions"))
            ->setToolTip(QStringLiteral("This will delay the startup of the application."));
        b.Digits("MaxUndoSpaceEdit", QStringLiteral("Max Undo Space (bytes)"));
        // Bound with its sense turned round: the box is ticked when NoXMLParsing is false.
        b.Check("XMLParsingCB", QStringLiteral("Parse XML files on load"))->setVisible(false);
    }

    // Last, when all controls have been made. The scrollers lie below the dialog too, so Control
    // still finds everything after the pages have moved.
    for (const auto& [scroller, widget] : scrolled)
        scroller->SetPage(widget);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    const std::pair<const char*, const char*> names[] = {
        {"DefaultBtn", "Default"}, {"OkBtn", "Ok"}, {"ApplyBtn", "Apply"}, {"CancelBtn", "Cancel"}};
    for (const auto& [name, caption] : names) {
        auto* button = new QPushButton(QString::fromLatin1(caption));
        button->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are automatic defaults, so without this Enter in a field could
        // press one of them.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    main->addLayout(buttons);
    connect(findChild<QPushButton*>(QStringLiteral("DefaultBtn")), &QPushButton::clicked, this,
            &TPreferenceForm::DefaultBtnClick);
    connect(findChild<QPushButton*>(QStringLiteral("OkBtn")), &QPushButton::clicked, this,
            &TPreferenceForm::OkBtnClick);
    // The lambda drops the result, which only OkBtnClick needs.
    connect(findChild<QPushButton*>(QStringLiteral("ApplyBtn")), &QPushButton::clicked, this,
            [this] { ApplyBtnClick(); });
    connect(findChild<QPushButton*>(QStringLiteral("CancelBtn")), &QPushButton::clicked, this,
            &TPreferenceForm::CancelBtnClick);
}

// Shows the holder's current value; DefaultBtnClick calls ShowValue directly to show one that is
// not in the holder.
void TPreferenceForm::ShowBinding(const TPrefBinding& binding)
{
    ShowValue(binding, FieldValue(binding.Field, m_general, m_memo));
}

// Puts a value into a control without touching the holders. The conversion decides the cast and
// the type taken from value, so a table row whose conversion does not fit its control or its field
// breaks here.
void TPreferenceForm::ShowValue(const TPrefBinding& binding, const TPrefValue& value)
{
    QWidget* control = Control(binding.Control);
    switch (binding.Conversion) {
    case C::Check:
        static_cast<QCheckBox*>(control)->setChecked(std::get<bool>(value));
        break;
    case C::CheckInverted:
        static_cast<QCheckBox*>(control)->setChecked(!std::get<bool>(value));
        break;
    case C::Position:
    case C::FontSize:
        // The box accepts any number from 0 up, so a stored 25 in a box limited to 10 is shown as
        // 25, and StorePages then reports it.
        static_cast<QSpinBox*>(control)->setValue(std::get<int>(value));
        break;
    case C::ItemIndex: {
        auto* combo = static_cast<QComboBox*>(control);
        const int index = std::get<int>(value);
        // An index outside the list shows no choice at all instead of a wrong one.
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        break;
    }
    case C::ComboText: {
        auto* combo = static_cast<QComboBox*>(control);
        const QString text = std::get<QString>(value);
        int found = -1;
        // Stops at the first entry that matches without regard to case. With no match found stays
        // -1 and the combo shows nothing.
        for (int i = 0; i < combo->count() && found < 0; ++i)
            if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0)
                found = i;
        combo->setCurrentIndex(found);
        break;
    }
    case C::Decimal:
        static_cast<QLineEdit*>(control)->setText(QString::number(std::get<int>(value)));
        break;
    case C::DecimalNegated:
        // A stored -80 shows as "80"; StoreBinding turns the sign back.
        static_cast<QLineEdit*>(control)->setText(QString::number(-std::get<int>(value)));
        break;
    case C::Text:
        static_cast<QLineEdit*>(control)->setText(std::get<QString>(value));
        break;
    case C::Color:
        static_cast<TColorPanel*>(control)->SetColor(std::get<int>(value));
        break;
    case C::FontName: {
        // A stored family this machine lacks shows as the one the text is
        // drawn in.
        auto* combo = static_cast<QComboBox*>(control);
        const QString shown = FontInUse(binding, std::get<QString>(value));
        const int found = combo->findText(shown, Qt::MatchExactly | Qt::MatchCaseSensitive);
        combo->setCurrentIndex(found);
        // Selecting index -1 clears the edit text, so a name missing from the list has to be
        // written after it.
        if (found < 0)
            combo->setEditText(shown);
        break;
    }
    }
}

// Brings all controls in line with the holders. The dependent states come after the loop, as they
// build on the boxes it has just set.
void TPreferenceForm::FormShow()
{
    for (const TPrefBinding& binding : kBindings)
        ShowBinding(binding);
    // Setting the box above sent no clicked signal, so the two boxes that depend on the tray icon
    // are adjusted by hand.
    TrayIconClick();
    EnableColorSettings(m_memo.OverwriteSyntaxSettings);
    ShowAssoPage();
}

// Moves one control's value into its holder; the registry is written later, by ApplyBtnClick.
// StorePages must have accepted the numbers first, because a text that is no number would become 0
// here without a message.
void TPreferenceForm::StoreBinding(const TPrefBinding& binding)
{
    QWidget* control = Control(binding.Control);
    TPrefValue value;
    switch (binding.Conversion) {
    case C::Check:
        value = static_cast<QCheckBox*>(control)->isChecked();
        break;
    case C::CheckInverted:
        // Turns the sense back, as ShowValue did: a ticked box stores false.
        value = !static_cast<QCheckBox*>(control)->isChecked();
        break;
    case C::Position:
        value = static_cast<QSpinBox*>(control)->value();
        break;
    case C::FontSize:
        // Stored also when the font box shows no name (a stored font this
        // machine lacks): the name then stays as it was, the size is the
        // user's choice all the same.
        value = static_cast<QSpinBox*>(control)->value();
        break;
    case C::ItemIndex:
        value = static_cast<QComboBox*>(control)->currentIndex();
        break;
    case C::ComboText:
        value = static_cast<QComboBox*>(control)->currentText();
        break;
    case C::Decimal:
    case C::DecimalNegated: {
        auto* edit = static_cast<QLineEdit*>(control);
        // The default is put into the field first and then read from it like typed text, so the
        // dialog shows what was stored.
        if (edit->text().isEmpty() && binding.Refill)
            ShowValue(binding, FirstRunValue(binding));
        const int number = edit->text().toInt(); // checked by StorePage before
        // Undoes what ShowValue did for the display: "80" is stored as -80.
        value = binding.Conversion == C::DecimalNegated ? -number : number;
        break;
    }
    case C::Text:
        value = static_cast<QLineEdit*>(control)->text();
        break;
    case C::Color:
        value = static_cast<TColorPanel*>(control)->Color();
        break;
    case C::FontName: {
        const QString text = static_cast<QComboBox*>(control)->currentText();
        // No name to store, so the holder keeps its font.
        if (text.isEmpty())
            return;
        // The stand-in of a missing family, left as shown, keeps the stored
        // name: settings shared with another machine keep their font there.
        const QString stored = std::get<QString>(FieldValue(binding.Field, m_general, m_memo));
        // If A is stored but missing and B is drawn in its place, the box shows B; leaving it
        // there keeps A, while choosing C stores C. With A installed the test fails, and A is
        // simply stored again.
        if (text == FontInUse(binding, stored) && !QFontDatabase::hasFamily(stored))
            return;
        value = text;
        break;
    }
    }
    // value must hold the type of the bound field by now, which follows from the conversion chosen
    // in the table.
    SetFieldValue(binding.Field, m_general, m_memo, value);
}

// Works in two passes: the first only checks and stops at the first bad field, the second stores.
// A false result means that no holder was changed and the user has seen the reason.
bool TPreferenceForm::StorePages()
{
    // Every number of every page first: a half-stored dialog would be
    // written by its closing even after Cancel. The page of a bad number
    // comes up, with the field to mend.
    for (const TPrefBinding& binding : kBindings) {
        QWidget* field = Control(binding.Control);
        QString error;
        if (IsNumeric(binding.Conversion)) {
            const QString text = static_cast<QLineEdit*>(field)->text();
            // An empty field that may be refilled passes, because StoreBinding puts the first-run
            // value in.
            if (text.isEmpty() && binding.Refill)
                continue;
            bool ok = false;
            // Fails for an empty text and for one beyond the int range, such as 2147483648.
            text.toInt(&ok, 10);
            if (!ok)
                error = NumberErrorText(field->accessibleName(), text);
        } else if (auto* box = qobject_cast<TUpDownBox*>(field)) {
            // A number typed beyond the box's limits.
            if (box->value() < box->Minimum() || box->value() > box->Maximum())
                error = NumberErrorText(field->accessibleName(), box->cleanText(), box->Minimum(), box->Maximum());
        }
        if (error.isEmpty())
            continue;
        // The field is nested in its page's scroller, so its tab is found by ancestry and not by a
        // page number from the table.
        for (int page = 0; page < m_tabs->count(); ++page)
            if (m_tabs->widget(page)->isAncestorOf(field))
                m_tabs->setCurrentIndex(page);
        // After the tab change, so that the field is on the page in view when the message closes.
        field->setFocus();
        ShowMessageDlg(error, mtError, mbOK);
        return false;
    }
    // The changes of every page, whichever is on screen: a user who changed
    // one page and pressed OK on another expects both kept.
    for (const TPrefBinding& binding : kBindings)
        StoreBinding(binding);
    // The associations reach outside the program: they are written when the
    // page is on screen (as it always was) or a box of it was changed.
    if (m_tabs->currentIndex() == ppAssociatedFiles || AssoPageChanged())
        StoreAssoPage();
    // Reached also when some associations failed: StoreAssoPage has reported those itself, and
    // they do not keep the other settings from being saved.
    return true;
}

// Has the program take over the new settings. The registry must be written before this call, since
// no values are passed along.
bool TPreferenceForm::CallProgram()
{
    try {
        if (!m_port)
            throw EOleSysError(E_POINTER, QStringLiteral("The program cannot be reached to apply the preferences."));
        // Both reloads come before both applies, so that the program applies new values. The first
        // call that fails skips the rest and ends in the message below.
        OleCheck(m_port->ReloadGeneralPreferences());
        OleCheck(m_port->ReloadMemoPreferences());
        OleCheck(m_port->ApplyGeneralPreferences());
        OleCheck(m_port->ApplyMemoPreferences());
        return true;
    } catch (const std::exception& error) {
        ShowMessageDlg(QString::fromUtf8(error.what()), mtError, mbOK);
        return false;
    }
}

// Check and store, then save, then tell the program. If a number is bad, nothing is saved. If only
// the last step fails, the result is false although the registry already holds the new settings.
bool TPreferenceForm::ApplyBtnClick()
{
    if (!StorePages())
        return false;
    m_memo.SaveToRegistry();
    m_handler.SaveGeneralPreferences(m_general, m_internet);
    return CallProgram();
}

void TPreferenceForm::OkBtnClick()
{
    // A bad number or a program that could not take the change keeps the
    // dialog open, with its message shown.
    if (!ApplyBtnClick())
        return;
    // Only OK gets here, and only after the settings were saved and the program took them; Apply
    // leaves this step out.
    m_handler.TrimRecentList(false);
    m_handler.TrimRecentList(true);
    accept();
}

// What was typed since the last Apply is dropped, as the controls were never moved into the
// holders. What an earlier Apply stored remains.
void TPreferenceForm::CancelBtnClick() { reject(); }

// OK and Cancel both end here, through accept() and reject().
void TPreferenceForm::done(int result)
{
    // The holder goes back to the registry once more: the values read at
    // creation with what every Apply stored since.
    if (!m_closed) {
        // Set before saving, so that a further call of done does not write the registry again.
        m_closed = true;
        m_memo.SaveToRegistry();
    }
    QDialog::done(result);
}

// Works out the size for a given free area of the screen: the wanted size, cut to what is left
// inside the window frame. A wanted 600 by 900 with 690 of height left becomes 690 high and as
// much wider as a scroll bar needs.
QSize TPreferenceForm::FittedSize(const QRect& room) const
{
    const QMargins frame = ExpectedFrameMargins(*this);
    const QSize limit = room.size().shrunkBy(frame);
    QSize size = sizeHint();
    // Pages that scroll take a scroll bar beside their controls.
    if (size.height() > limit.height())
        size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The minimum is applied last and so wins, even where it is larger than the screen allows.
    return size.boundedTo(limit).expandedTo(minimumSizeHint());
}

void TPreferenceForm::setVisible(bool visible)
{
    // Only when going from hidden to shown, and before the base class shows the window, so that it
    // appears in its final size. Without a known screen area the size is left to Qt.
    if (visible && !isVisible()) {
        if (const QRect room = ScreenRoomOf(*this); !room.isEmpty())
            resize(FittedSize(room));
    }
    QDialog::setVisible(visible);
}

// Sets the controls of the page on screen to their first-run values. The holders keep theirs until
// Apply or OK, so Cancel still undoes it.
void TPreferenceForm::DefaultBtnClick()
{
    const int page = m_tabs->currentIndex();
    // currentIndex is -1 when there is no tab, and shifting by a negative count in P() is
    // undefined.
    if (page < 0)
        return;
    for (const TPrefBinding& binding : kBindings)
        if (binding.DefaultPages & P(page))
            ShowValue(binding, FirstRunValue(binding));
    // Not TrayIconClick, which would overwrite the defaults just shown in the two boxes with the
    // holder's values.
    EnableTrayBoxes();
    // Read from the box, because Default did not change the holder.
    EnableColorSettings(static_cast<QCheckBox*>(Control("OverwriteSyntaxSettings"))->isChecked());
}

// Sets the two boxes that depend on the tray icon from the holder when it is on and unticks them
// when it is off. Unticking and ticking it again thus restores what was last loaded or applied,
// not a tick made since.
void TPreferenceForm::TrayIconClick()
{
    // Checked again: the two boxes as they were stored.
    const bool on = static_cast<QCheckBox*>(Control("TrayIconCheckbox"))->isChecked();
    static_cast<QCheckBox*>(Control("CloseToTrayCB"))->setChecked(on && m_general.CloseToTray);
    static_cast<QCheckBox*>(Control("HideTaskbarIcon"))->setChecked(on && m_general.HideTaskbarIcon_CloseToTray);
    EnableTrayBoxes();
}

// Without the tray icon the two boxes are cleared as well as greyed, so that they are stored as
// off. With it they are enabled and keep their ticks.
void TPreferenceForm::EnableTrayBoxes()
{
    const bool on = static_cast<QCheckBox*>(Control("TrayIconCheckbox"))->isChecked();
    for (const char* name : {"CloseToTrayCB", "HideTaskbarIcon"}) {
        auto* box = static_cast<QCheckBox*>(Control(name));
        if (!on)
            box->setChecked(false);
        box->setEnabled(on);
    }
}

// Switches the colour and font groups on or off. Disabling a group disables the controls in it,
// but the captions need their colour set one by one.
void TPreferenceForm::EnableColorSettings(bool enabled)
{
    for (const char* group : kColorGroups) {
        QWidget* widget = Control(group);
        if (!widget)
            continue;
        widget->setEnabled(enabled);
        // The captions go grey ($808080) with their controls; the gutter
        // text colour's caption keeps its colour.
        for (QLabel* label : widget->findChildren<QLabel*>()) {
            // Recognised by its text, so the label given in BuildPages must stay the same as this
            // one.
            if (label->text() == QLatin1String("Gutter Text Color"))
                continue;
            // Changes a copy of the label's palette and sets it back, so the other colours in it
            // are kept.
            QPalette palette = label->palette();
            const QColor text = ColorToQColor(enabled ? clWindowText : TColor(0x808080), palette);
            palette.setColor(QPalette::Active, QPalette::WindowText, text);
            palette.setColor(QPalette::Inactive, QPalette::WindowText, text);
            // The Disabled group is needed as well: a label in a disabled group is drawn from it,
            // not from the two above.
            palette.setColor(QPalette::Disabled, QPalette::WindowText, text);
            label->setPalette(palette);
        }
    }
}

// Takes effect at once and does not wait for Apply or OK.
void TPreferenceForm::ResetAutoDlgResponseBtnClick() { m_handler.ResetDialogAnswers(); }

// Writes the program's desktop entry at the chosen place. A false result with an empty reason is
// possible, as when there is no usable desktop folder, so the caller must not count on a text.
bool TPreferenceForm::CreateShortcut(const QString& target, int location, const QString& description, QString* reason)
{
    const QString userEntry = OvUserDesktopEntryFile();
    // Read and write for the owner, read for everyone else: mode 644.
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther;
    switch (location) {
    case slProgramMenu:
        // The same entry the associations list their types in: its MimeType= stays.
        return WriteProgramEntry(userEntry, description, target, nullptr, readable, reason);
    case slDesktop: {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // A desktop path equal to the home folder counts as no desktop, so that no entry is
        // dropped among the user's own files.
        if (desktop.isEmpty() || !QFileInfo(desktop).isDir() || QDir(desktop) == QDir::home())
            return false;
        // The desktop entry is a separate file, so the types are handed over explicitly. The menu
        // entry above passes null.
        const QStringList types = ProgramEntryMimeTypes();
        // The execute bits make this mode 755; desktops commonly ask for them before they start an
        // entry lying on the desktop.
        return WriteProgramEntry(desktop + u'/' + kDesktopFileId, description, target, &types,
                                 readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther,
                                 reason);
    }
    default:
        return false;
    }
}

// Creates the shortcut at the click, apart from Apply and OK. Locations other than the program
// menu and the desktop do nothing.
void TPreferenceForm::ShortcutBtnClick(int location)
{
    const QString description = QStringLiteral("Orvanta ") + QStringLiteral("(BUILD %1)").arg(GetExeVersionString());
    const QString target = QCoreApplication::applicationFilePath();
    if (location == slProgramMenu || location == slDesktop) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // No desktop folder: no shortcut, as without the folder's setting.
        if (location == slDesktop && (desktop.isEmpty() || !QFileInfo(desktop).isDir() || QDir(desktop) == QDir::home()))
            return;
        // The reason is added on a line of its own when there is one; otherwise the plain sentence
        // stands alone.
        if (QString reason; !CreateShortcut(target, location, description, &reason))
            ShowMessageDlg(QStringLiteral("The shortcut could not be written.") +
                               (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason),
                           mtError, mbOK);
    }
}
