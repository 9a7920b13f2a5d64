/*
 * A popup panel that shows and changes the font, character set, static formatting and line height
 * of an editor. TakeEditor() and FormShow() copy the editor's state into the controls, and
 * PlaceOver() puts the panel at the memo's right edge. User changes of font, character set and
 * formatting go out as events through OnMainEvent and OnViewEvent, while the line height is
 * written straight to the active editor and to the shared EditorPrefs(). Values set by the panel
 * itself must not come back as user changes, so setters either block signals or use calls that do
 * not raise the connected ones.
 */
#include "tools/dialogs/FontSelectorU.h"

#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "editor/BrnCustomMemo.h"
#include "editor/EditorPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The font that ReloadFontBtnClick() restores when InfoFile is set; otherwise it takes the default
// font from the preferences.
const QString kTerminal = QStringLiteral("Terminal");
constexpr int kTerminalSize = 9;
// The largest point size a font takes.
constexpr int kMaxFontSize = 1638;

// Handlers run from widget signals: nothing they call may throw past them.
template <class TAction>
void Guarded(const char* method, TAction&& action)
{
    // An exception ends the action where it was thrown, is logged and goes no further. What the
    // action had already done stays done, so the order of steps inside a handler matters.
    try {
        action();
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogException(error, QStringLiteral("TFontSelectorForm"), QString::fromLatin1(method));
        else
            qWarning("TFontSelectorForm.%s: %s", method, error.what());
    }
}

// A size typed or chosen in the size box: a whole number of points, or 0.
int ParseFontSize(const QString& text)
{
    // toInt() refuses anything that is not a whole number, and the range check refuses the rest: "
    // 12 " gives 12, while "12.5", "0", "1639" and an empty text give 0. Callers take 0 as "no
    // size".
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    return ok && size >= 1 && size <= kMaxFontSize ? size : 0;
}

} // namespace

