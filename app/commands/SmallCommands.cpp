// The small commands of the bars, menus and popups: wrapping at the right
// margin, the circular progress, tab names, the file's folder and
// properties, the case of the selection, the editor's look, static format,
// synchronised scrolling, the thesaurus, text inserts, exports, the marker,
// sorting and duplicate lines, bullets, the ruler's indents, the browser
// view, help, the donation page, the file path and the resource file.

#include "app/commands/ChangeProgress.h"
#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/SmallCommandRoutines.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dialogs/FileTypes.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainImages.h"
#include "app/commands/SplitBar.h"
#include "app/shared/StatusPanelEdges.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "core/text/LineCollate.h"
#include "editor/BrnMemo.h"
#include "editor/EditorPrefs.h"
#include "platform/memo/PlusExport.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "tools/extensions/ExtensionManagerU.h"
#include "libs/gui/brnGUI_TLB.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QResource>
#include <QTabBar>

#include <optional>

namespace {

using enum TEventId;

// The page where the program's development can be supported.
constexpr const char* kDonateUrl = "https://orvanta.org/donate";
// Key under which the bar manager holds the bullet drop-down; BulletMenu looks it up, and every
// routine on bullets here goes through that menu.
constexpr const char* kBulletMenu = "dxBulletDropDown";
constexpr const char* kCustomizeItem = "CustomizePopupItem";
constexpr int kCustomizeImage = MainImage::Customize;

// Calls f on each editor of every page, up to four a page: the wide and the ANSI view, each with
// its split. Slots without an editor are skipped, so f gets a valid reference. The page count is
// read anew on each round while the index runs on, so f must not open, close or reorder pages.
template <class F>
void ForEachPageEditor(TOvEventHandler& d, F&& f)
{
    TPageCollectionManager* pages = PageList(d);
    if (!pages)
        return;
    for (int i = 0; i < pages->Count(); ++i) {
        TBrnCustomMemo* editors[] = {pages->GetMemoAt(i), pages->GetSplitMemoAt(i), pages->GetAnsiMemoAt(i),
                                     pages->GetAnsiSplitMemoAt(i)};
        for (TBrnCustomMemo* editor : editors)
            if (editor)
                f(*editor);
    }
}

// The current page's main editor and its split editor, main first.
std::vector<TBrnCustomMemo*> PageEditors(TOvEventHandler& d)
{
    // Holds no null entries: without a page list it is empty, otherwise it has one entry for each
    // view that exists, two at most. ToggleLockBuddyScroll relies on the order, because it reads
    // the old state from the first entry.
    std::vector<TBrnCustomMemo*> editors;
    TPageCollectionManager* pages = PageList(d);
    if (!pages)
        return editors;
    if (TBrnCustomMemo* main = pages->GetMainMemo())
        editors.push_back(main);
    if (TBrnCustomMemo* split = pages->GetSplitMemo())
        editors.push_back(split);
    return editors;
}

// ---------------------------------------------------------------------------
// Bars, tabs, files

int ToggleWrapAtRightMargin(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    // This is a reference to the shared preferences, not a copy, so the flipped flag is what later
    // readers of the preferences see.
    TBrnMemoPrefs& prefs = EditorPrefs();
    prefs.RightMarginWrap = !prefs.RightMarginWrap;
    // The preference of the dialog's "Wrap at Right Margin", stored at once
    // so that a reload of the preferences keeps it.
    prefs.SavePreference(QStringLiteral("RightMarginWrap"));
    // The editors get the margin column while the option is on and 0 while it is off. With a
    // margin line of 80, repeated calls send 80, 0, 80 and so on.
    const int wrap = prefs.RightMarginWrap ? prefs.RightMarginLine : 0;
    ForEachPageEditor(d, [wrap](TBrnCustomMemo& editor) { editor.Memo().SetColumnWrap(wrap); });
    return 0;
}

// One event both starts and ends the progress display: a text in S shows it and sets StatusLock,
// an empty S hides it and clears the lock. Whoever starts it must therefore send the empty text
// afterwards, on its error paths too. The lock is kept up to date even when there is no status
// bar.
int ShowProgress(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    IStatusBar* bar = d.MainWindow().StatusBar();
    if (a.S.isEmpty()) {
        if (bar)
            bar->HideProgress();
        d.State().StatusLock = false;
        return 0;
    }
    // The text goes out before StatusLock is set below, so at a first call it is sent while the
    // status line is still unlocked.
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = a.S});
    if (bar) {
        // J1 is the left edge for the progress display, and -1 asks for one worked out from the
        // panels: edge 5 plus half the wide panel, less 40. With that edge at 300 and a wide panel
        // of 200 it comes to 300 + 100 - 40 = 360.
        int left = a.J1;
        if (left == -1) {
            TStatusPanelWidths widths{};
            for (int panel = 0; panel < StatusPanelCount; ++panel)
                widths[size_t(panel)] = bar->PanelWidth(panel);
            left = ComputeStatusPanelEdges(widths)[5] + bar->PanelWidth(WideStatusPanel) / 2 - 40;
        }
        bar->ShowProgress(left);
    }
    d.State().StatusLock = true;
    return 0;
}

