#include "tools/extensions/ExtensionManagerU.h"

#include "core/docclasses/FileExtManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/text/CommaText.h"
#include "editor/BrnCustomMemo.h"
#include "libs/encoder/brnTools_TLB.h"
#include "platform/paths/OvPaths.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "core/syntaxdoc/IXMLSyntax.h"
#include "core/syntaxdoc/XMLNode.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

namespace {

// The caption a button was made with, as the extension gave it.
constexpr char kCaptionProperty[] = "extensionCaption";

const QString kMissingSystemFiles =
    QStringLiteral("Critical system files are missing from the installation!\r\nPlease re-install Orvanta!");

bool ShowExtensionToolbar() { return GeneralPrefs && GeneralPrefs->ShowExtensionToolbar; }

// The automation object a loaded extension holds; nullptr when it holds none.
IDispatch* DispatchOf(const TOleCollection& item)
{
    const VARIANT* v = item.OleObject.Get();
    return v->vt == VT_DISPATCH ? v->pdispVal : nullptr;
}

QString ExtensionsFolder() { return OvProgramFolder() + QStringLiteral("Extensions/"); }

} // namespace

void IExtensionManagerHost::RunGuarded(const char* methodName, const std::function<void()>& code)
{
    try {
        code();
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogException(error, QStringLiteral("TExtensionManagerFrm"), QString::fromLatin1(methodName));
        else
            qWarning("TExtensionManagerFrm.%s: %s", methodName, error.what());
    } catch (...) {
        qWarning("TExtensionManagerFrm.%s: unknown error", methodName);
    }
}

// ---------------------------------------------------------------------------
// The form

