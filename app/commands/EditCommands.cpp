// The editing commands the program's shortcuts and menus send to the editor
// that has the focus (word wrap, selection and clipboard, indentation, undo
// and redo, line numbers, white space), and the switches whose state the
// status bar shows (overwrite, clipboard catching, Paste+, read-only).

#include "app/commands/BookmarkCommands.h"
#include "app/commands/ChangeProgress.h"
#include "platform/ui/Dialogs.h"
#include "app/shared/StatusPanelEdges.h"
#include "core/codec/BrnStreamer.h"
#include "core/log/BrnLoggerU.h"
#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainImages.h"
#include "app/shared/MessageTools.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "core/settings/BrnMemoPrefsU.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/BrnPlusGutter.h"
#include "editor/EditorPartMakers.h"
#include "editor/EditorParts.h"
#include "platform/memo/PlusMemo.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/ImageRoutines.h"
#include "syntax/manager/BrnEditorHighlighting.h"
#include "syntax/manager/BrnMemoHilitManager.h"
#include "tools/dialogs/BreakLineClassU.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QDir>
#include <QDateTime>
#include <QMimeData>
#include <QPointer>

#include <optional>

namespace {

using enum TEventId;

void RepaintStatus(TOvEventHandler& d)
{
    if (d.State().Updating)
        return;
    if (IStatusBar* bar = d.MainWindow().StatusBar())
        bar->Invalidate();
}

void ShowIndicator(TOvEventHandler& d, const QString& name, bool on, int button, bool quiet)
{
    const QString state = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    if (!quiet)
        d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = name + QStringLiteral(": ") + state});
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = u'<' + state + u'>', .J1 = button});
    RepaintStatus(d);
}

// The text of the caret's paragraph with its line break.
QString CaretLine(TBrnCustomMemo& editor)
{
    const TCustomPlusMemo& memo = editor.Memo();
    return memo.Paragraph(memo.CaretPar()) + editor.GetLineBreakText();
}

void SelectCaretLine(TBrnCustomMemo& editor)
{
    TCustomPlusMemo& memo = editor.Memo();
    const qsizetype par = memo.CaretPar();
    memo.SetCaretPar(par);
    const bool last = par + 1 >= memo.ParagraphCount();
    const qsizetype length = memo.Paragraph(par).size() + (last ? 0 : editor.GetLineBreakText().size());
    memo.SetSelLength(length);
}

// ---------------------------------------------------------------------------

int ToggleWordWrap(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor)
        return 0;
    TCustomPlusMemo& memo = editor->Memo();
    memo.SetWordWrap(!memo.WordWrap());
    memo.updateGeometry();
    if (editor->RulerVisible && editor->Ruler)
        editor->Ruler->UpdateMarkerLines();
    return memo.WordWrap() ? 1 : 0;
}

int SelectAll(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor)
        return 0;
    d.HandleViewEvent(SenderOf(editor), evRefreshCurrentLineHighlight);
    editor->Memo().SelectAll();
    return 0;
}

// 37, 38: the print preview, or printing straight away, of the active
// editor through the highlighting manager. The preview shows at once and
// lays its pages out while it shows; a print, straight away or from the
// preview, that lays out a long text shows a progress window with Cancel,
// which stops it. A print that fails says so, and why where that is known.
int Print(TOvEventHandler& d, QObject*, TEventId id, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor || !BrnHilitManager)
        return 0;
    auto* wide = dynamic_cast<TBrnMemo*>(editor);
    auto* ansi = wide ? nullptr : dynamic_cast<TBrnMemoAnsi*>(editor);
    const bool preview = id == evPrint;
    // The progress window lets events through while the pages are laid out:
    // the editor, whose text and highlighting the layout reads, stays meanwhile.
    const std::shared_ptr<void> hold = editor->HoldDuringWait();
    const QPointer<QObject> memo(&editor->Memo()); // the editor goes with it
    std::unique_ptr<TChangeProgress> progress;
    TPlusPrintRun run;
    run.CarryOn = [&](qint64 done, qint64 total) {
        if (!memo)
            return false;
        if (!progress)
            progress = std::make_unique<TChangeProgress>(
                d, *editor, preview ? QStringLiteral("Print Preview") : QStringLiteral("Print"),
                QStringLiteral("Laying Out the Pages, Please Wait..."));
        const bool go = progress->Run()->CarryOn(done, total);
        if (!go || done >= total)
            progress.reset();
        return go;
    };
    if (preview) {
        BrnHilitManager->PrintPreview(wide, ansi, &run);
        return 0;
    }
    const bool printed = BrnHilitManager->Print(wide, ansi, &run);
    progress.reset();
    if (!printed && !run.Cancelled)
        ShowMessageDlg(!run.Error.isEmpty()            ? run.Error
                       : run.PrinterName.isEmpty() ? QStringLiteral("Could not print: no printer is available.")
                                                   : QStringLiteral("Could not print on the printer \"%1\".").arg(run.PrinterName),
                       mtError, mbOK);
    return 0;
}