// 118: the dialog library's lookup table.
int ShowAsciiTable(TOvEventHandler&, QObject*, TEventId, TMainArgs&)
{
    if (TExtensionManagerFrm* manager = ExtensionManagerFrm())
        manager->ShowGUIForm(0, -1);
    return 0;
}

// 172: the dialog library's bullet dialog; what it answers is not used.
int CustomizeBullets(TOvEventHandler&, QObject*, TEventId, TMainArgs&)
{
    TExtensionManagerFrm* manager = ExtensionManagerFrm();
    if (!manager)
        return 0;
    ComPtr<ICoGUI> gui;
    manager->GetGUI(gui);
    // Without an interface from GetGUI there is no dialog, and the command still ends with 0.
    if (gui) {
        int32_t changed = 0;
        OleCheck(gui->CustomizeBullets(&changed));
    }
    return 0;
}

// Renews the captions of the tabs whose document has a file name. Pages are walked by index, but
// the tab is looked up by tag, since the two orders can differ.
int UpdateTabNames(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TPageCollectionManager* pages = PageList(d);
    TTabSetHandler* tabs = TabStrip();
    if (!pages || !tabs)
        return 0;
    const TGeneralPersistent& general = General();
    for (int i = 0; i < pages->Count(); ++i) {
        // The wide editor is asked first and the ANSI one only where the page has no wide one.
        TBrnCustomMemo* editor = pages->GetMemoAt(i);
        if (!editor)
            editor = pages->GetAnsiMemoAt(i);
        // Documents without a file name are passed over, so their tabs keep the caption they have.
        if (!editor || editor->FileName.isEmpty())
            continue;
        // Tabs can be dragged into another order than the pages: the tab is
        // found by the page's tag.
        tabs->SetTabName(tabs->GetTabIndex_via_Tag(pages->GetPageTagAt(i)),
                         TabCaptionOf(PageDisplayName(d, *editor), general));
    }
    return 0;
}

// The folder is opened only while the file itself is still there: a document never saved, or one
// whose file was deleted or moved since, opens nothing.
int OpenContainingFolder(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = MainMemo(d);
    if (!editor || editor->FileName.isEmpty() || !QFileInfo(editor->FileName).isFile())
        return 0;
    d.Shell().OpenFolder(QFileInfo(editor->FileName).absolutePath());
    return 0;
}

// Gives the exact byte count with the digit grouping of the system's locale, so 1234567 reads
// "1,234,567 bytes" under US English settings.
QString FileSizeText(qint64 size)
{
    return QLocale::system().toString(size) + QStringLiteral(" bytes");
}

// Builds nine characters, three each for owner, group and others, with a dash where the right is
// missing. A file its owner may read and write and everyone else may only read gives "rw-r--r--".
QString PermissionText(QFile::Permissions p)
{
    QString text;
    const std::pair<QFile::Permission, char> bits[] = {
        {QFile::ReadOwner, 'r'}, {QFile::WriteOwner, 'w'}, {QFile::ExeOwner, 'x'},
        {QFile::ReadGroup, 'r'}, {QFile::WriteGroup, 'w'}, {QFile::ExeGroup, 'x'},
        {QFile::ReadOther, 'r'}, {QFile::WriteOther, 'w'}, {QFile::ExeOther, 'x'}};
    // The order of the table is the order of the output, so the entries cannot be rearranged
    // freely.
    for (const auto& [bit, letter] : bits)
        text += p.testFlag(bit) ? QLatin1Char(letter) : QLatin1Char('-');
    return text;
}

int ShowFileProperties(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = MainMemo(d);
    if (!editor || editor->FileName.isEmpty())
        return 0;
    // The figures come from the file on disk, so changes not yet saved in the editor do not show
    // in the size or the times.
    const QFileInfo info(editor->FileName);
    if (!info.isFile())
        return 0;
    // Without an AM/PM part in the format, Qt writes hh as the hour from 00 to 23.
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    QStringList lines;
    lines << QStringLiteral("Name: ") + info.fileName() << QStringLiteral("Folder: ") + info.absolutePath()
          << QStringLiteral("Size: ") + FileSizeText(info.size())
          << QStringLiteral("Modified: ") + info.lastModified().toString(format)
          << QStringLiteral("Accessed: ") + info.lastRead().toString(format)
          << QStringLiteral("Permissions: ") + PermissionText(info.permissions())
          << QStringLiteral("Owner: ") + info.owner() + QStringLiteral(" (") + info.group() + QLatin1Char(')');
    ShowMessageDlg(lines.join(QLatin1Char('\n')), mtInformation, mbOK, 0, QStringLiteral("Properties"));
    return 0;
}

