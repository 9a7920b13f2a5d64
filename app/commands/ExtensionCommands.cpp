// The commands the libraries and outside extensions ask for through the
// extension port, and those that bind the extension manager: reading and
// replacing a document, the status text, page captions, reloading and
// applying preferences, document classes, syntax changes, zip packaging and
// encryption.
//
// Class names and base names reach these commands from any extension, and
// become file names: a name that could lead outside the data folder, or that
// names no known class, fails before anything is written or deleted.

#include "app/commands/Commands.h"
#include "app/commands/DocClassAccess.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/ExtensionCommands.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/docclasses/FileHandlerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "editor/BrnCustomMemo.h"
#include "editor/BrnMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPrefs.h"
#include "platform/com/ComError.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/BarManager.h"
#include "core/syntaxdoc/IXMLSyntax.h"
#include "libs/gui/brnGUI_TLB.h"
#include "tools/extensions/ExtensionManagerU.h"
#include "tools/wizard/DocClassWizardU.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>

#include <array>
#include <limits>

namespace {

using enum TEventId;

constexpr std::array<TPlusPenStyle, 5> kRightLineStyles = {psDash, psDashDot, psDashDotDot, psDot, psSolid};

[[noreturn]] void Refuse(const QString& message)
{
    throw EOleSysError(E_INVALIDARG, message);
}

// The editors of every page in list order: each page's main editor, then its
// split editor when it has one.
template <class F>
void ForEveryEditor(TOvEventHandler& d, F&& f)
{
    TPageCollectionManager* pages = PageList(d);
    if (!pages)
        return;
    for (int i = 0; i < pages->Count(); ++i) {
        TBrnCustomMemo* main = pages->GetMemoAt(i);
        if (!main)
            main = pages->GetAnsiMemoAt(i);
        TBrnCustomMemo* split = pages->GetSplitMemoAt(i);
        if (!split)
            split = pages->GetAnsiSplitMemoAt(i);
        const QPointer<QWidget> splitAlive = split ? EditorWidget(*split) : nullptr;
        if (main)
            f(*main, false);
        if (split && splitAlive)
            f(*split, true);
    }
}

// ---------------------------------------------------------------------------
// Documents and status

int GetDocFileName(TOvEventHandler& d, QObject* sender, TEventId, QString& out, TExtArgs&)
{
    if (TBrnCustomMemo* editor = TargetMemo(d, sender))
        out = editor->FileName;
    return 0;
}

// The text goes out as the editor holds it: no caller needs it narrowed, and
// narrowing would only lose characters.
int GetDocText(TOvEventHandler& d, QObject* sender, TEventId, QString& out, TExtArgs&)
{
    if (TBrnCustomMemo* editor = TargetMemo(d, sender))
        out = editor->Memo().Text();
    return 0;
}

// An ANSI editor keeps only what the code page holds, as with any text put
// there.
int SetDocText(TOvEventHandler& d, QObject* sender, TEventId, QString&, TExtArgs& a)
{
    if (TBrnCustomMemo* editor = TargetMemo(d, sender))
        editor->Memo().SetText(a.S);
    return 0;
}

int IsDocModified(TOvEventHandler& d, QObject* sender, TEventId, QString&, TExtArgs&)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    return editor && DocumentModified(*editor) ? 2 : 0;
}

int GetStatusText(TOvEventHandler& d, QObject*, TEventId, QString& out, TExtArgs&)
{
    if (IStatusBar* bar = d.MainWindow().StatusBar())
        out = bar->PanelText(6);
    return 0;
}

int SetPageCaption(TOvEventHandler&, QObject*, TEventId, QString& out, TExtArgs& a)
{
    if (TTabSetHandler* tabs = TabStrip())
        tabs->SetTabName(tabs->GetTabIndex_via_Tag(a.J1), out);
    return 0;
}

int OpenFtpClient(TOvEventHandler& d, QObject*, TEventId, QString& out, TExtArgs&)
{
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QStringLiteral("Creating brnFTPClient...")});
    d.HandleEvent(nullptr, evNewGenericPage, {.S = out, .J1 = 4});
    if (TPageCollectionManager* pages = PageList(d))
        if (TGenericParentFrm* page = pages->GetCurrentGenericPage())
            page->CreateFtpControl();
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QString()});
    return 0;
}