// The spelling button shows whether live spelling is on.
void ShowSpellButton(TOvEventHandler& d, bool on)
{
    if (IStatusBar* bar = d.MainWindow().StatusBar())
        bar->SetButtonGlyph(spSpellChecker, DrawImageToGlyph(StatusBarImageList(), QSize(16, 16),
                                                             on ? StatusImage::SpellOn : StatusImage::SpellOff));
}

// The live-spelling highlighter of the editor's kind follows the editor.
void ApplyLiveSpelling(TBrnCustomMemo& editor)
{
    if (!BrnHilitManager)
        return;
    const auto& highlighter = editor.MemoKind == mkAnsi ? BrnHilitManager->LiveSpellAnsi : BrnHilitManager->LiveSpell;
    if (highlighter)
        highlighter->SetActive(editor.LiveSpelling);
}

// 43: live spelling on or off for the editor, its misspelt words marked
// again or unmarked.
int ToggleLiveSpelling(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    TWaitMessage wait(QStringLiteral("Applying Changes..."), QStringLiteral("Applying Syntax Changes,\r\nPlease Wait..."));
    editor->LiveSpelling = !editor->LiveSpelling;
    ApplyLiveSpelling(*editor);
    editor->ReApplyKeywords();
    ShowSpellButton(d, editor->LiveSpelling);
    return 0;
}

// 44: the spelling state and button follow the editor (a page change).
int UpdateSpellButton(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    if (!editor)
        return 0;
    ApplyLiveSpelling(*editor);
    ShowSpellButton(d, editor->LiveSpelling);
    return 0;
}

// 47: the data folder's "Temp" folder joins the list; the folder of its
// first entry is made when missing.
int EnsureTempFolder(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    auto* list = static_cast<QStringList*>(a.I4);
    if (!list)
        return 0;
    list->append(d.DataFolder() + QStringLiteral("Temp/"));
    QDir().mkpath(list->first());
    return 0;
}

// 46: the selection, trimmed, as an XML file of its own opened by the
// desktop; the file goes when the program ends.
int OpenSelectionAsXML(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor)
        return 0;
    const QString folder = EnsuredTempFolder(d);
    if (folder.isEmpty())
        return 0;
    const QString fileName =
        folder + QDateTime::currentDateTime().toString(QStringLiteral("hhmmssddMMyyyy")) + QStringLiteral(".xml");
    const int kind = editor->EncodingKind;
    const QByteArray bytes =
        TBrnStreamer::EncodeText(editor->Memo().SelText().trimmed(), kind, editor->SaveWithBOM(kind));
    if (QString reason; !WriteWholeFile(fileName, bytes, &reason)) {
        ShowMessageDlg(QStringLiteral("Could not write ") + fileName + QStringLiteral(": ") + reason, mtError, mbOK);
        return 0;
    }
    d.GetTempFileList().append(fileName);
    d.Shell().OpenFile(fileName);
    return 0;
}

// The tag of the menu item that sent a command; nothing for another sender.
std::optional<int> MenuTag(QObject* sender)
{
    const auto* item = qobject_cast<QAction*>(sender);
    return item ? std::optional<int>(item->property("tag").toInt()) : std::nullopt;
}