// ---------------------------------------------------------------------------
// The editor

TCaseChange CaseChangeOf(TEventId id)
{
    // Capitalize is the default branch, so any id not named here ends up there. The command table
    // sends just the four case events to ChangeCaseCommand; a fifth one needs its own label.
    switch (id) {
    case evUpperCase:
        return TCaseChange::Upper;
    case evLowerCase:
        return TCaseChange::Lower;
    case evInvertCase:
        return TCaseChange::Invert;
    default:
        return TCaseChange::Capitalize;
    }
}

// The switch has no default label, so a compiler can warn when a new kind of case change is added
// without a caption. Capitalize leaves the switch and takes the return at the end, which also
// gives every path a value.
QString CaseCaption(TCaseChange change)
{
    switch (change) {
    case TCaseChange::Upper:
        return QStringLiteral("Upper Case");
    case TCaseChange::Lower:
        return QStringLiteral("Lower Case");
    case TCaseChange::Invert:
        return QStringLiteral("Invert Case");
    case TCaseChange::Capitalize:
        break;
    }
    return QStringLiteral("Capitalize");
}

// The event id alone tells the four case commands apart; it settles both the change and the
// caption handed to the progress.
int ChangeCaseCommand(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs&)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    if (!editor)
        return 0;
    const TCaseChange change = CaseChangeOf(id);
    // It must stay alive across the call below, which works with the pointer that Run gives out.
    // Its destructor runs when the command returns, after the text has been changed or the work
    // stopped.
    TChangeProgress progress(d, *editor, CaseCaption(change), QStringLiteral("Changing Case, Please Wait..."));
    ChangeEditorCase(*editor, change, UserCaseLocale(), progress.Run());
    return 0;
}

// Brings one open editor into line with the current preferences. It reads the preferences and
// never writes them, so it can be run again at any time.
int ApplyEditorLook(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    if (!editor)
        return 0;
    const TBrnMemoPrefs& prefs = EditorPrefs();
    TCustomPlusMemo& memo = editor->Memo();
    // Starts from the editor's present font, so an empty family or a size of 0 in the preferences
    // leaves that part as it is.
    QFont alt = memo.AltFont();
    if (!prefs.AltFont.isEmpty())
        alt.setFamily(prefs.AltFont);
    if (prefs.AltFontSize > 0)
        alt.setPointSize(prefs.AltFontSize);
    memo.SetAltFont(alt);
    memo.SetHighlightColor(prefs.HighlightColorFG);
    memo.SetHighlightBackgnd(prefs.HighlightColorBG);
    editor->CurrentLineColor = prefs.LineColor;
    // Sets the background of the caret's paragraph at once; CurrentLineColor above is only the
    // stored value.
    memo.SetParBackground(memo.CaretPar(), prefs.LineColor);
    memo.SetColor(prefs.MemoColor);
    // The mark is hidden by drawing it in the background colour, so this has to use the same
    // MemoColor that was just given to the editor. The rest of the pen is kept.
    if (!prefs.ShowEndOfLine) {
        TPlusPen pen = memo.EndOfTextMark();
        pen.Color = prefs.MemoColor;
        memo.SetEndOfTextMark(pen);
    }
    // The preferences' fonts reach open documents as they do new ones; an
    // information file keeps the font it was drawn for.
    if (editor->SplitMemo) {
        ApplySplitFont(*editor, prefs);
    } else {
        memo.SetFontColor(prefs.MainFontColor);
        // QFileInfo gives the suffix without its dot and only the last one, "gz" for "a.tar.gz",
        // so the dot is put back for IsInfoFileExt. A name without a suffix, or a document without
        // a name, takes the preferences' font.
        const QString suffix = QFileInfo(editor->FileName).suffix();
        if (suffix.isEmpty() || !IsInfoFileExt(QString(u'.' + suffix))) {
            QFont font(prefs.DefaultFont);
            if (prefs.DefaultFontSize > 0)
                font.setPointSize(prefs.DefaultFontSize);
            memo.SetFont(font);
            // Comes after SetFont, so that the line height is worked out with the new font in
            // place.
            editor->CalculateLineHeight();
        }
    }
    memo.SetAltFontColor(prefs.AltFontColor);
    if (editor->Gutter) {
        editor->Gutter->SetColors(prefs.GutterColor, prefs.GutterTextColor);
        editor->Gutter->Repaint();
    }
    return 0;
}