// ---------------------------------------------------------------------------
// Preferences

int ReloadGeneralPrefs(TOvEventHandler& d, QObject*, TEventId, QString&, TExtArgs&)
{
    d.HandleEvent(nullptr, evLoadToolbarLayout, {.I2 = 1});
    return 0;
}

int ReloadEditorPrefs(TOvEventHandler&, QObject*, TEventId, QString&, TExtArgs&)
{
    EditorPrefs().LoadFromRegistry();
    return 0;
}

int ApplyGeneralPrefs(TOvEventHandler& d, QObject*, TEventId, QString&, TExtArgs&)
{
    d.HandleViewEvent(nullptr, evUpdateTrayIcon, {.I1 = 1, .I2 = General().ShowTrayIcon ? 1 : 0});
    d.HandleViewEvent(nullptr, evApplyLayoutStyle);
    // Every tab's caption and the window's, by the tab-name settings and the
    // path indents, not only those of tabs activated later.
    d.HandleEvent(nullptr, evUpdateTabNames);
    d.HandleViewEvent(nullptr, evUpdateCaption);
    return 0;
}

void ApplyPrefsToEditor(TOvEventHandler& d, TBrnCustomMemo& editor, bool split)
{
    const TBrnMemoPrefs& prefs = EditorPrefs();
    TCustomPlusMemo& memo = editor.Memo();
    QObject* sender = SenderOf(&editor);
    const QPointer<QObject> alive = sender;
    TPlusMemoOptions options = memo.Options();

    // The picture: a path naming a missing file changes nothing; a split
    // editor keeps its picture when the path is emptied.
    if (!prefs.BackgroundBmpPath.isEmpty()) {
        if (QFileInfo::exists(prefs.BackgroundBmpPath)) {
            const QImage picture(prefs.BackgroundBmpPath);
            if (!picture.isNull()) {
                memo.SetBackgroundBmp(picture);
                options |= pmoKeepParBackgnd;
            }
        }
    } else if (!split) {
        memo.SetBackgroundBmp(QImage());
        options &= ~TPlusMemoOptions(pmoKeepParBackgnd);
    }
    if (editor.Gutter) {
        editor.Gutter->SetColors(prefs.GutterColor, prefs.GutterTextColor);
        editor.Gutter->Repaint();
    }
    editor.ClearLineColor = pcClNone;
    if (editor.Highlighting)
        editor.Highlighting->SetUpdateMode(prefs.UpdateMode);
    if (editor.PrefShowLineNrs != prefs.ShowLineNrs) {
        editor.PrefShowLineNrs = prefs.ShowLineNrs;
        editor.ShowGutter(prefs.ShowLineNrs);
    }
    memo.SetUndoMaxSpace(prefs.MaxUndoSpace);
    memo.SetTabStops(prefs.TabStops);
    TPlusNonPrintChars chars{};
    if (prefs.ShowTrailingSpaces)
        chars |= npSpace;
    if (prefs.ShowTabs)
        chars |= npTab;
    if (prefs.ShowReturns)
        chars |= npReturn;
    editor.NonPrintChars = chars;
    if (editor.ShowWhiteSpace)
        memo.SetShowNonPrintChars(chars);
    if (prefs.InternalCopy)
        options &= ~TPlusMemoOptions(pmoPlainClipboard);
    else
        options |= pmoPlainClipboard;
    memo.SetOptions(options);
    editor.UpdateLeftMargin();

    memo.SetRightLinePos(split ? 2 * prefs.RightMarginLine : prefs.RightMarginLine);
    TPlusPen rightLine = memo.RightLinePen();
    rightLine.Color = prefs.RightMarginLineColor;
    memo.SetRightLinePen(rightLine);
    memo.SetColumnWrap(prefs.RightMarginWrap ? prefs.RightMarginLine : 0);
    // A ruler in sight shows the margins the preferences set, as the
    // ruler that sets them.
    if (editor.RulerVisible)
        editor.UpdateRulerMargins();

    if (prefs.OverwriteSyntaxSettings)
        d.HandleEvent(sender, evApplyEditorLook);
    else
        editor.ApplySyntaxStyling();
    if (!alive)
        return;

    rightLine = memo.RightLinePen();
    if (prefs.RightLineStyleIndex >= 0 && prefs.RightLineStyleIndex < int(kRightLineStyles.size()))
        rightLine.Style = kRightLineStyles[size_t(prefs.RightLineStyleIndex)];
    memo.SetRightLinePen(rightLine);
    if (prefs.ShowEndOfLine)
        memo.SetEndOfTextMark({rightLine.Color, rightLine.Style, rightLine.Width});
    else
        memo.SetEndOfTextMark({memo.Color(), psClear, 1});

    if (split) {
        d.HandleEvent(sender, evApplyHighlighting, {.I2 = editor.HighlightingApplied ? 1 : 0});
        if (!alive)
            return;
    }

    options = memo.Options();
    if (prefs.UseVirtualSpacing)
        options = (options & ~TPlusMemoOptions(pmoWrapCaret)) | pmoKeepColumnPos | pmoPutExtraSpaces;
    else
        options = (options | pmoWrapCaret) & ~TPlusMemoOptions(pmoKeepColumnPos | pmoPutExtraSpaces);
    memo.SetOptions(options);
    editor.ScrollToMiddle();
}

