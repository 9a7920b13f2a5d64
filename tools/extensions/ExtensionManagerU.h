#pragma once

// The extension manager: the one place that binds the program to what it
// does not hold itself. It keeps the objects of the dialog and syntax editor
// libraries, makes an encoder object for each encryption call, loads the
// extensions listed under the registry key Extensions, gives each a button on
// the "Extension Bar" and in the Extensions menu, docks the hex editor and
// opens the FTP page. It is also the small window that switches the bar on
// and off.
//
// The manager reaches the program through IExtensionManagerHost, so that it
// runs headless in tests against a fake host and fake libraries.

#include "core/dispatch/EventArgs.h"
#include "core/dispatch/EventIds.h"
#include "core/dispatch/ExtensionControl.h"
#include "libs/gui/brnGUI_TLB.h"
#include "libs/syntaxedit/brnSyntaxEdit_TLB.h"
#include "platform/com/ComVariant.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QListWidget;
class QMainWindow;
class QPushButton;
class QWidget;
class TBarManager;


// The bar the extension buttons go on, and the menu that lists them too.
inline constexpr char ExtensionBarName[] = "Extension Bar";
inline constexpr char ExtensionMenuName[] = "ExtensionMenu";

// The registry's markers for the two built-in controls.
inline constexpr char HexEditMarker[] = "Brn_HexEdit";
inline constexpr char FtpClientMarker[] = "Brn_FTPClient";

// The tag of a built-in button; an extension's button carries its index.
inline constexpr int BuiltInButtonTag = 4;

// One loaded extension: its automation object and the ProgID it came from.
// Freeing the item empties the variant, which releases the object.
class TOleCollection
{
public:
    TVariant OleObject; // holds the IDispatch
    QString ProgID;
};

// What the manager needs of the program. Everything has a harmless default,
// so a test's host says only what it checks.
class IExtensionManagerHost
{
public:
    virtual ~IExtensionManagerHost() = default;

    // The dispatcher's entry points.
    virtual int HandleViewEvent(QObject* sender, TEventId id, TViewArgs args) = 0;
    virtual int HandleExtensionEvent(QObject* sender, TEventId id, QString& out, TExtArgs args) = 0;

    // The main window (parent of the new buttons) and its bar manager;
    // nullptr without them.
    virtual QMainWindow* MainWindow() { return nullptr; }
    virtual TBarManager* Bars() { return nullptr; }

    // The current page's kind (TPageKind: 0 none, 1 and 2 editors, 4 an
    // extension page) and the length in characters of its document.
    virtual int CurrentPageKind() const { return 0; }
    virtual qint64 CurrentDocumentLength() const { return 0; }

    // Picture index of the main window's image list SyntaxIcons (0-16).
    virtual QImage SyntaxIcon(int /*index*/) const { return {}; }
    // Adds a picture to the image list MainIcons_ENA; its index, -1 for none.
    virtual int AddMainIcon(const QImage& /*image*/) { return -1; }

    // The dock panel dxHexDocPanel: its caption and picture, and docking the
    // hex editor's window in it (the bottom dock site and the panel made
    // visible, the window filling the panel, the panel activated).
    virtual void SetHexPanelCaption(const QString& /*caption*/, int /*imageIndex*/) {}
    virtual void DockHexEditor(QWidget* /*control*/) {}
    // Whether the bookmark tree has its images yet, and giving it
    // BookmarkImageList.
    virtual bool BookmarkTreeHasImages() const { return true; }
    virtual void GiveBookmarkTreeImages() {}

    // Runs a button's click so that no error leaves the slot: the program
    // reports it the way every command error is reported; the default logs it.
    virtual void RunGuarded(const char* methodName, const std::function<void()>& code);
};

class TExtensionManagerFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TExtensionManagerFrm(IExtensionManagerHost& host, QWidget* parent = nullptr);
    ~TExtensionManagerFrm() override;

    // --- The library objects -------------------------------------------------

    // True when the brnGUI object exists or could be made, after one silent
    // registration of System/brnGUI.so and one retry; false with the message
    // that the installation is damaged.
    bool ConnectGUI();
    // Hands out the kept brnGUI object; on failure gui is left as it was.
    void GetGUI(ComPtr<ICoGUI>& gui);
    // kind 0 the lookup table, 1 the about box, 2 the preferences dialog at
    // the tab; other kinds nothing.
    void ShowGUIForm(int kind, int tabIndex);
    void RefreshGUIDocClassList();
    // A new encoder object for each call; a failure to make it or of the call
    // throws EOleSysError to the caller, and result is then left as it was.
    void EncodeString(const QString& text, QString& result);
    void DecodeString(const QString& text, QString& result);
    // The same with the strings the library takes and gives, so that a large
    // document passes without copies; result is emptied before the call.
    void EncodeString(BSTR text, TBstr& result);
    void DecodeString(BSTR text, TBstr& result);
    // The syntax editor for the editor's document class (editor: a TBrnMemo
    // or a TBrnMemoAnsi); the modal result (1 OK, 2 Cancel). On OK the changes
    // are applied through evApplySyntaxChanges and evLoadClassTools. page:
    // the page the editor opens on (TSyntaxEditPage).
    int EditSyntax(QObject* editor, int page = 0);
    // The same from the editor's data: its syntax XML, class name and
    // completion triggers joined without separator.
    int EditSyntax(const QString& syntaxXml, const QString& className, const QString& triggers, int page = 0);

    // --- Extensions ----------------------------------------------------------

    // LoadExtensions, then a button for every loaded extension.
    void LoadExtensionBar();
    void LoadExtensions();
    void AddExtensionButton(TOleCollection& item, int index);
    // icon: BMP bytes in a byte array (used when bitmap is null); index -1
    // makes a built-in button.
    void AddBarButton(const TVariant& icon, const QString& caption, const QImage* bitmap, int index,
                      bool visible, const QString& hint);
    void AddFtpClientButton();
    void AddHexEditorButton();
    void ExtensionButtonClick(QAction* button);
    void BuiltInButtonClick(QAction* button);
    // Every extension's UnInit, the hex editor's UnInitEditor and brnGUI's
    // UnInit, each in its own guard; the first error is raised after the last
    // step.
    void UnloadExtensions();

    // --- The form ------------------------------------------------------------

    void ExtensionBarCheckBoxClick();
    void FormShow();
    void CloseBtnClick();

    // --- What tests and the program look at ----------------------------------

    const std::vector<std::unique_ptr<TOleCollection>>& Extensions() const { return m_extensions; }
    // The buttons made, in order (the bar and menu links share them).
    const QList<QPointer<QAction>>& Buttons() const { return m_buttons; }
    IBrnHexEditor* HexEditor() const { return m_hexEditor.Get(); }
    bool HasGUI() const { return bool(m_gui); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool CreateGUI();
    // Where the two built-in controls' files and button pictures lie.
    bool ReadBuiltInBitmap(const QString& moduleFile, const QString& resource, QImage& bitmap) const;
    // Keeps the texts the bar manager's item definitions point at.
    const char* Keep(const QString& text);

    IExtensionManagerHost& m_host;
    ComPtr<ICoGUI> m_gui;
    ComPtr<ISyntaxEdit> m_syntaxEdit;
    ComPtr<IBrnHexEditor> m_hexEditor;
    QPointer<QWidget> m_hexWindow;
    std::vector<std::unique_ptr<TOleCollection>> m_extensions;
    QList<QPointer<QAction>> m_buttons;

    QListWidget* m_excludedList = nullptr;
    QListWidget* m_includedList = nullptr;
    QCheckBox* m_extensionBarCheckBox = nullptr;
    QPushButton* m_closeBtn = nullptr;
    std::list<QByteArray> m_keptTexts;
};

// The one instance, made on first call with the host set below; nullptr when
// no host has been set.
TExtensionManagerFrm* ExtensionManagerFrm();
// The instance when it exists, without making it.
TExtensionManagerFrm* ExistingExtensionManagerFrm();
// The host the instance is made with; the program sets it at start.
void SetExtensionManagerHost(IExtensionManagerHost* host);
// Frees the instance (at shutdown, after UnloadExtensions).
void FreeExtensionManagerFrm();

// BMP file bytes in a one-dimensional byte array, and back; an empty image
// gives an empty array, and bytes that are no picture a null image.
TVariant BitmapToVariant(const QImage& bitmap);
QImage VariantToBitmap(const VARIANT& value);