// Switches static formatting for one editor and puts selection and view back afterwards. I3 and I2
// choose the state, and J1 of 99 leaves out the wait message.
int ApplyStaticFormat(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    if (!editor)
        return 0;
    // The optional lets the message be left out and, when it is shown, keeps it up until the
    // function returns, past the inner block and the scrolling.
    std::optional<TWaitMessage> wait;
    if (a.J1 != 99)
        wait.emplace(QStringLiteral("Applying Changes..."), QStringLiteral("Formatting Static Text,\r\nPlease Wait..."));
    TCustomPlusMemo& memo = editor->Memo();
    // Read before the format changes, because both are written back once the update is over.
    const qsizetype start = memo.SelStart();
    const qsizetype length = memo.SelLength();
    memo.BeginUpdate();
    {
        // EndUpdate runs when this block closes, also when SetStaticFormat throws, so BeginUpdate
        // is always paired. The block ends before the selection is restored, so that happens
        // outside the update.
        const TFinally resume([&memo] { memo.EndUpdate(); });
        // With I3 set, I2 names the state wanted: 0 is off, anything else on. Without I3 the
        // present state is flipped.
        memo.SetStaticFormat(a.I3 ? a.I2 != 0 : !memo.StaticFormat());
    }
    memo.SetParBackground(memo.CaretPar(), editor->GetClearLineColor());
    memo.SetSelStart(start);
    memo.SetSelLength(length);
    ScrollCaretToMiddle(*editor);
    return 0;
}

int ToggleLockBuddyScroll(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    // While a menu is open the command is ignored, unless the caller passes a nonzero I2 to have
    // it carried out all the same.
    if (a.I2 == 0 && d.MainWindow().Flags().MenuIsOpen)
        return 0;
    const std::vector<TBrnCustomMemo*> editors = PageEditors(d);
    if (editors.empty())
        return 0;
    // The page's two views scroll together or not: both take the opposite of
    // the main view's state, so that they never end up one locked and one
    // free, and the button says which.
    const bool locked = !editors.front()->ScrollSync;
    for (TBrnCustomMemo* editor : editors) {
        editor->ScrollSync = locked;
        editor->SyncHorizontal = locked;
        editor->SyncVertical = locked;
    }
    if (TBarManager* bars = d.MainWindow().Bars())
        ShowScrollLock(*bars, locked);
    return 0;
}

int Thesaurus(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    if (!editor || !BrnHilitManager)
        return 0;
    // The highlighter has a separate entry for each kind of editor, so the real class is found by
    // a cast. An editor that is neither gets no thesaurus.
    if (auto* wide = dynamic_cast<TBrnMemo*>(editor))
        BrnHilitManager->ShowThesaurus(*wide);
    else if (auto* ansi = dynamic_cast<TBrnMemoAnsi*>(editor))
        BrnHilitManager->ShowThesaurusAnsi(*ansi);
    return 0;
}

int InsertText(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor)
        return 0;
    // Into an ANSI editor as well the text goes whole: the editor asks what
    // becomes of characters its code page cannot hold.
    editor->InsertTextAtCursor(a.S);
    return 0;
}