int ApplyEditorPrefs(TOvEventHandler& d, QObject*, TEventId, QString&, TExtArgs&)
{
    d.HandleEvent(nullptr, evLoadToolbarLayout, {.I2 = 1});
    EditorPrefs().LoadFromRegistry();

    TPageCollectionManager* pages = PageList(d);
    const int kind = d.Pages().CurrentPageKind();
    if (pages && pages->Count() > 0 && (kind == pkUnicode || kind == pkAnsi)) {
        if (TBrnCustomMemo* editor = ActiveMemo(d)) {
            if (TBarManager* bars = d.MainWindow().Bars())
                bars->SetDown(QStringLiteral("LineNoToolBtn"), editor->ShowGutterFlag);
            editor->CheckGutterIndent();
            d.HandleEvent(SenderOf(editor), evSetHighlightLevel, {.J1 = editor->HighlightLevel});
        }
    }
    ForEveryEditor(d, [&d](TBrnCustomMemo& editor, bool split) { ApplyPrefsToEditor(d, editor, split); });
    // The line-number button as the preferences left the active document.
    if (kind == pkUnicode || kind == pkAnsi)
        if (TBrnCustomMemo* editor = ActiveMemo(d))
            if (TBarManager* bars = d.MainWindow().Bars())
                bars->SetDown(QStringLiteral("LineNoToolBtn"), editor->ShowGutterFlag);
    // The ruler's wrap button is the preference's switch: it shows what the
    // preferences set.
    if (TBarManager* bars = d.MainWindow().Bars())
        bars->SetDown(QStringLiteral("cxWrapAtRightMarginBtn"), EditorPrefs().RightMarginWrap);
    return 0;
}

// ---------------------------------------------------------------------------
// Document classes and syntax changes

int RemoveDocClass(TOvEventHandler& d, QObject*, TEventId, QString&, TExtArgs& a)
{
    // Only a user class can go; built-in classes and unknown names fail.
    const QString stored = KnownDocClass(d, a.S, true);
    // The wizard asks the user whether the class's files go too.
    SharedDocClassWizard(d).RemoveDocClass(stored);
    return 0;
}