// A new encoding or line break changes what a save writes as much as an edit
// of the text does: the document is modified, so that the tab shows it, a
// close asks and a save writes it. An empty document without a file has
// nothing that could be lost.
void MarkFormatChanged(TOvEventHandler& d, TBrnCustomMemo& editor)
{
    if (editor.FileName.isEmpty() && editor.Memo().TextLength() == 0)
        return;
    editor.MarkModified();
    d.HandleViewEvent(SenderOf(&editor), evDocumentChanged);
}

// The main editor's encoding or line break (field) set by set from the menu
// item's tag; a change of it marks the document modified.
int SetFormatByTag(TOvEventHandler& d, QObject* sender, int TBrnCustomMemo::*field,
                   void (TBrnCustomMemo::*set)(int))
{
    TBrnCustomMemo* editor = MainMemo(d);
    const std::optional<int> tag = MenuTag(sender);
    if (!editor || !tag)
        return 0;
    const QPointer<QWidget> alive = EditorWidget(*editor);
    const int before = editor->*field;
    (editor->*set)(*tag);
    if (alive && editor->*field != before)
        MarkFormatChanged(d, *editor);
    if (alive)
        d.HandleViewEvent(SenderOf(editor), evShowDocumentStatus);
    return 0;
}

// 63: the page's main editor takes the encoding of the menu item's tag
// (0 ANSI, 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE, any other none).
int SetEncoding(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    return SetFormatByTag(d, sender, &TBrnCustomMemo::EncodingKind, &TBrnCustomMemo::SetEncodingByIndex);
}

// 64: the main editor's line break by the menu item's tag (0 Windows,
// 1 Macintosh, 2 Unix).
int SetLineBreak(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    return SetFormatByTag(d, sender, &TBrnCustomMemo::LineBreakKind, &TBrnCustomMemo::CalculateLineBreakFormat);
}

// The break-line dialog: made on first use, kept until the program ends;
// what it asks for comes back as the commands below.
QPointer<TBreakLineForm> BreakLineForm;

// 39: shows the break-line dialog.
int ShowBreakLineDialog(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    if (!BreakLineForm) {
        BreakLineForm = new TBreakLineForm(d.MainWindow().Widget());
        BreakLineForm->setWindowFlag(Qt::Tool);
        BreakLineForm->OnBreakLines = [&d](const QString& character) {
            d.HandleEvent(nullptr, evBreakLines, {.S = character});
        };
        BreakLineForm->OnIndentXML = [&d] { d.HandleEvent(nullptr, evIndentXML); };
        BreakLineForm->OnFocusEditor = [&d] { d.HandleEvent(nullptr, evFocusEditor); };
    }
    BreakLineForm->show();
    BreakLineForm->raise();
    BreakLineForm->activateWindow();
    return 0;
}

// 40: a line break after every occurrence of the character S in the
// selection, or without one in the caret's line.
int BreakLines(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    if (TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender))
        BreakLinesInEditor(editor->Memo(), a.S);
    return 0;
}

// 41: the selection, or the whole text, laid out as indented XML.
int IndentXML(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    if (TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender))
        IndentXMLInEditor(editor->Memo());
    return 0;
}

int Copy(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor || !MemoHasFocus(*editor))
        return 2;
    if (a.I2)
        QGuiApplication::clipboard()->setText(CaretLine(*editor));
    else
        editor->Memo().CopyToClipboard();
    return 0;
}

int Cut(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor || !MemoHasFocus(*editor))
        return 2;
    TCustomPlusMemo& memo = editor->Memo();
    if (a.I2 || a.I3) {
        if (memo.ReadOnly())
            return 0;
        if (a.I2)
            QGuiApplication::clipboard()->setText(CaretLine(*editor));
        SelectCaretLine(*editor);
        memo.SetSelText(QString());
    } else {
        memo.CutToClipboard();
    }
    return 0;
}