// Despite the name nothing is flipped here: the button's state is copied to both views of the
// page. Without a bar manager the button counts as up and the marker mode goes off.
int ToggleMarker(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    // Sent before the button is read, so that IsDown below sees whatever the update did to it.
    d.HandleViewEvent(nullptr, evUpdateFormatMenu);
    TBarManager* bars = d.MainWindow().Bars();
    const bool down = bars && bars->IsDown(QStringLiteral("dxMarkerToggleBtn"));
    for (TBrnCustomMemo* editor : PageEditors(d)) {
        editor->SetMarkerMode(down);
        editor->MarkerFormats = std::uint8_t(d.State().MarkerStyle);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Exports

QString ChangeExtension(const QString& name, const QString& extension)
{
    // A dot counts only after the last slash and not as the very first character. With ".html",
    // "notes.txt" becomes "notes.html", "a.b/notes" becomes "a.b/notes.html" because its dot is in
    // the folder, and ".profile" becomes ".profile.html". Only the last extension goes: "a.tar.gz"
    // gives "a.tar.html".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    return (dot > slash && dot > 0 ? name.left(dot) : name) + extension;
}

// Asks for the name of an export and writes no file. It returns 0 with the name appended to the
// list in I4, or 2 when there is no editor, the dialog is cancelled, the name is blank or
// overwriting is declined. Export raises it with J1 as 101 for HTML or 102 for RTF.
int SaveExport(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    if (!editor)
        return 2;
    TDialogHandler& dialogs = d.GetDialogHandler();
    TOvSaveDialog& dialog = *dialogs.SaveDialog();
    if (!editor->FileName.isEmpty())
        dialogs.SetInitialDir(QFileInfo(editor->FileName).absolutePath());
    dialogs.PrepareFileDialog(fdkSaveAs, editor->LineBreakKind, editor->EncodingKind);
    const QString kindName = a.J1 == 101   ? QStringLiteral("HTML")
                             : a.J1 == 102 ? QStringLiteral("RTF")
                                           : editor->DocClass;
    dialog.FilterIndex = FilterIndexOfName(kindName);
    QString proposed = editor->DisplayName;
    // While the modified mark is shown it takes up the last two characters of the display name and
    // must not get into the file name. The flag is tested first, since chopping an unmarked name
    // would eat into its extension.
    if (editor->ModifiedMarkShown)
        proposed.chop(2);
    proposed = QFileInfo(proposed).fileName();
    const QString docClass = editor->DocClass.toUpper();
    if (docClass == u"RTF" || a.J1 == 102) {
        dialog.FilterIndex = FilterRichText;
        dialog.FileName = ChangeExtension(proposed, QStringLiteral(".rtf"));
    } else if (docClass == u"HTML" || a.J1 == 101) {
        dialog.FilterIndex = FilterHtml;
        dialog.FileName = ChangeExtension(proposed, QStringLiteral(".html"));
    } else {
        dialog.FileName = proposed;
    }
    if (!dialogs.ExecuteSaveDialog())
        return 2;
    QString chosen = dialog.FileName.trimmed();
    if (chosen.isEmpty())
        return 2;
    // A name typed without a suffix gets the one of the filter chosen in the dialog: "report" with
    // the extension "html" becomes "report.html". This has to come before the test for an existing
    // file, which must look at the final name.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + ExtensionOfFilterIndex(dialog.FilterIndex);
    if (QFileInfo::exists(chosen)) {
        const int answer =
            ShowMessageDlg(QStringLiteral("%1 already exists. \r\nDo you want to overwrite this file?").arg(chosen),
                           mtConfirmation, mbYes | mbNo, 0, QStringLiteral("File Overwrite Warning!"), mbNo);
        // Anything but a clear Yes counts as a refusal, closing the box included.
        if (answer != mrYes)
            return 2;
    }
    // The list is optional; without one the caller learns only that a name was chosen.
    if (a.I4)
        a.I4->append(chosen);
    return 0;
}

// Gets the name through the evSaveExport event, then has a matching exporter write the editor's
// text. A cancelled dialog returns 0, like success; only a failed write returns 2.
int Export(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs&)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    if (!editor)
        return 0;
    const bool html = id == evExportHTML;
    QStringList names;
    // The save dialog lets other events run, and the editor may be closed meanwhile. The QPointer
    // turns null when the widget is destroyed, so it is checked before the editor is touched
    // again.
    const QPointer<QWidget> alive = EditorWidget(*editor);
    if (d.HandleEvent(SenderOf(editor), evSaveExport, {.I4 = &names, .J1 = html ? 101 : 102}) != 0 ||
        names.isEmpty() || !alive)
        return 0;
    // The exporters only read the editor, so it needs no hidden copy.
    TPlusHTMLExporter ownHtml;
    TPlusRTFExporter ownRtf;
    const bool ansi = editor->MemoKind == mkAnsi;
    TPlusExporter* exporter = nullptr;
    // The highlighter's exporters are used when it exists, chosen by output format and kind of
    // editor; the two local ones stand in otherwise. The casts give both arms of each choice the
    // common base pointer. The local exporters are declared outside the branch so that the pointer
    // stays valid through SaveToFile.
    if (BrnHilitManager)
        exporter = html ? static_cast<TPlusExporter*>(ansi ? &BrnHilitManager->GetHTMLExporterAnsi()
                                                           : &BrnHilitManager->GetHTMLExporter())
                        : (ansi ? &BrnHilitManager->GetRTFExporterAnsi() : &BrnHilitManager->GetRTFExporter());
    else
        exporter = html ? static_cast<TPlusExporter*>(&ownHtml) : &ownRtf;
    // The title is the full file name, or the display name for a document never saved. It is set
    // for HTML only.
    if (html)
        exporter->Title = editor->FileName.isEmpty() ? editor->DisplayName : editor->FileName;
    // The caret line's mark is the view's, not the text's colour.
    exporter->CaretLineColor = editor->GetCurrentLineColor();
    QString error;
    if (!exporter->SaveToFile(editor->Memo(), names.first(), &error)) {
        ShowMessageDlg(QStringLiteral("The export could not be written to %1:\n%2").arg(names.first(), error), mtError,
                       mbOK);
        return 2;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Sorting

int ProcessLines(TOvEventHandler& d, QObject*, TEventId id, TMainArgs&)
{
    const bool duplicates = id == evRemoveDuplicateLines;
    qsizetype removed = 0;
    bool cancelled = false;
    if (duplicates)
        d.HandleViewEvent(nullptr, evSetStatusText,
                          {.I2 = 1, .S1 = QStringLiteral("Finding and Removing Duplicates, Please Wait...")});
    // Runs on every way out, the early return without an editor and an exception included, so the
    // "Please Wait" text is always replaced. It captures by reference and so reads the final
    // values: 3 removed lines give "3 Lines Removed", a cancelled run an empty text. Being
    // declared before the progress object, it runs after that one is destroyed.
    const TFinally report([&] {
        if (duplicates)
            d.HandleViewEvent(nullptr, evSetStatusText,
                              {.I2 = 1, .S1 = cancelled ? QString() : LinesRemovedText(removed)});
    });
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor)
        return 0;
    const TLineOperation operation = id == evSortAscending    ? TLineOperation::SortAscending
                                     : id == evSortDescending ? TLineOperation::SortDescending
                                                              : TLineOperation::RemoveDuplicates;
    TChangeProgress progress(d, *editor,
                             duplicates                ? QStringLiteral("Remove Duplicates")
                             : id == evSortAscending ? QStringLiteral("Sort A-Z")
                                                     : QStringLiteral("Sort Z-A"),
                             duplicates ? QStringLiteral("Finding and Removing Duplicates, Please Wait...")
                                        : QStringLiteral("Sorting, Please Wait..."));
    removed = ProcessEditorLines(*editor, operation, UserCollationLocale(), progress.Run());
    // Has to be read here, while the progress object still exists; the report above runs only
    // after it is gone.
    cancelled = progress.Cancelled();
    return 0;
}

// ---------------------------------------------------------------------------
// Bullets

QMenu* BulletMenu(TOvEventHandler& d)
{
    TBarManager* bars = d.MainWindow().Bars();
    return bars ? bars->Popup(QString::fromLatin1(kBulletMenu)) : nullptr;
}

// The "bullet" property is set by FillBulletMenu alone. A missing property reads as false, so the
// customize item is told apart from the bullets without comparing names.
bool IsBulletItem(const QAction* action)
{
    return action && !action->isSeparator() && action->property("bullet").toBool();
}

// Rebuilds the drop-down from the stored bullets, with a separator and the shared customize item
// at the end. It can be called repeatedly, as ToggleBullets does on each use.
int FillBulletMenu(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    QMenu* menu = BulletMenu(d);
    if (!menu)
        return 0;
    // actions() returns a copy of the list, so deleting while walking it is sound. Bullets and
    // separators are made anew below; the customize item comes from the bar manager and is used
    // again, so it is not deleted here but only taken out by clear().
    for (QAction* action : menu->actions())
        if (IsBulletItem(action) || action->isSeparator())
            delete action;
    menu->clear();
    QStringList bullets;
    {
        // The inner block lets go of the registry as soon as the list is read, before the menu is
        // built.
        TRegistryUse registry;
        registry->LoadBullets(bullets);
    }
    // The actions belong to the menu and may outlive the dispatcher, so their handlers hold a
    // guarded pointer and do nothing once it is gone.
    QPointer<TOvEventHandler> dispatcher = &d;
    for (qsizetype i = 0; i < bullets.size(); ++i) {
        auto* item = new QAction(bullets[i], menu);
        item->setProperty("bullet", true);
        item->setProperty("tag", int(i));
        item->setCheckable(true);
        // The position in the list is the bullet's identity. A BulletIndex past the end, such as 7
        // with four bullets, leaves every item unchecked.
        item->setChecked(i == d.State().BulletIndex);
        // With the item as context object, the connection ends when the item is deleted at the
        // next refill. The loop makes the choice exclusive; it also checks the clicked item again,
        // since a click on a checked item has just unchecked it.
        QObject::connect(item, &QAction::triggered, item, [dispatcher, menu, item] {
            if (!dispatcher)
                return;
            dispatcher->State().BulletIndex = item->property("tag").toInt();
            for (QAction* other : menu->actions())
                if (IsBulletItem(other))
                    other->setChecked(other == item);
        });
        menu->addAction(item);
    }
    menu->addSeparator();
    if (TBarManager* bars = d.MainWindow().Bars())
        if (QAction* customize = bars->Item(QString::fromLatin1(kCustomizeItem))) {
            customize->setIcon(MainIcon(kCustomizeImage));
            menu->addAction(customize);
        }
    return 0;
}

// Returns the captions in menu order, which is the order they were loaded in. A missing menu gives
// an empty list, the same as a menu without bullets.
QStringList BulletCaptions(TOvEventHandler& d, bool downOnly)
{
    QStringList captions;
    if (QMenu* menu = BulletMenu(d))
        for (const QAction* action : menu->actions())
            if (IsBulletItem(action) && (!downOnly || action->isChecked()))
                captions << action->text();
    return captions;
}

int ToggleBullets(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    // Refilling first makes the check marks follow BulletIndex even if the drop-down was never
    // opened. The checked item then supplies the bullet; with none checked the text passed on is
    // empty.
    d.HandleEvent(nullptr, evFillBulletMenu);
    const QStringList down = BulletCaptions(d, true);
    const QString bullet = down.isEmpty() ? QString() : down.first();
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor)
        return 0;
    ToggleEditorBullets(*editor, bullet);
    d.HandleEvent(SenderOf(editor), evFocusEditor);
    return 0;
}

int SaveBullets(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    // The menu is the source here, checked or not, and its order is the order stored.
    const QStringList bullets = BulletCaptions(d, false);
    // A drop-down that was never filled holds no bullets: storing that would
    // wipe the user's list.
    if (bullets.isEmpty())
        return 0;
    TRegistryUse registry;
    registry->SaveBullets(bullets);
    return 0;
}

// ---------------------------------------------------------------------------
// Ruler, browser, help, path, resources

int SetColumnSelection(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor)
        return 0;
    d.HandleEvent(SenderOf(editor), evFocusEditor);
    editor->ApplyRulerIndents();
    editor->ClearLineMarker();
    return 0;
}