void SubstituteTerminalFont()
{
    static bool done = false;
    if (done)
        return;
    // Set before the family check, so the font list is asked for once a run whichever way the
    // check goes.
    done = true;
    if (QFontDatabase::families().contains(kTerminal))
        return;
    // The font keeps the name "Terminal" wherever it is stored or shown; Qt draws it with the
    // system's fixed-width family instead.
    QFont::insertSubstitution(kTerminal, QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
}

TFontSelectorForm::TFontSelectorForm(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    SubstituteTerminalFont();
    setObjectName(QStringLiteral("FontSelectorForm"));
    resize(252, 87);

    GroupBox = new QGroupBox(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(GroupBox);

    FontNameCB = new QFontComboBox(GroupBox);
    FontNameCB->setObjectName(QStringLiteral("FontNameCB"));
    FontNameCB->setInsertPolicy(QComboBox::NoInsert);

    FontSizeCB = new QComboBox(GroupBox);
    FontSizeCB->setObjectName(QStringLiteral("FontSizeCB"));
    FontSizeCB->setEditable(true);
    // A size typed and confirmed joins the list at the top, so that Enter
    // applies it like a chosen one; only whole sizes can be typed.
    FontSizeCB->setInsertPolicy(QComboBox::InsertAtTop);
    FontSizeCB->setValidator(new QIntValidator(1, kMaxFontSize, FontSizeCB));
    for (int size : QFontDatabase::standardSizes())
        FontSizeCB->addItem(QString::number(size));

    RefreshProcBoxBtn = new QToolButton(GroupBox);
    RefreshProcBoxBtn->setObjectName(QStringLiteral("RefreshProcBoxBtn"));
    RefreshProcBoxBtn->setAutoRaise(true);
    RefreshProcBoxBtn->setToolTip(QStringLiteral("Restore"));
    RefreshProcBoxBtn->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    ToggleStaticFormatBtn = new QToolButton(GroupBox);
    ToggleStaticFormatBtn->setObjectName(QStringLiteral("ToggleStaticFormatBtn"));
    ToggleStaticFormatBtn->setAutoRaise(true);
    ToggleStaticFormatBtn->setCheckable(true);
    ToggleStaticFormatBtn->setToolTip(QStringLiteral("Toggle Static Formatting"));
    ToggleStaticFormatBtn->setText(QStringLiteral("B"));

    CharSetCombo = new QComboBox(GroupBox);
    CharSetCombo->setObjectName(QStringLiteral("CharSetCombo"));
    // Each entry carries its code as item data, and the code is what SelectCharset() and
    // SelectedCharset() work with, so the order of the entries does not matter to them.
    for (const TFontCharsetItem& item : FontSelectorCharsets)
        CharSetCombo->addItem(QString::fromLatin1(item.Text), item.Code);
    // Nothing is chosen until an editor's character set is shown.
    CharSetCombo->setCurrentIndex(-1);

    LineHeightLabel = new QLabel(QStringLiteral("Line Height:"), GroupBox);
    LineHeightUpDown = new QSpinBox(GroupBox);
    LineHeightUpDown->setObjectName(QStringLiteral("LineHeightUpDown"));
    // The spin box limits what it is given to this range: a height of 0 passed to ShowLineHeight()
    // would be shown as 1.
    LineHeightUpDown->setRange(1, 1000);
    LineHeightUpDown->setValue(5);
    LineHeightUpDown->setEnabled(false);
    // Only the arrows change the value; the number itself is not typed.
    if (auto* number = LineHeightUpDown->findChild<QLineEdit*>())
        number->setReadOnly(true);

    CustomLineheightChB = new QCheckBox(QStringLiteral("Override"), GroupBox);
    CustomLineheightChB->setObjectName(QStringLiteral("CustomLineheightChB"));
    CustomLineheightChB->setToolTip(QStringLiteral("Customize the Line Height"));

    auto* grid = new QGridLayout(GroupBox);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(3);
    grid->addWidget(FontNameCB, 0, 0, 1, 2);
    grid->addWidget(FontSizeCB, 0, 2);
    grid->addWidget(RefreshProcBoxBtn, 0, 3);
    grid->addWidget(CharSetCombo, 1, 0, 1, 2);
    grid->addWidget(ToggleStaticFormatBtn, 1, 3);
    grid->addWidget(LineHeightLabel, 2, 0);
    grid->addWidget(LineHeightUpDown, 2, 1);
    grid->addWidget(CustomLineheightChB, 2, 2, 1, 2);

    // Only what the user does: the panel's own changes of these controls go
    // through calls that raise none of these signals (or run blocked).
    connect(FontNameCB, qOverload<int>(&QComboBox::activated), this, [this](int) { FontNameCBSelect(); });
    connect(FontSizeCB, qOverload<int>(&QComboBox::activated), this, [this](int) { FontSizeCBSelect(); });
    connect(CharSetCombo, qOverload<int>(&QComboBox::activated), this, [this](int) { CharSetComboClick(); });
    connect(CustomLineheightChB, &QCheckBox::clicked, this, [this] { CustomLineheightChBClick(); });
    // Unlike activated and clicked, valueChanged is also raised when the program sets the value.
    // ShowLineHeight() therefore blocks the box's signals; without that, merely showing a height
    // would set it on the editor.
    connect(LineHeightUpDown, &QSpinBox::valueChanged, this, [this](int value) { LineHeightUpDownChangingEx(value); });
    connect(ToggleStaticFormatBtn, &QToolButton::clicked, this, [this] { ToggleStaticFormatBtnClick(); });
    connect(RefreshProcBoxBtn, &QToolButton::clicked, this, [this] { ReloadFontBtnClick(); });
}

TFontSelectorForm::~TFontSelectorForm() = default;

// Without a handler the answer is 0, the same as a handler that has no objection:
// ToggleStaticFormatBtnClick() then goes ahead.
int TFontSelectorForm::RaiseMain(TEventId id, const TMainArgs& args)
{
    return OnMainEvent ? OnMainEvent(id, args) : 0;
}

int TFontSelectorForm::RaiseView(TEventId id, const TViewArgs& args)
{
    return OnViewEvent ? OnViewEvent(id, args) : 0;
}

void TFontSelectorForm::RaiseFontEvents()
{
    // Name and size are read back from the boxes, so a caller must have set both before calling
    // this. Each of the two events carries the full pair, the size in I1 and the name in S1.
    const QString name = SelectedFontName();
    const int size = SelectedFontSize();
    // A name or size that is none would give the editor a broken font.
    if (name.trimmed().isEmpty() || size == 0)
        return;
    RaiseView(TEventId::evSetFontName, {.I1 = size, .S1 = name});
    RaiseView(TEventId::evSetFontSize, {.I1 = size, .S1 = name});
    // The editor worked its line height out again for the new font: the box
    // shows it (an override keeps showing its own value).
    if (!EditorPrefs().UseCustomLineHeight)
        if (TBrnCustomMemo* editor = ActiveEditor ? ActiveEditor() : nullptr)
            ShowLineHeight(editor->Memo().LineHeight());
}

void TFontSelectorForm::TakeEditor(const TBrnCustomMemo& editor)
{
    const QString suffix = QFileInfo(editor.FileName).suffix();
    InfoFile = !suffix.isEmpty() && IsInfoFileExt(QString(u'.' + suffix));
    const QFont& font = editor.Memo().Font();
    SetFontName(font.family());
    // A font whose size was set in pixels reports a point size of -1; QFontInfo then gives the
    // size in points of the font really used.
    SetFontSize(font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize());
}

void TFontSelectorForm::PlaceOver(const TBrnCustomMemo& editor)
{
    const QWidget& memo = editor.Memo();
    // The controls take what the application's font needs, which may be
    // more than the panel's designed size: placed by the real width, the
    // panel ends at the editor's right edge, and never off the screen.
    resize(size().expandedTo(sizeHint()));
    // Needs the final width, hence after the resize. With a memo 800 wide and a panel 252 wide,
    // the panel starts 548 pixels from the memo's left edge, level with its top.
    QPoint at = memo.mapToGlobal(QPoint(memo.width() - width(), 0));
    if (const QScreen* screen = memo.screen()) {
        const QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: on an area from 0 to 1919 a
        // panel 252 wide starts at 1668 at most. The inner max keeps the upper bound from falling
        // below the lower one when the panel is wider than the screen, which std::clamp does not
        // allow. Only x is limited.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
    }
    move(at);
}

void TFontSelectorForm::SelectCharset(int code)
{
    const int index = CharSetCombo->findData(code);
    // A code the list lacks leaves the choice as it was. setCurrentIndex() raises no activated
    // signal, so no character set event goes out from here.
    if (index >= 0)
        CharSetCombo->setCurrentIndex(index);
}

int TFontSelectorForm::SelectedCharset() const
{
    const int index = CharSetCombo->currentIndex();
    return index < 0 ? -1 : CharSetCombo->itemData(index).toInt();
}

QString TFontSelectorForm::SelectedFontName() const
{
    return FontNameCB->currentText();
}

int TFontSelectorForm::SelectedFontSize() const
{
    return ParseFontSize(FontSizeCB->currentText());
}

void TFontSelectorForm::SetFontName(const QString& name)
{
    const QSignalBlocker blocker(FontNameCB);
    // The match is exact, including case. When nothing matches, the old index stays current under
    // the new text, which is why SelectedFontName() reads the text and not the index.
    const int index = FontNameCB->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        FontNameCB->setCurrentIndex(index);
    // A name the list lacks ("Terminal") is still shown and applied as it is.
    FontNameCB->setEditText(name);
}

void TFontSelectorForm::SetFontSize(int size)
{
    if (size < 1)
        return;
    const QSignalBlocker blocker(FontSizeCB);
    const QString text = QString::number(size);
    int index = -1;
    // Sizes are compared as numbers, since a typed entry may be spelled differently: "012" in the
    // list counts as 12 and is used instead of adding a second entry. setEditText() below then
    // shows it as "12".
    for (int i = 0; i < FontSizeCB->count() && index < 0; ++i) {
        if (ParseFontSize(FontSizeCB->itemText(i)) == size)
            index = i;
    }
    if (index < 0) {
        // A size outside the standard ones joins the list as a recent choice.
        FontSizeCB->insertItem(0, text);
        index = 0;
    }
    FontSizeCB->setCurrentIndex(index);
    FontSizeCB->setEditText(text);
    // The size that FontSizeCBSelect() puts back when the box holds no valid one.
    m_lastSize = size;
}

void TFontSelectorForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Guarded("FormShow", [this] { FormShow(); });
}

void TFontSelectorForm::FormShow()
{
    TBrnMemoPrefs& prefs = EditorPrefs();
    SkipLineHeightStore = true;
    {
        const QSignalBlocker blocker(CustomLineheightChB);
        CustomLineheightChB->setChecked(prefs.UseCustomLineHeight);
    }
    // setChecked() raises no clicked signal, so the handler is called by hand. It enables or
    // disables the height box and, without an override, has the active editor work out its line
    // height before that height is shown below.
    CustomLineheightChBClick();
    TBrnCustomMemo* editor = ActiveEditor ? ActiveEditor() : nullptr;
    // With no active editor the remaining controls keep what they showed before.
    if (!editor)
        return;
    {
        const QSignalBlocker blocker(ToggleStaticFormatBtn);
        ToggleStaticFormatBtn->setChecked(editor->Memo().StaticFormat());
    }
    ShowLineHeight(prefs.UseCustomLineHeight ? prefs.CustomLineHeight : editor->Memo().LineHeight());
    SelectCharset(editor->FontCharset);
}

void TFontSelectorForm::FontNameCBSelect()
{
    Guarded("FontNameCBSelect", [this] {
        const QString typed = FontNameCB->currentText();
        const int current = FontNameCB->currentIndex();
        // The typed text can differ from the current entry, for example "Courier New" typed while
        // "Arial" is current. If the list has the typed name, that entry becomes current, so text
        // and index agree again; if not, the text is still what gets applied.
        if (current < 0 || FontNameCB->itemText(current) != typed) {
            const int index = FontNameCB->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) {
                const QSignalBlocker blocker(FontNameCB);
                FontNameCB->setCurrentIndex(index);
            }
        }
        RaiseFontEvents();
    });
}