int Paste(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    try {
        // A picture alone is no text: it goes to the snapshots, not here.
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (data && data->hasImage() && !data->hasText())
            return 2;
        TBrnCustomMemo* editor = ActiveMemo(d);
        if (!editor || !MemoHasFocus(*editor))
            return 2;
        if (a.I2 || (MemoPrefs && MemoPrefs->SpecialPaste))
            editor->SuperPaste();
        else
            editor->Memo().PasteFromClipboard();
        return 0;
    } catch (...) {
        // A clipboard held by another program pastes nothing this time.
        return 2;
    }
}

int Indent(TOvEventHandler& d, QObject*, TEventId id, TMainArgs&)
{
    if (TBrnCustomMemo* editor = ActiveMemo(d)) {
        // A large selection goes in parts under a progress window whose
        // Cancel leaves the text as it was.
        const bool decrease = id == evDecreaseIndent;
        TChangeProgress progress(d, *editor,
                                 decrease ? QStringLiteral("Decrease Indent") : QStringLiteral("Increase Indent"),
                                 decrease ? QStringLiteral("Decreasing Indent, Please Wait...")
                                          : QStringLiteral("Increasing Indent, Please Wait..."));
        if (decrease)
            editor->LeftIndent(progress.Run()->CarryOn);
        else
            editor->RightIndent(progress.Run()->CarryOn);
    }
    return 0;
}

// Whether the editor is where the keys of its window go although no window
// is active, as after a dialog (a progress window among them) closed with no
// window manager to activate the main window again.
bool KeepsFocusOfInactiveWindow(TBrnCustomMemo& editor)
{
    const QWidget* memo = EditorWidget(editor);
    const QWidget* focus = memo->window()->focusWidget();
    return !QApplication::activeWindow() && focus && (focus == memo || memo->isAncestorOf(focus));
}

int UndoRedo(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs&)
{
    // The editor's own keys come with the editor as the sender: it had the
    // key, so it undoes, whatever window is active. The menu and the tool
    // bar undo in the active editor when it has the focus.
    TBrnCustomMemo* editor = MemoOf(sender);
    if (!editor) {
        editor = ActiveMemo(d);
        if (!editor || !(MemoHasFocus(*editor) || KeepsFocusOfInactiveWindow(*editor)))
            return 2;
    }
    // As the editor's own keys: a text the user may not change (the compare
    // view's among them) is not changed by undoing either.
    if (editor->Memo().ReadOnly() || editor->Memo().DisplayOnly())
        return 0;
    editor->MarkCaretParagraph();
    if (id == evUndo ? editor->Memo().CanUndo() : editor->Memo().CanRedo()) {
        // A step of millions of replacements goes back in parts under a
        // progress window, as the change went; its Cancel leaves the text
        // as it was, with the step still to undo (or redo).
        const bool undo = id == evUndo;
        const std::shared_ptr<void> hold = editor->HoldDuringWait();
        TChangeProgress progress(d, *editor, undo ? QStringLiteral("Undo") : QStringLiteral("Redo"),
                                 undo ? QStringLiteral("Undoing, Please Wait...") : QStringLiteral("Redoing, Please Wait..."));
        editor->DisableChangeEvent();
        QString failure;
        try {
            if (undo)
                editor->Memo().Undo(progress.Run()->CarryOn);
            else
                editor->Memo().Redo(progress.Run()->CarryOn);
        } catch (const std::exception& error) {
            // Out of memory part-way: the text is as far as it came, and the
            // history, which no longer fits it, is gone. The user is told.
            failure = QString::fromLocal8Bit(error.what());
        }
        editor->EnableChangeEvent();
        editor->OnMemoChange(&editor->Memo());
        if (!failure.isNull()) {
            const QString message =
                (undo ? QStringLiteral("Could not undo: %1") : QStringLiteral("Could not redo: %1")).arg(failure);
            if (BrnLogger)
                BrnLogger->LogError(message, QStringLiteral("Exception"), QStringLiteral("TBrnMainForm"),
                                    QStringLiteral("UndoRedo"));
            ShowMessageDlg(message, mtError, mbOK);
        }
    }
    editor->ScrollToMiddle();
    d.HandleViewEvent(nullptr, evDocumentChanged, {.I2 = 1});
    editor->HistoryForward(false);
    return 0;
}