// Flips the flag on the active editor alone; other editors and the preferences are not touched.
int ToggleContinuousColumnSelection(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    if (TBrnCustomMemo* editor = ActiveMemo(d))
        editor->RulerLiveIndent = !editor->RulerLiveIndent;
    return 0;
}

// Hands the browser view to the shell, after writing the text out when the file on disk does not
// match the editor. Without an editor the path stays empty and nothing is opened.
int OpenInBrowser(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    QString path;
    if (editor) {
        // Fourteen digits, time first, then day, month and year. Two calls within the same second
        // get the same stamp, which is why the list of temporary files goes along: BrowserTarget
        // may reuse a name from it but no other existing file.
        const QString stamp = d.Clock().Now().toString(QStringLiteral("hhmmssddMMyyyy"));
        const TBrowserTarget target = BrowserTarget(editor->FileName, editor->ModifiedMarkShown, editor->DocClass,
                                                    d.DataFolder(), stamp, d.GetTempFileList());
        path = target.Path;
        if (target.Write) {
            // The target folder may not exist yet; for one that does, mkpath simply succeeds.
            QDir().mkpath(QFileInfo(path).absolutePath());
            bool saved = false;
            QString reason;
            {
                // The catcher must be alive while SaveToFile runs, and its reason is copied out
                // before the block ends and destroys it.
                const TStreamErrorCatch errors(*editor);
                saved = editor->SaveToFile(path);
                reason = errors.Reason;
            }
            if (!saved) {
                ShowMessageDlg(QStringLiteral("The page for the browser could not be written to %1.").arg(path) +
                                   (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason),
                               mtError, mbOK);
                return 0;
            }
            // Reached only after a successful write, so a failed attempt is not entered as a
            // temporary file.
            AddTempFile(d, path);
        }
    }
    if (!path.isEmpty())
        d.Shell().OpenFile(path);
    return 0;
}