void TFontSelectorForm::FontSizeCBSelect()
{
    Guarded("FontSizeCBSelect", [this] {
        const int size = SelectedFontSize();
        if (size == 0) {
            // Not a size: the box shows the last good one again and the
            // editor keeps its font.
            const QSignalBlocker blocker(FontSizeCB);
            FontSizeCB->setEditText(QString::number(m_lastSize));
            return;
        }
        // Comes before the events because it tidies the text they are built from and records the
        // size as the last good one.
        SetFontSize(size);
        RaiseFontEvents();
    });
}

void TFontSelectorForm::CharSetComboClick()
{
    Guarded("CharSetComboClick", [this] {
        const int code = SelectedCharset();
        if (code >= 0)
            RaiseMain(TEventId::evSetCharset, {.J1 = code});
    });
}

void TFontSelectorForm::ShowLineHeight(int value)
{
    const QSignalBlocker blocker(LineHeightUpDown);
    LineHeightUpDown->setValue(value);
}

void TFontSelectorForm::CustomLineheightChBClick()
{
    Guarded("CustomLineheightChBClick", [this] {
        TBrnMemoPrefs& prefs = EditorPrefs();
        SkipLineHeightStore = true;
        const bool on = CustomLineheightChB->isChecked();
        prefs.UseCustomLineHeight = on;
        if (on) {
            // CustomLineHeight is left alone when the override is switched off, so switching it on
            // again shows the earlier value.
            ShowLineHeight(prefs.CustomLineHeight);
        } else if (TBrnCustomMemo* editor = ActiveEditor ? ActiveEditor() : nullptr) {
            // The height has to be worked out again before it is read, or the box would go on
            // showing the one left from the override.
            editor->CalculateLineHeight();
            ShowLineHeight(editor->Memo().LineHeight());
        }
        LineHeightUpDown->setEnabled(on);
    });
}