int ToggleLineNumbers(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    InitBookmarkPanelOnce();
    TBrnCustomMemo* main = MainMemo(d);
    if (!main)
        return 0;
    const bool show = a.I2 ? true : !main->ShowGutterFlag;
    main->ShowGutter(show);
    if (TPageCollectionManager* pages = PageList(d))
        if (TBrnCustomMemo* split = pages->GetSplitMemo())
            split->ShowGutter(show);
    if (show)
        if (TBarManager* bars = d.MainWindow().Bars())
            bars->SetDown(QStringLiteral("LineNoToolBtn"), true);
    return show ? 1 : 0;
}

// The gutter's numbers count paragraphs (evShowParagraphNumbers) or display
// lines (evShowLineNumbersInGutter), in the given editor or the active one.
int ShowGutterNumbers(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs&)
{
    TBrnCustomMemo* editor = TargetMemo(d, sender);
    TBrnCustomPlusGutter* gutter = editor ? GutterOf(*editor) : nullptr;
    if (!gutter)
        return 0;
    gutter->SetParagraphNumbers(id == evShowParagraphNumbers);
    editor->CheckGutterIndent();
    return 0;
}

int ToggleWhiteSpace(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    if (MemoPrefs)
        if (TBarManager* bars = d.MainWindow().Bars())
            MemoPrefs->ShowWhiteSpace = bars->IsDown(QStringLiteral("ShowWhiteSpacePopupItem"));
    d.HandleViewEvent(nullptr, evApplyShowWhiteSpace);
    return 0;
}

// ---------------------------------------------------------------------------
// Switches

int ToggleOverwrite(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    TDispatcherState& state = d.State();
    state.OverwriteToggleRunning = true;
    TFinally done([&state] { state.OverwriteToggleRunning = false; });
    if (!a.I3) {
        SetOverwriteEverywhere(d, !state.Overwrite);
    }
    ShowIndicator(d, QStringLiteral("Overwrite"), state.Overwrite, 8, a.I2 != 0);
    return 0;
}

int ToggleCatchClipboard(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    TGeneralPersistent& general = General();
    if (!a.I2) {
        general.WebOutsideCLipboard = !general.WebOutsideCLipboard;
        // Stored at once: the preferences dialog, which reads the store, and
        // the next start show the switch as it was left.
        if (GeneralPrefs) {
            TRegistryUse registry;
            registry->SaveGeneralPreference(general, QStringLiteral("WebOutsideCLipboard"));
        }
    }
    const bool on = general.WebOutsideCLipboard || general.WebOwnCLipboard;
    ShowIndicator(d, QStringLiteral("Catch system cut & copy"), on, 10, a.I2 != 0);
    return 0;
}

int TogglePastePlus(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    bool on = MemoPrefs && MemoPrefs->SpecialPaste;
    if (!a.I2 && MemoPrefs) {
        MemoPrefs->SpecialPaste = on = !on;
        // Stored at once, so that a reload of the editor preferences (the
        // syntax editor's apply, an extension's) does not switch it back.
        MemoPrefs->SavePreference(QStringLiteral("SpecialPaste"));
        if (TBarManager* bars = d.MainWindow().Bars())
            bars->SetDown(QStringLiteral("PastePlusMenuItem"), on);
    }
    ShowIndicator(d, QStringLiteral("Paste+"), on, 9, a.I2 != 0);
    return 0;
}

