#pragma once

// The preferences dialog of the dialog library: seven pages over the general
// and editor preferences, driven by one binding table, and the calls that
// have the running program reload and apply what Apply stored.

#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "platform/ui/ColorPicker.h"

#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

#include <optional>
#include <span>
#include <variant>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTabWidget;
class TRegistryHandler;
struct IBrnExtensionPort;

// A colour panel: the shared colour picker, holding the stored colour value
// as the settings keep it (an int; system colours included). Its "Default"
// entry gives the setting's default.
class TColorPanel : public TColorPicker
{
    Q_OBJECT
public:
    explicit TColorPanel(QWidget* parent = nullptr);
    int Color() const { return int(TColorPicker::Color()); }
    void SetColor(int color) { TColorPicker::SetColor(TColor(color)); }
};

// A number box with arrows: the arrows keep within its limits, while a
// number typed is kept as typed, so that storing the page can tell the user
// that it is out of range instead of dropping it.
class TUpDownBox : public QSpinBox
{
    Q_OBJECT
public:
    TUpDownBox(int minimum, int maximum, QWidget* parent = nullptr);
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_minimum;
    int m_maximum;
};

// How a control shows and stores its setting.
enum class TPrefConversion
{
    Check, // a check box, as is
    CheckInverted, // a check box showing the opposite of the value
    Position, // an up-down's position
    ItemIndex, // a combo's item index
    ComboText, // a combo's item equal to the value (without case); stored as its text
    Decimal, // a numeric edit: decimal text
    DecimalNegated, // a numeric edit showing minus the value
    Text, // an edit's text
    Color, // a colour panel
    FontName, // a font selector; stored only when it is not empty
    FontSize, // a font's size; stored only when its font selector is not empty
};

using TPrefField = std::variant<std::monostate, bool TGeneralPersistent::*, int TGeneralPersistent::*,
                                bool TBrnMemoPrefs::*, int TBrnMemoPrefs::*, QString TBrnMemoPrefs::*>;
using TPrefValue = std::variant<std::monostate, bool, int, QString>;

// One row: the control (by object name), its setting, the pages it
// belongs to (bit n for page n), the conversion, whether an empty numeric
// edit is refilled with the setting's default when stored, and the pages
// whose Default button sets it. The default itself is the value a first run
// gives, taken from the settings' own rows (FirstRunValue).
struct TPrefBinding
{
    const char* Control;
    TPrefField Field;
    unsigned StorePages;
    TPrefConversion Conversion;
    bool Refill = false;
    unsigned DefaultPages = 0;
    const char* FontControl = nullptr; // FontSize: its font selector
};

std::span<const TPrefBinding> PreferenceBindings();

enum TPreferencePage
{
    ppGeneral = 0,
    ppEditor,
    ppTabs,
    ppVisualStyling,
    ppEMail,
    ppAssociatedFiles,
    ppPerformance,
};

// Where CreateShortcut puts an entry; the numbers are the shortcut buttons'.
enum TShortcutLocation
{
    slDesktop = 0,
    slQuickLaunch = 1,
    slSendTo = 2,
    slProgramMenu = 4,
};

class TPreferenceForm : public QDialog
{
    Q_OBJECT
public:
    // Reads the preferences from the registry into the holders given; the
    // port is the back channel into the program (may be null: Apply then
    // reports that the program cannot be reached, after writing the registry).
    TPreferenceForm(TRegistryHandler& handler, TGeneralPersistent& general, TInternetPersistent& internet,
                    TBrnMemoPrefs& memo, IBrnExtensionPort* port, QWidget* parent = nullptr);

    QTabWidget* PrefTabs() const { return m_tabs; }
    QWidget* Control(const char* name) const;
    // The value a first run gives the binding's setting: the default of the
    // settings row it edits.
    TPrefValue FirstRunValue(const TPrefBinding& binding) const;
    // The size the dialog takes within the room given (a screen's free area):
    // as large as its pages want, never beyond the room; a page that is cut
    // scrolls, the buttons stay in view.
    QSize FittedSize(const QRect& room) const;

    // Fills every control from the holders.
    void FormShow();
    // Copies the controls of every page into the holders, and the
    // association boxes when changed or on screen; false (with the page
    // shown, the message shown and nothing stored) when a numeric edit does
    // not hold an integer.
    bool StorePages();
    bool ApplyBtnClick();
    void OkBtnClick();
    void CancelBtnClick();
    void DefaultBtnClick();
    void TrayIconClick();
    void EnableColorSettings(bool enabled);
    void ResetAutoDlgResponseBtnClick();
    // Writes the program's desktop entry into a location; false when there
    // is no such folder or the entry could not be written.
    bool CreateShortcut(const QString& target, int location, const QString& description, QString* reason = nullptr);
    void ShortcutBtnClick(int location);

    void done(int result) override;
    void setVisible(bool visible) override;

    // The "Associated Files" page (PreferenceAssoPage.cpp).
    // Reads the document classes and the other associated extensions from
    // the class store into the page's two lists.
    void LoadDocClassLists();
    void ClearExtensionEdit();
    void ShowAssoPage();
    // Registers every ticked family and unregisters every unticked one.
    void StoreAssoPage();
    // Whether a family box differs from what the page showed.
    bool AssoPageChanged() const;
    void SelectAllAssociations(bool checked);
    void AddDocumentClassBtnClick();
    void RemoveDocumentClasBtnClick();
    void AddFileExtensionBtnClick();
    void removeFileExtensionClick();
    // The boxes' object names with their families ("" for the XML box), in
    // the page's order.
    static QList<QPair<const char*, const char*>> AssociationBoxes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildAssoPage(QWidget* page);
    // Ticks each family box as the record says, and notes it as shown.
    void ShowAssociationBoxes();
    void WriteFileExtensions();
    void BuildPages();
    void ShowBinding(const TPrefBinding& binding);
    void ShowValue(const TPrefBinding& binding, const TPrefValue& value);
    void StoreBinding(const TPrefBinding& binding);
    // The tray box's two dependent boxes follow its state: enabled while it
    // is checked, unchecked and disabled while it is not.
    void EnableTrayBoxes();
    bool CallProgram();

    TRegistryHandler& m_handler;
    TGeneralPersistent& m_general;
    TInternetPersistent& m_internet;
    TBrnMemoPrefs& m_memo;
    IBrnExtensionPort* m_port;
    QTabWidget* m_tabs = nullptr;
    bool m_closed = false;
    QStringList m_docClasses;
};