// The syntax definition an extension edited: saved to its class's file,
// cached for the class, and given to every open editor of the class.
int ApplySyntaxChanges(TOvEventHandler& d, QObject*, TEventId, QString& out, TExtArgs&)
{
    EditorPrefs().LoadFromRegistry();
    TXMLSyntaxDoc doc = NewSyntaxDoc();
    doc.Document()->SetXml(out);
    doc = GetSyntaxDoc(doc.Document());
    // The class as the store spells it: the XML may spell it otherwise, and
    // file names differ by case here.
    const QString className = KnownDocClass(d, doc.SyntaxName(), false);
    if (doc.SyntaxName() != className)
        doc.SetSyntaxName(className);

    TFileHandler& store = SharedClassStore(d);
    const QString fileName = store.GetSyntaxDocFileName(className);
    if (fileName.isEmpty())
        Refuse(QStringLiteral("The document class \"%1\" has no syntax file.").arg(className));
    doc.Document()->SaveToFile(fileName);
    d.Highlighting().ReplaceSyntaxDoc(className, doc);

    const bool overwrite = EditorPrefs().OverwriteSyntaxSettings;
    const QString ccFile = store.GetCCDocFileName(className);
    ForEveryEditor(d, [&](TBrnCustomMemo& editor, bool) {
        if (editor.DocClass.compare(className, Qt::CaseInsensitive) != 0)
            return;
        QObject* sender = SenderOf(&editor);
        const QPointer<QObject> alive = sender;
        editor.SyntaxDoc = doc;
        if (overwrite)
            d.HandleEvent(sender, evApplyEditorLook);
        else
            editor.ApplySyntaxStyling();
        if (!alive)
            return;
        if (editor.CodeCompletion && !(editor.DocClass == QLatin1String("PAS") && !editor.FileName.isEmpty()) &&
            QFileInfo::exists(ccFile))
            editor.PrepareCodeCompletion();
        editor.HighlightingApplied = false;
        d.HandleEvent(sender, evApplyHighlighting);
        if (!alive)
            return;
        editor.UpdateCollapseHandler();
        editor.SetDelimiters(doc.Delimiters().DelimiterString());
        editor.LoadCodeCompletionTriggers();
    });
    return 0;
}

// ---------------------------------------------------------------------------
// The extension manager

int ShowExtensionManager(TOvEventHandler&, QObject*, TEventId, QString&, TExtArgs&)
{
    // A manager made here stays hidden; the load timer loads its extensions.
    if (TExtensionManagerFrm* manager = ExistingExtensionManagerFrm())
        manager->show();
    else
        ExtensionManagerFrm();
    return 0;
}

int LoadExtensions(TOvEventHandler&, QObject*, TEventId, QString&, TExtArgs&)
{
    if (TExtensionManagerFrm* manager = ExistingExtensionManagerFrm())
        manager->LoadExtensionBar();
    return 0;
}

int AddDocClass(TOvEventHandler& d, QObject*, TEventId, QString&, TExtArgs&)
{
    SharedDocClassWizard(d).exec();
    if (TExtensionManagerFrm* manager = ExistingExtensionManagerFrm())
        manager->RefreshGUIDocClassList();
    return 0;
}