// The read-only state of a named document is its file's: switching it
// changes the file's write permission.
int ToggleReadOnly(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender);
    TBarManager* bars = d.MainWindow().Bars();
    int image = StatusImage::ReadOnlyUnknown;
    QString text = QStringLiteral("N/A");
    if (editor && !editor->FileName.isEmpty() && !editor->SplitMemo) {
        TCustomPlusMemo& memo = editor->Memo();
        if (!a.I2) {
            const bool readOnly = !memo.ReadOnly();
            QFile file(editor->FileName);
            const QFileDevice::Permissions write =
                QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;
            QFileDevice::Permissions permissions = file.permissions();
            permissions = readOnly ? permissions & ~write : permissions | QFileDevice::WriteOwner | QFileDevice::WriteUser;
            // The editor follows the file only when the file could follow.
            if (!file.exists() || file.setPermissions(permissions))
                memo.SetReadOnly(readOnly);
        }
        if (bars)
            bars->SetEnabled(QStringLiteral("ReadWriteBtn"), true);
        image = memo.ReadOnly() ? StatusImage::ReadOnly : StatusImage::Writable;
        text = memo.ReadOnly() ? QStringLiteral("Read Only") : QStringLiteral("Read/Write");
    }
    d.State().ReadOnlyStateText = text;
    if (IStatusBar* bar = d.MainWindow().StatusBar())
        bar->SetButtonGlyph(1, DrawImageToGlyph(StatusBarImageList(), QSize(16, 16), image));
    RepaintStatus(d);
    return 0;
}

// ---------------------------------------------------------------------------
// The speller's popup

// The speller's suggestions become the "Spelling" items of the editors'
// popup, built by the message filter; the live-spelling highlighters open no
// popup of their own.
int HookSpellChecker(TOvEventHandler&, QObject*, TEventId, TMainArgs&)
{
    if (!BrnHilitManager)
        return 0;
    BrnHilitManager->OnPopupCreateMenu = [] {
        if (IMessageFilterHandlers* host = MessageFilterHandlers())
            host->SpellPopupCreate();
    };
    BrnHilitManager->OnPopupAddMenuItem = [](const TBrnSpellPopupItem& item) {
        if (IMessageFilterHandlers* host = MessageFilterHandlers())
            host->BuildSpellPopup(item);
    };
    for (TLiveSpellHighlighterU* highlighter : {BrnHilitManager->LiveSpell.get(), BrnHilitManager->LiveSpellAnsi.get()})
        if (highlighter)
            highlighter->OnSuggestPopup = [](TLiveSpellHighlighterU* sender, const QString& word, bool& show) {
                if (IMessageFilterHandlers* host = MessageFilterHandlers())
                    host->LiveSpellSuggestPopup(sender, word, show);
                else
                    show = false;
            };
    return 0;
}

int SpellCheckDialog(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor || !BrnHilitManager)
        return 0;
    if (auto* ansi = dynamic_cast<TBrnMemoAnsi*>(editor))
        BrnHilitManager->CheckSpellingAnsi(*ansi);
    else if (auto* wide = dynamic_cast<TBrnMemo*>(editor))
        BrnHilitManager->CheckSpelling(*wide);
    return 0;
}

// "Ignore": the misspelt word at the caret, this occurrence only, is left
// unmarked; it is marked again once it is changed.
void IgnoreWordHere(TBrnCustomMemo& editor)
{
    TBrnEditorHighlighting* highlighting = HighlightingOf(editor);
    if (!highlighting)
        return;
    TCustomPlusMemo& memo = editor.Memo();
    const QString paragraph = memo.Paragraph(memo.CaretPar());
    const qsizetype col = memo.CaretCol();
    const qsizetype lineStart = memo.SelStart() - col;
    // The word as live spelling cuts it: the caret inside it or just after it.
    for (const auto& [start, end] : TLiveSpellHighlighterU::Words(paragraph, 0, paragraph.size())) {
        if (col < start || col > end)
            continue;
        highlighting->LiveSpell.IgnoreOnce(memo.Document(), lineStart + start, paragraph.mid(start, end - start));
        editor.ReApplyKeywords();
        return;
    }
}