TExtensionManagerFrm::TExtensionManagerFrm(IExtensionManagerHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_host(host)
{
    setObjectName(QStringLiteral("ExtensionManagerFrm"));
    setWindowTitle(QStringLiteral("Manage Extensions"));

    auto* lists = new QHBoxLayout;
    const auto makeList = [&](const QString& heading, QListWidget*& list) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(heading, this));
        list = new QListWidget(this);
        list->setEnabled(false);
        column->addWidget(list);
        lists->addLayout(column);
    };
    makeList(QStringLiteral("Excluded Extensions"), m_excludedList);
    // The arrows between the lists: the lists are not filled, so they stay off.
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    for (const char* caption : {">", "<", ">>", "<<"}) {
        auto* button = new QPushButton(QString::fromLatin1(caption), this);
        button->setEnabled(false);
        arrows->addWidget(button);
    }
    arrows->addStretch();
    lists->insertLayout(1, arrows);
    makeList(QStringLiteral("Included Extensions"), m_includedList);

    m_extensionBarCheckBox = new QCheckBox(QStringLiteral("Show Extension Toolbar"), this);
    m_extensionBarCheckBox->setObjectName(QStringLiteral("ExtensionBarCheckBox"));
    m_closeBtn = new QPushButton(QStringLiteral("Close"), this);
    m_closeBtn->setObjectName(QStringLiteral("CloseBtn"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_extensionBarCheckBox);
    bottom->addStretch();
    bottom->addWidget(m_closeBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(bottom);
    // The form's own size, grown where this desktop's font needs more room
    // for the headings.
    setFixedSize(sizeHint().expandedTo(QSize(313, 274)));

    connect(m_extensionBarCheckBox, &QCheckBox::clicked, this, [this] {
        m_host.RunGuarded("ExtensionBarCheckBoxClick", [this] { ExtensionBarCheckBoxClick(); });
    });
    connect(m_closeBtn, &QPushButton::clicked, this, [this] { CloseBtnClick(); });
}

TExtensionManagerFrm::~TExtensionManagerFrm()
{
    // What the unload left (the program unloads first; a test may not).
    m_extensions.clear();
    if (m_hexWindow)
        delete m_hexWindow.data();
    m_hexEditor.Reset();
    m_gui.Reset();
    m_syntaxEdit.Reset();
}

void TExtensionManagerFrm::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TExtensionManagerFrm::FormShow()
{
    m_excludedList->clear();
    m_extensionBarCheckBox->setChecked(ShowExtensionToolbar());
}

void TExtensionManagerFrm::CloseBtnClick() { hide(); }

void TExtensionManagerFrm::ExtensionBarCheckBoxClick()
{
    const bool show = m_extensionBarCheckBox->isChecked();
    if (TBarManager* bars = m_host.Bars())
        if (QToolBar* bar = bars->Bar(QString::fromLatin1(ExtensionBarName)))
            bar->setVisible(show);
    if (GeneralPrefs)
        GeneralPrefs->ShowExtensionToolbar = show;
}

// ---------------------------------------------------------------------------
// The library objects

bool TExtensionManagerFrm::CreateGUI()
{
    ComPtr<ICoGUI> gui = CoCoGUI::Create();
    OleCheck(gui->Init());
    // Kept only once its back channel is open: an object whose Init failed
    // would otherwise pass for a working one on every later call.
    m_gui = std::move(gui);
    return true;
}

bool TExtensionManagerFrm::ConnectGUI()
{
    if (m_gui)
        return true;
    bool connected = false;
    try {
        connected = CreateGUI();
    } catch (const std::exception&) {
        const QString file = CoSystemLibraryPath(u"brnGUI");
        if (QFileInfo(file).isFile()) {
            try {
                // A library that was never registered gets one silent
                // registration and one more try; its own result is not
                // asked, only whether the object can now be made.
                CoRegisterServer(file);
                if (!m_gui)
                    CreateGUI();
                connected = bool(m_gui);
            } catch (const std::exception&) {
                connected = false;
            }
        }
    }
    if (!connected)
        ShowMessageDlg(kMissingSystemFiles, mtError, mbOK);
    return connected;
}

void TExtensionManagerFrm::GetGUI(ComPtr<ICoGUI>& gui)
{
    if (ConnectGUI())
        gui = m_gui;
}

void TExtensionManagerFrm::ShowGUIForm(int kind, int tabIndex)
{
    if (!ConnectGUI()) {
        // The message box takes no caption of its own here, as every
        // ShowMessageDlg of the program.
        ShowMessageDlg(QStringLiteral("brnGUI MISSING!!!"), mtError, mbOK);
        return;
    }
    // Hold the object for the call: a modal dialog may run the shutdown.
    const ComPtr<ICoGUI> gui = m_gui;
    switch (kind) {
    case 0:
        OleCheck(gui->ShowAsciiForm());
        break;
    case 1:
        OleCheck(gui->ShowAboutForm());
        break;
    case 2:
        OleCheck(gui->ShowPreferenceForm(tabIndex));
        break;
    default:
        break;
    }
}

void TExtensionManagerFrm::RefreshGUIDocClassList()
{
    if (ConnectGUI())
        OleCheck(ComPtr<ICoGUI>(m_gui)->RefreshDocClassList());
}

void TExtensionManagerFrm::EncodeString(const QString& text, QString& result)
{
    TBstr out;
    EncodeString(TBstr(text), out);
    result = out.ToQString();
}

void TExtensionManagerFrm::DecodeString(const QString& text, QString& result)
{
    TBstr out;
    DecodeString(TBstr(text), out);
    result = out.ToQString();
}

void TExtensionManagerFrm::EncodeString(BSTR text, TBstr& result)
{
    const ComPtr<IbrnToolsObj> tools = CobrnToolsObj::Create();
    OleCheck(tools->EncodeString(text, result.Receive()));
}

void TExtensionManagerFrm::DecodeString(BSTR text, TBstr& result)
{
    const ComPtr<IbrnToolsObj> tools = CobrnToolsObj::Create();
    OleCheck(tools->DecodeString(text, result.Receive()));
}

int TExtensionManagerFrm::EditSyntax(QObject* editor, int page)
{
    auto* memo = dynamic_cast<TBrnCustomMemo*>(editor);
    if (!memo)
        return mrNone;
    QString xml;
    if (memo->SyntaxDoc)
        xml = QString::fromUtf8(memo->SyntaxDoc->Document()->Xml());
    return EditSyntax(xml, memo->DocClass, memo->Triggers.join(QString()), page);
}

int TExtensionManagerFrm::EditSyntax(const QString& syntaxXml, const QString& className, const QString& triggers,
                                     int page)
{
    const QStringList typeNames = FileExtManager ? FileExtManager->TypeNames : QStringList();
    QImage icon;
    for (qsizetype i = 0; i < typeNames.size(); ++i)
        if (typeNames[i].compare(className, Qt::CaseInsensitive) == 0) {
            icon = m_host.SyntaxIcon(i < 16 ? int(i) : 16);
            break;
        }
    const TVariant iconVar = BitmapToVariant(icon);

    if (!m_syntaxEdit)
        m_syntaxEdit = CoSyntaxEdit::Create();
    const ComPtr<ISyntaxEdit> syntaxEdit = m_syntaxEdit;
    // The form reads the editor preferences from the store, and its Apply
    // and OK have the program load them again: the store must hold the ones
    // in use. Its OK then writes over them what it changed itself.
    StorePreferencesInUse(TPrefsInUse::Editor);
    TBstr xml(syntaxXml);
    TBstr ccTriggers(triggers);
    int32_t result = 0;
    OleCheck(syntaxEdit->ShowEditPage(xml.InOut(), iconVar.Get(), TBstr(className), TBstr(ToCommaText(typeNames)),
                                      ccTriggers.InOut(), page, &result));
    if (result == mrOk) {
        // Closed by its destructor also when the apply throws, after the
        // class tools were loaded again.
        TWaitMessage wait(QStringLiteral("Applying Changes..."),
                          QStringLiteral("Applying Syntax Changes,\r\nPlease Wait..."));
        struct TReloadClassTools
        {
            IExtensionManagerHost& Host;
            ~TReloadClassTools() noexcept(false)
            {
                if (std::uncaught_exceptions() == 0) {
                    Host.HandleViewEvent(nullptr, TEventId::evLoadClassTools, {});
                    return;
                }
                // The apply's error goes on; one from here would end the program.
                try {
                    Host.HandleViewEvent(nullptr, TEventId::evLoadClassTools, {});
                } catch (...) {
                }
            }
        } reload{m_host};
        QString out = xml.ToQString();
        m_host.HandleExtensionEvent(nullptr, TEventId::evApplySyntaxChanges, out, {.S = ccTriggers.ToQString()});
    }
    return result;
}

// ---------------------------------------------------------------------------
// Extensions

void TExtensionManagerFrm::LoadExtensionBar()
{
    LoadExtensions();
    for (size_t i = 0; i < m_extensions.size(); ++i)
        AddExtensionButton(*m_extensions[i], int(i));
}

void TExtensionManagerFrm::LoadExtensions()
{
    QStringList entries;
    if (RegistryHandler)
        RegistryHandler->GetExtensions(entries);
    // An extension may read the preferences and have the program reload
    // them from its first call on.
    if (!entries.isEmpty())
        StorePreferencesInUse(TPrefsInUse::EditorAndGeneral);
    for (const QString& entry : entries) {
        bool appended = false;
        try {
            if (entry.contains(QLatin1String(HexEditMarker))) {
                AddHexEditorButton();
            } else if (entry.contains(QLatin1String(FtpClientMarker))) {
                AddFtpClientButton();
            } else {
                m_extensions.push_back(std::make_unique<TOleCollection>());
                appended = true;
                TOleCollection& item = *m_extensions.back();
                // Only a class whose library lies in Extensions/ is made: the
                // component layer refuses any other, which fails this entry.
                const ComPtr<IDispatch> object = CreateOleObject(entry);
                item.OleObject = TVariant(object.Get());
                item.ProgID = entry;
                DispCall(object.Get(), u"Init");
            }
        } catch (const std::exception&) {
            // A broken extension is left out without a word; the others load.
            if (appended)
                m_extensions.pop_back();
        }
    }
}

void TExtensionManagerFrm::AddExtensionButton(TOleCollection& item, int index)
{
    IDispatch* object = DispatchOf(item);
    if (!object)
        return;
    TVariant icon;
    TBstr caption;
    TBstr hint;
    VARIANT* iconStorage = icon.Receive();
    DispCall(object, u"GetToolIcon",
             {TVariant::Ref(iconStorage), TVariant::Ref(caption.InOut()), TVariant::Ref(hint.InOut()),
              TVariant(ShowExtensionToolbar())});
    AddBarButton(icon, caption.ToQString(), nullptr, index, ShowExtensionToolbar(), hint.ToQString());
}

bool TExtensionManagerFrm::ReadBuiltInBitmap(const QString& moduleFile, const QString& resource,
                                             QImage& bitmap) const
{
    // The control's file tells that it is installed; its button picture lies
    // beside it, so the library need not be loaded to read it.
    const QString folder = ExtensionsFolder();
    if (!QFileInfo(folder + moduleFile).isFile())
        return false;
    bitmap = QImage(folder + resource + QStringLiteral(".bmp"), "BMP");
    return !bitmap.isNull();
}

void TExtensionManagerFrm::AddFtpClientButton()
{
    QImage bitmap;
    if (!ReadBuiltInBitmap(QStringLiteral("brnFTP.ocx"), QStringLiteral("BrnFTPCLIENT_BMP"), bitmap))
        return;
    AddBarButton(TVariant(), QStringLiteral("brnFTPClient"), &bitmap, -1, ShowExtensionToolbar(),
                 QStringLiteral("Open brnFTPClient"));
}

void TExtensionManagerFrm::AddHexEditorButton()
{
    QImage bitmap;
    if (!ReadBuiltInBitmap(QStringLiteral("brnHexEditor.ocx"), QStringLiteral("Brn_HEXEDIT_BMP"), bitmap))
        return;
    AddBarButton(TVariant(), QStringLiteral("brnHexEdit"), &bitmap, -1, ShowExtensionToolbar(),
                 QStringLiteral("Open brnHexEdit"));
    const int image = m_host.AddMainIcon(bitmap);
    m_host.SetHexPanelCaption(QStringLiteral("brnHexEdit"), image);
}

const char* TExtensionManagerFrm::Keep(const QString& text)
{
    m_keptTexts.push_back(text.toUtf8());
    return m_keptTexts.back().constData();
}

void TExtensionManagerFrm::AddBarButton(const TVariant& icon, const QString& caption, const QImage* bitmap, int index,
                                        bool visible, const QString& hint)
{
    const QImage glyph = bitmap ? bitmap->copy() : VariantToBitmap(*icon.Get());
    const int tag = index == -1 ? BuiltInButtonTag : index;
    const bool builtIn = index == -1;
    // Names stay unique in the process, whichever manager made the button.
    static int s_buttonCount = 0;
    const QString name = QStringLiteral("ExtensionButton%1").arg(++s_buttonCount);
    const QString barName = QString::fromLatin1(ExtensionBarName);

    // The buttons stay on the bar after the manager is freed at shutdown.
    const auto click = [self = QPointer<TExtensionManagerFrm>(this), builtIn](QAction* action) {
        if (!self)
            return;
        self->m_host.RunGuarded(builtIn ? "BuiltInButtonClick" : "ExtensionButtonClick", [&] {
            if (builtIn)
                self->BuiltInButtonClick(action);
            else
                self->ExtensionButtonClick(action);
        });
    };

    TBarManager* bars = m_host.Bars();
    if (!bars) {
        // No bars to put it on: the button still exists and still works.
        auto* action = new QAction(caption, this);
        action->setToolTip(hint);
        action->setProperty("tag", tag);
        action->setProperty(kCaptionProperty, caption);
        action->setIcon(QIcon(QPixmap::fromImage(glyph)));
        connect(action, &QAction::triggered, this, [action, click] { click(action); });
        m_buttons << action;
        return;
    }

    const char* screenTip = bars->ScreenTipCount() > 0 ? bars->ScreenTip(0).Name : nullptr;
    QAction* action = bars->AddItem({.Name = Keep(name), .Category = "Extensions", .Caption = Keep(caption),
                                     .Hint = Keep(hint), .Tag = tag, .ScreenTip = screenTip});
    bars->SetCaption(name, caption);
    bars->SetHint(name, hint);
    bars->SetGlyph(name, QIcon(QPixmap::fromImage(glyph)));
    bars->SetItemHandler(name, click);
    action->setProperty(kCaptionProperty, caption);
    m_buttons << action;

    if (!bars->Bar(barName)) {
        m_host.HandleViewEvent(nullptr, TEventId::evSetupToolbar,
                               {.I1 = 0, .I2 = visible ? 1 : 0, .S1 = barName, .S2 = barName, .J1 = 1, .J2 = 26});
        // Without that command the bar is made here, the same way.
        if (!bars->Bar(barName) && m_host.MainWindow())
            bars->AddBar(m_host.MainWindow(), {.Name = ExtensionBarName, .Caption = ExtensionBarName,
                                               .Area = Qt::TopToolBarArea, .BreakBefore = true, .Visible = visible});
        // The bar goes on a row of its own, below the main bars, where a
        // full first row cannot push it out of sight.
        QToolBar* bar = bars->Bar(barName);
        QMainWindow* window = m_host.MainWindow();
        if (bar && window && window->toolBarArea(bar) == Qt::TopToolBarArea && !window->toolBarBreak(bar))
            window->insertToolBarBreak(bar);
    }
    if (bars->Bar(barName))
        bars->AddItemToBar(barName, name, -1, true);
    if (QMenu* menu = bars->Popup(QString::fromLatin1(ExtensionMenuName))) {
        // The first extension is set off from the menu's own item.
        if (bars->PopupItemNames(QString::fromLatin1(ExtensionMenuName)).size() + 1 == 2)
            menu->addSeparator();
        menu->addAction(action);
    }
}

void TExtensionManagerFrm::ExtensionButtonClick(QAction* button)
{
    if (!button)
        return;
    const QString caption = button->property(kCaptionProperty).toString();
    if (caption.contains(QLatin1String("Hivescope"))) {
        const int kind = m_host.CurrentPageKind();
        if (kind == 4)
            return;
        QString warning;
        if (kind == 1 || kind == 2) {
            const qint64 length = m_host.CurrentDocumentLength();
            if (length > 4000000)
                warning = QStringLiteral("Parsing will take a while!");
            else if (length > 2000000 && length < 4000000)
                warning = QStringLiteral("Parsing might take a little while!");
        }
        if (!warning.isEmpty()) {
            TTaskDialogRequest request;
            request.Caption = QStringLiteral("Parsing Warning...");
            request.Instruction = warning;
            request.Content = QStringLiteral("Are you sure you want to open Hivescope²?");
            request.Icon = tiQuestion;
            request.Buttons = {QStringLiteral("Yes"), QStringLiteral("No")};
            const int preferred = GeneralPrefs ? GeneralPrefs->DefaultTaskButton : TGeneralPersistent().DefaultTaskButton;
            request.DefaultButton = preferred >= 0 && preferred < 2 ? preferred : 0;
            if (ShowTaskDialog(request).Result != 0)
                return;
        }
    }
    // A button outlives the extensions once they are unloaded at shutdown.
    const int tag = button->property("tag").toInt();
    if (tag < 0 || size_t(tag) >= m_extensions.size())
        return;
    if (IDispatch* object = DispatchOf(*m_extensions[size_t(tag)])) {
        const ComPtr<IDispatch> hold(object);
        StorePreferencesInUse(TPrefsInUse::EditorAndGeneral);
        DispCall(object, u"Execute", {TVariant(caption)});
    }
}

void TExtensionManagerFrm::BuiltInButtonClick(QAction* button)
{
    if (!button)
        return;
    const QString caption = button->property(kCaptionProperty).toString().toUpper();
    if (caption.contains(QLatin1String("HEX"))) {
        if (m_hexEditor)
            return;
        StorePreferencesInUse(TPrefsInUse::EditorAndGeneral);
        ComPtr<IBrnHexEditor> hex;
        OleCheck(CoCreateInstance(CLSID_BrnHexEditor, &hex));
        OleCheck(hex->InitEditor());
        DispSetProperty(hex.Get(), DISPID_AxBorderStyle, TVariant(int32_t(0)));
        m_hexEditor = hex;
        if (!m_host.BookmarkTreeHasImages()) {
            m_host.HandleViewEvent(nullptr, TEventId::evShowBookmarks, {});
            m_host.GiveBookmarkTreeImages();
        }
        QWidget* window = nullptr;
        OleCheck(hex->CreateControlWindow(m_host.MainWindow(), &window));
        m_hexWindow = window;
        if (window)
            m_host.DockHexEditor(window);
    } else if (caption.contains(QLatin1String("FTP"))) {
        StorePreferencesInUse(TPrefsInUse::EditorAndGeneral);
        QString out = button->property(kCaptionProperty).toString();
        m_host.HandleExtensionEvent(nullptr, TEventId::evOpenFtpClient, out, {});
    }
}

void TExtensionManagerFrm::UnloadExtensions()
{
    // Every step runs whatever an earlier one raised, so that one broken
    // extension cannot keep the others, the hex editor or the dialog library
    // from being shut down; the first error is raised after the last step.
    std::exception_ptr first;
    const auto guarded = [&first](const auto& step) {
        try {
            step();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    std::vector<std::unique_ptr<TOleCollection>> extensions = std::move(m_extensions);
    m_extensions.clear();
    for (std::unique_ptr<TOleCollection>& item : extensions) {
        if (IDispatch* object = DispatchOf(*item))
            guarded([object] { DispCall(object, u"UnInit"); });
        item.reset();
    }
    extensions.clear();
    if (m_hexEditor) {
        const ComPtr<IBrnHexEditor> hex = std::move(m_hexEditor);
        m_hexEditor.Reset();
        guarded([&hex] { OleCheck(hex->UnInitEditor()); });
        if (m_hexWindow)
            delete m_hexWindow.data();
    }
    if (m_gui) {
        const ComPtr<ICoGUI> gui = std::move(m_gui);
        m_gui.Reset();
        guarded([&gui] { OleCheck(gui->UnInit()); });
    }
    if (first)
        std::rethrow_exception(first);
}

// ---------------------------------------------------------------------------
// The one instance

namespace {
IExtensionManagerHost* g_host = nullptr;
QPointer<TExtensionManagerFrm> g_instance;
} // namespace

TExtensionManagerFrm* ExtensionManagerFrm()
{
    if (!g_instance && g_host)
        g_instance = new TExtensionManagerFrm(*g_host);
    return g_instance;
}

TExtensionManagerFrm* ExistingExtensionManagerFrm() { return g_instance; }

void SetExtensionManagerHost(IExtensionManagerHost* host) { g_host = host; }

void FreeExtensionManagerFrm() { delete g_instance.data(); }

// ---------------------------------------------------------------------------
// Pictures across the interfaces

TVariant BitmapToVariant(const QImage& bitmap)
{
    QByteArray bytes;
    if (!bitmap.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!bitmap.save(&buffer, "BMP"))
            bytes.clear();
    }
    return TVariant::FromBytes(bytes);
}

QImage VariantToBitmap(const VARIANT& value)
{
    QByteArray bytes;
    if (!VariantToBytes(value, &bytes) || bytes.isEmpty())
        return {};
    return QImage::fromData(bytes, "BMP");
}