int QuickHelp(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    // Without internet preferences the setting is empty, which QuickHelpUrl takes as the help page
    // in the data folder.
    const QString setting = InternetPrefs ? InternetPrefs->HelpURL : QString();
    const QUrl url = QuickHelpUrl(setting, d.DataFolder());
    if (!url.isValid() || url.isEmpty()) {
        d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QStringLiteral("No help page found")});
        return 0;
    }
    // "file" has to be among the schemes, because the default help page is a local file.
    d.Shell().OpenUrl(url, {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")});
    return 0;
}

int Donate(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    // An exception from opening the page ends here, so the command returns 0 and shows no message.
    try {
        d.Shell().OpenUrl(QUrl(QString::fromLatin1(kDonateUrl)), {QStringLiteral("https")});
    } catch (...) {
    }
    return 0;
}

int CopyFilePath(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TTabSetHandler* tabs = TabStrip();
    if (!tabs || !tabs->TabSet())
        return 0;
    // Without a main editor the first tab is taken. With one, the lookup by tag decides, and an
    // index outside the tab bar ends the command before the tooltip is read.
    int index = 0;
    if (TBrnCustomMemo* editor = MainMemo(d))
        index = tabs->GetTabIndex_via_Tag(editor->Tag);
    if (index < 0 || index >= tabs->TabSet()->count())
        return 0;
    // The path alone: a line break after it would run the command line the
    // path is pasted into.
    QString hint = tabs->TabSet()->tabToolTip(index);
    // Strips line ends in any mix, one character a round, so a closing "\r\n" takes two rounds.
    // Line breaks inside the text stay.
    while (hint.endsWith(QLatin1Char('\n')) || hint.endsWith(QLatin1Char('\r')))
        hint.chop(1);
    // With nothing left to copy, the clipboard keeps what it held.
    if (hint.isEmpty())
        return 0;
    QGuiApplication::clipboard()->setText(hint);
    return 0;
}

int LoadResourceLibrary(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    // The state string doubles as the flag: empty means nothing is registered. A second load event
    // therefore returns here instead of registering the file twice.
    QString& loaded = d.State().ResourceLibrary;
    if (!loaded.isEmpty())
        return 0;
    // By its absolute path in the program's folder only: a search path could
    // hand the program someone else's file.
    const QString path = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("BrnResources.rcc"));
    // The path is stored only after a successful registration. After a failure it stays empty, so
    // a later event tries again and UnloadResourceLibrary has nothing to undo.
    if (QResource::registerResource(path))
        loaded = path;
    return 0;
}

} // namespace