// The word at the caret goes into the user's dictionary, or is ignored for
// the run, or here only; the live spelling of every editor looks again.
int SpellWordAction(TOvEventHandler& d, QObject*, TEventId id, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    if (!editor || !BrnHilitManager || !BrnHilitManager->Speller)
        return 0;
    if (id == evSpellIgnore) {
        IgnoreWordHere(*editor);
        return 0;
    }
    const QString word = editor->Memo().WordAtCaret();
    if (word.isEmpty())
        return 0;
    if (id == evSpellAddToDictionary)
        BrnHilitManager->Speller->Add(word);
    else if (id == evSpellIgnoreAll)
        BrnHilitManager->Speller->IgnoreAll(word);
    BrnHilitManager->RefreshLiveSpelling();
    return 0;
}

// The whole word at the caret becomes the clicked suggestion.
int SpellReplaceWord(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = ActiveMemo(d);
    auto* item = qobject_cast<QAction*>(sender);
    if (!editor || !item || editor->Memo().ReadOnly())
        return 0;
    TCustomPlusMemo& memo = editor->Memo();
    const QString word = memo.WordAtCaret();
    if (word.isEmpty())
        return 0;
    const qsizetype lineStart = memo.SelStart() - memo.CaretCol();
    qsizetype start = memo.SelStart();
    while (start > lineStart && memo.WordAt(start - 1) == word)
        --start;
    memo.SetSelStart(start);
    memo.SetSelLength(word.size());
    QString replacement = item->text();
    replacement.remove(u'&');
    memo.SetSelText(replacement);
    if (BrnHilitManager && BrnHilitManager->Speller)
        BrnHilitManager->Speller->Learn(word, replacement);
    return 0;
}

int SpellPopupClear(TOvEventHandler&, QObject*, TEventId, TMainArgs&)
{
    if (IMessageFilterHandlers* host = MessageFilterHandlers())
        host->ClearSpellPopup();
    return 0;
}

} // namespace

void RegisterEditCommands(TCommandTable& table)
{
    table.AddMain(evToggleWordWrap, ToggleWordWrap);
    table.AddMain(evSelectAll, SelectAll);
    table.AddMain(evCopy, Copy);
    table.AddMain(evCut, Cut);
    table.AddMain(evPaste, Paste);
    table.AddMain(evDecreaseIndent, Indent);
    table.AddMain(evIncreaseIndent, Indent);
    table.AddMain(evUndo, UndoRedo);
    table.AddMain(evRedo, UndoRedo);
    table.AddMain(evToggleLineNumbers, ToggleLineNumbers);
    table.AddMain(evShowParagraphNumbers, ShowGutterNumbers);
    table.AddMain(evShowLineNumbersInGutter, ShowGutterNumbers);
    table.AddMain(evToggleWhiteSpace, ToggleWhiteSpace);
    table.AddMain(evToggleOverwrite, ToggleOverwrite);
    table.AddMain(evToggleCatchClipboard, ToggleCatchClipboard);
    table.AddMain(evTogglePastePlus, TogglePastePlus);
    table.AddMain(evToggleReadOnly, ToggleReadOnly);
    table.AddMain(evHookSpellChecker, HookSpellChecker);
    table.AddMain(evSpellPopupClear, SpellPopupClear);
    table.AddMain(evSpellCheckDialog, SpellCheckDialog);
    table.AddMain(evSpellAddToDictionary, SpellWordAction);
    table.AddMain(evSpellIgnoreAll, SpellWordAction);
    table.AddMain(evSpellIgnore, SpellWordAction);
    table.AddMain(evSpellReplaceWord, SpellReplaceWord);
    table.AddMain(evPrint, Print);
    table.AddMain(evPrintDirect, Print);
    table.AddMain(evToggleLiveSpelling, ToggleLiveSpelling);
    table.AddMain(evUpdateSpellButton, UpdateSpellButton);
    table.AddMain(evEnsureTempFolder, EnsureTempFolder);
    table.AddMain(evOpenSelectionAsXML, OpenSelectionAsXML);
    table.AddMain(evSetEncoding, SetEncoding);
    table.AddMain(evSetLineBreak, SetLineBreak);
    table.AddMain(evShowBreakLineDialog, ShowBreakLineDialog);
    table.AddMain(evBreakLines, BreakLines);
    table.AddMain(evIndentXML, IndentXML);
}