// Packs the files of the comma list Out into a new archive in the data
// folder's Temp/, named after the base name S and the time; Out receives the
// archive's name. 0 when every step succeeded, 1 otherwise; nothing is shown.
int ZipFiles(TOvEventHandler& d, QObject*, TEventId, QString& out, TExtArgs& a)
{
    const QString files = out;
    try {
        if (!IsSafeFileNamePart(a.S))
            return 1;
        out = UniqueArchiveName(d.DataFolder() + QStringLiteral("Temp/"), a.S, d.Clock().Now());
        ComPtr<ICoGUI> gui;
        if (TExtensionManagerFrm* manager = ExistingExtensionManagerFrm())
            manager->GetGUI(gui);
        if (!gui)
            return 1;
        QDir().mkpath(d.DataFolder() + QStringLiteral("Temp"));
        TBstr archive(out);
        int32_t started = 0;
        if (FAILED(gui->Zip_Start(archive.InOut(), -1, &started)) || !started) {
            out = archive.ToQString();
            return 1;
        }
        // brnGUI may have changed the name.
        out = archive.ToQString();
        int32_t added = 0;
        int32_t ended = 0;
        const bool addOk = SUCCEEDED(gui->Zip_Add(TBstr(files).Get(), &added)) && added;
        const bool endOk = SUCCEEDED(gui->Zip_End(&ended)) && ended;
        return addOk && endOk ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

// Encrypts (279) or decrypts (280) the editor's whole text through the
// encoder library; an empty answer (cancelled, blank) changes nothing. An
// ANSI editor asks what becomes of characters its code page cannot hold.
int CryptDocument(TOvEventHandler& d, QObject* sender, TEventId id, QString&, TExtArgs&)
{
    TExtensionManagerFrm* manager = ExistingExtensionManagerFrm();
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    if (!manager || !editor)
        return 0;
    const QPointer<QWidget> alive = EditorWidget(*editor);
    // A document can be large: its text goes to the library and comes back
    // in the library's own strings, with no copy on the way.
    const TPlusDocument& document = editor->Memo().Document();
    const qsizetype length = document.TextLength();
    if (length > std::numeric_limits<int32_t>::max())
        Refuse(QStringLiteral("The document is too large for the encoder."));
    TBstr text = TBstr::Allocate(uint32_t(length));
    document.CopyText(text.Get());
    TBstr result;
    if (id == evEncryptDocument)
        manager->EncodeString(text, result);
    else
        manager->DecodeString(text, result);
    text = TBstr();
    // The key dialog ran its own loop: the page may have gone meanwhile.
    if (result.View().isEmpty() || !alive)
        return 0;
    TCustomPlusMemo& memo = editor->Memo();
    memo.BeginUpdate();
    {
        TFinally end([&memo] { memo.EndUpdate(); });
        memo.SetText(result.View());
    }
    // The status bar's line count follows the new text.
    editor->SetLineCounts();
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------

QString UniqueArchiveName(const QString& folder, const QString& baseName, const QDateTime& time)
{
    // Two archives asked for within one second must not end up in one file.
    const QString stem = folder + baseName + u'_' + time.toString(QStringLiteral("ddMMyyyy_HHmmss"));
    QString name = stem + QStringLiteral(".zip");
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stem + u'_' + QString::number(n) + QStringLiteral(".zip");
    return name;
}

bool IsSafeFileNamePart(const QString& name)
{
    if (name.trimmed().isEmpty() || name.contains(u'/') || name.contains(u'\\') || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString KnownDocClass(TOvEventHandler& d, const QString& name, bool userOnly)
{
    if (!IsSafeFileNamePart(name))
        Refuse(QStringLiteral("\"%1\" is not a document class name.").arg(name));
    QStringList classes;
    SharedClassStore(d).GetClasses(classes);
    if (!userOnly)
        classes = TFileExtManager::BuiltInTypeNames() + classes;
    for (const QString& known : classes)
        if (known.compare(name, Qt::CaseInsensitive) == 0 && IsSafeFileNamePart(known))
            return known;
    Refuse(userOnly ? QStringLiteral("\"%1\" is not a user document class.").arg(name)
                    : QStringLiteral("\"%1\" is not a known document class.").arg(name));
}

void RegisterExtensionCommands(TCommandTable& table)
{
    table.AddExt(evShowExtensionManager, ShowExtensionManager);
    table.AddExt(evLoadExtensions, LoadExtensions);
    table.AddExt(evGetDocFileName, GetDocFileName);
    table.AddExt(evGetDocText, GetDocText);
    table.AddExt(evSetDocText, SetDocText);
    table.AddExt(evIsDocModified, IsDocModified);
    table.AddExt(evGetStatusText, GetStatusText);
    table.AddExt(evOpenFtpClient, OpenFtpClient);
    table.AddExt(evReloadGeneralPrefs, ReloadGeneralPrefs);
    table.AddExt(evReloadEditorPrefs, ReloadEditorPrefs);
    table.AddExt(evApplyGeneralPrefs, ApplyGeneralPrefs);
    table.AddExt(evApplyEditorPrefs, ApplyEditorPrefs);
    table.AddExt(evRemoveDocClass, RemoveDocClass);
    table.AddExt(evAddDocClass, AddDocClass);
    table.AddExt(evZipFiles, ZipFiles);
    table.AddExt(evSetPageCaption, SetPageCaption);
    table.AddExt(evEncryptDocument, CryptDocument);
    table.AddExt(evDecryptDocument, CryptDocument);
    table.AddExt(evApplySyntaxChanges, ApplySyntaxChanges);
}