void UnloadResourceLibrary(TOvEventHandler& d)
{
    QString& loaded = d.State().ResourceLibrary;
    if (loaded.isEmpty())
        return;
    // Qt needs the same path that was registered, hence the stored one. Clearing it afterwards
    // makes a second call harmless and allows the file to be loaded again.
    QResource::unregisterResource(loaded);
    loaded.clear();
}

// Ties each event id to its handler. ChangeCaseCommand, Export and ProcessLines serve several ids
// and tell them apart by the id they are passed, so a new id for one of them also needs a branch
// there. evSaveExport and evFillBulletMenu are also raised from within this group, by Export and
// ToggleBullets, which depend on these entries.
void RegisterSmallCommands(TCommandTable& table)
{
    table.AddMain(evToggleWrapAtRightMargin, ToggleWrapAtRightMargin);
    table.AddMain(evShowProgress, ShowProgress);
    table.AddMain(evUpdateTabNames, UpdateTabNames);
    table.AddMain(evShowAsciiTable, ShowAsciiTable);
    table.AddMain(evCustomizeBullets, CustomizeBullets);
    table.AddMain(evOpenContainingFolder, OpenContainingFolder);
    table.AddMain(evShowFileProperties, ShowFileProperties);
    table.AddMain(evUpperCase, ChangeCaseCommand);
    table.AddMain(evLowerCase, ChangeCaseCommand);
    table.AddMain(evInvertCase, ChangeCaseCommand);
    table.AddMain(evCapitalize, ChangeCaseCommand);
    table.AddMain(evApplyEditorLook, ApplyEditorLook);
    table.AddMain(evApplyStaticFormat, ApplyStaticFormat);
    table.AddMain(evToggleLockBuddyScroll, ToggleLockBuddyScroll);
    table.AddMain(evThesaurus, Thesaurus);
    table.AddMain(evInsertText, InsertText);
    table.AddMain(evExportHTML, Export);
    table.AddMain(evExportRTF, Export);
    table.AddMain(evSaveExport, SaveExport);
    table.AddMain(evToggleMarker, ToggleMarker);
    table.AddMain(evDonate, Donate);
    table.AddMain(evSortAscending, ProcessLines);
    table.AddMain(evSortDescending, ProcessLines);
    table.AddMain(evRemoveDuplicateLines, ProcessLines);
    table.AddMain(evToggleBullets, ToggleBullets);
    table.AddMain(evFillBulletMenu, FillBulletMenu);
    table.AddMain(evSaveBullets, SaveBullets);
    table.AddMain(evSetColumnSelection, SetColumnSelection);
    table.AddMain(evToggleContinuousColumnSelection, ToggleContinuousColumnSelection);
    table.AddMain(evOpenInBrowser, OpenInBrowser);
    table.AddMain(evQuickHelp, QuickHelp);
    table.AddMain(evCopyFilePath, CopyFilePath);
    table.AddMain(evLoadResourceLibrary, LoadResourceLibrary);
}
