#pragma once
// The font selector: a small borderless panel over the active editor that
// changes the editor's font name, size and character set, overrides its line
// height, switches static text formatting on or off and restores the default
// font. It changes the editor only through the commands it raises and through
// the line height, which it sets on the editor and in the shared editor
// preferences (in memory; they are saved elsewhere).
//
// Made once and kept for the whole run; every showing reads the active
// editor's state again.

#include "core/dispatch/EventArgs.h"
#include "core/dispatch/EventIds.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class QToolButton;
class TBrnCustomMemo;

// One entry of the character-set list: its text and the font character-set
// code it stands for. The code is kept by the editor for its font; the text
// is decoded with the process's one code page whatever the code says.
struct TFontCharsetItem
{
    const char* Text;
    int Code;
};

// The character sets in list order. Two texts end in a tab, as the list has
// always shown them.
inline constexpr std::array<TFontCharsetItem, 19> FontSelectorCharsets{{
    {"ANSI_CHARSET", 0},
    {"DEFAULT_CHARSET", 1},
    {"SYMBOL_CHARSET", 2},
    {"MAC_CHARSET\t", 77},
    {"SHIFTJIS_CHARSET", 128},
    {"HANGEUL_CHARSET", 129},
    {"JOHAB_CHARSET\t", 130},
    {"GB2312_CHARSET", 134},
    {"CHINESEBIG5_CHARSET", 136},
    {"GREEK_CHARSET", 161},
    {"TURKISH_CHARSET", 162},
    {"VIETNAMESE_CHARSET", 163},
    {"HEBREW_CHARSET", 177},
    {"ARABIC_CHARSET", 178},
    {"BALTIC_CHARSET", 186},
    {"RUSSIAN_CHARSET", 204},
    {"THAI_CHARSET", 222},
    {"EASTEUROPE_CHARSET", 238},
    {"OEM_CHARSET", 255},
}};

// What the panel's commands carry:
//   evConfirmLongOperation  S the operation's name, J1 the size limit in bytes
//   evApplyStaticFormat     I3 1 (set, not toggle), I2 the state the button shows
//   evSetCharset            J1 the character-set code
//   evSetFontName           S1 the chosen font name, I1 the chosen size
//   evSetFontSize           the same
inline constexpr int FontSelectorLongOperationLimit = 5000000;

// "Terminal", the font of information files, is no family on this system: it
// is shown by the system's fixed-pitch family under its own name.
void SubstituteTerminalFont();

class TFontSelectorForm : public QWidget
{
    Q_OBJECT

public:
    explicit TFontSelectorForm(QWidget* parent = nullptr);
    ~TFontSelectorForm() override;

    // How the panel reaches the program. A command nobody handles answers 0.
    std::function<int(TEventId id, const TMainArgs& args)> OnMainEvent;
    std::function<int(TEventId id, const TViewArgs& args)> OnViewEvent;
    // The active page's editor; null when the page holds none.
    std::function<TBrnCustomMemo*()> ActiveEditor;

    // The document is an information file: Restore chooses "Terminal" at 9.
    bool InfoFile = false;
    // Keeps the next line-height change from being stored in the
    // preferences: the first step after showing the panel or clicking
    // "Override" changes the editor only.
    bool SkipLineHeightStore = false;

    // What the show command does before showing the panel over an editor:
    // takes its font name and size and whether its document is an
    // information file (.nfo, .diz, .1st).
    void TakeEditor(const TBrnCustomMemo& editor);
    // Puts the panel at the editor's top-right corner.
    void PlaceOver(const TBrnCustomMemo& editor);

    // Selects the entry of a character-set code; an unknown code leaves the
    // selection as it is.
    void SelectCharset(int code);
    // The code of the selected entry; -1 without one.
    int SelectedCharset() const;
    // The font name and size the panel shows (what evSetFontName and
    // evSetFontSize apply). The size is 0 when the text is no valid size.
    QString SelectedFontName() const;
    int SelectedFontSize() const;
    // Shows a font name or size in the selectors without raising anything.
    void SetFontName(const QString& name);
    void SetFontSize(int size);

    void FormShow();
    void FontNameCBSelect();
    void FontSizeCBSelect();
    void CharSetComboClick();
    void CustomLineheightChBClick();
    void LineHeightUpDownChangingEx(int newValue);
    void ToggleStaticFormatBtnClick();
    void ReloadFontBtnClick();

    QGroupBox* GroupBox = nullptr;
    QFontComboBox* FontNameCB = nullptr;
    QComboBox* FontSizeCB = nullptr;
    QToolButton* RefreshProcBoxBtn = nullptr;
    QToolButton* ToggleStaticFormatBtn = nullptr;
    QComboBox* CharSetCombo = nullptr;
    QLabel* LineHeightLabel = nullptr;
    // The read-only number and its arrows in one control.
    QSpinBox* LineHeightUpDown = nullptr;
    QCheckBox* CustomLineheightChB = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int RaiseMain(TEventId id, const TMainArgs& args);
    int RaiseView(TEventId id, const TViewArgs& args);
    void RaiseFontEvents();
    void ShowLineHeight(int value);
    // The last size that was a valid number, for a typed size that is not.
    int m_lastSize = 10;
};