void TFontSelectorForm::LineHeightUpDownChangingEx(int newValue)
{
    Guarded("LineHeightUpDownChangingEx", [&] {
        // Each step of the arrows reaches the editor at once, so its lines change while the panel
        // is still open.
        if (TBrnCustomMemo* editor = ActiveEditor ? ActiveEditor() : nullptr)
            editor->Memo().SetLineHeight(newValue);
        if (SkipLineHeightStore)
            SkipLineHeightStore = false;
        else
            EditorPrefs().CustomLineHeight = newValue;
    });
}

void TFontSelectorForm::ToggleStaticFormatBtnClick()
{
    Guarded("ToggleStaticFormatBtnClick", [this] {
        const TMainArgs ask{.S = QStringLiteral("Text Formatting"), .J1 = FontSelectorLongOperationLimit};
        // The button has already flipped when clicked arrives. An answer other than 0 flips it
        // back and leaves the editor untouched: from off, the click shows on, the refusal sets it
        // to off again, and evApplyStaticFormat is not raised.
        if (RaiseMain(TEventId::evConfirmLongOperation, ask) != 0) {
            const QSignalBlocker blocker(ToggleStaticFormatBtn);
            ToggleStaticFormatBtn->setChecked(!ToggleStaticFormatBtn->isChecked());
            return;
        }
        // Set to what the button shows rather than toggled, so that the
        // button and the editor cannot end up saying different things.
        RaiseMain(TEventId::evApplyStaticFormat, {.I2 = ToggleStaticFormatBtn->isChecked() ? 1 : 0, .I3 = 1});
    });
}

void TFontSelectorForm::ReloadFontBtnClick()
{
    Guarded("ReloadFontBtnClick", [this] {
        const TBrnMemoPrefs& prefs = EditorPrefs();
        const QString name = InfoFile ? kTerminal : prefs.DefaultFont;
        const int size = InfoFile ? kTerminalSize : prefs.DefaultFontSize;
        // Both boxes are filled before RaiseFontEvents(), which reads them; the setters themselves
        // raise no events. A default size below 1 is ignored by SetFontSize(), so the size in the
        // box stays, and a blank default name makes RaiseFontEvents() send nothing.
        SetFontSize(size);
        SetFontName(name);
        RaiseFontEvents();
        if (TBrnCustomMemo* editor = ActiveEditor ? ActiveEditor() : nullptr) {
            // An override keeps its own height through a restore. Otherwise the height is worked
            // out for the restored font, and the scrolling comes last, when font and height are
            // both in place.
            if (!prefs.UseCustomLineHeight) {
                editor->CalculateLineHeight();
                ShowLineHeight(editor->Memo().LineHeight());
            }
            editor->ScrollToMiddle();
        }
    });
}
