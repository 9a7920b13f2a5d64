// The commands that save documents (one, under a new name, all, and the
// split attachment), find and show open files, compare the current document
// with its file on disk, reload or write it again, and release the program's
// objects at shutdown.

#include "app/commands/CaptureCommands.h"
#include "app/commands/Commands.h"
#include "app/commands/SmallCommandRoutines.h"
#include "app/commands/DocumentRoutines.h"
#include "app/commands/SplitAttachment.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dialogs/FileTypes.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/codec/TextEncoding.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/EditorPrefs.h"
#include "platform/ui/Dialogs.h"
#include "tools/sniplets/SnipletFrameU.h"
#include "tools/sniplets/SnipletHandlerU.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

using enum TEventId;

const QString kOverwriteQuestion = QStringLiteral("%1 already exists. \r\nDo you want to overwrite this file?");
const QString kChangedOnDiskQuestion =
    QStringLiteral("%1 has been changed by another program since it was opened or last saved. \r\n"
                   "Do you want to overwrite it? The other program's changes will be lost.");

// J3 of evSaveDocument: the caller has asked the user about overwriting the
// file as it is on disk now.
constexpr int kOverwriteAgreed = 1;

// J3 of evReloadDocument: the caller's question told the user that the
// document's unsaved changes go with the reload, and the user agreed.
constexpr int kReloadAgreed = 1;

const QString kReloadLosesChanges =
    QStringLiteral("Your unsaved changes to this document will be lost and cannot be undone!");

void ShowError(const QString& message)
{
    ShowMessageDlg(message, mtError, mbOK);
}

// The editor is saved: it shows its file, unmodified, and no longer differs
// from the disk.
void SavedState(TOvEventHandler& d, TBrnCustomMemo& editor, const QString& fileName, const TMainArgs& a)
{
    QObject* sender = SenderOf(&editor);
    const QPointer<QWidget> alive = EditorWidget(editor);
    editor.SetFileName(fileName);
    if (d.MainWindow().AttachSplitDown())
        d.HandleEvent(sender, evSaveSplitDocument);
    if (!alive)
        return;
    // Taken after the write: a save through a temporary file renamed over
    // the old one leaves another inode.
    editor.NoteDiskFile(TDiskStamp::Of(fileName));
    editor.MarkSaved();
    editor.ChangedOnDisk = false;
    editor.MissingOnDisk = false;
    // The bookmarks as the edits have moved them are the ones of the file now.
    if (TPageCollectionManager* pages = PageList(d))
        pages->Bookmarks().StoreMovedBookmarks(editor);
    if (!alive)
        return;
    // Set so that the captions are made again without the modified sign.
    editor.ModifiedMarkShown = true;
    d.HandleViewEvent(sender, evUpdateCaption, {.I1 = 1});
    if (!alive)
        return;
    editor.ModifiedMarkShown = false;
    d.HandleViewEvent(sender, evUpdateEditButtons);
    if (!alive)
        return;
    editor.RefreshCaret();
    AddRecentFile(a.S, false);
    if (!a.I3) {
        d.HandleViewEvent(sender, evShowDocumentStatus, {.I1 = 1});
        d.HandleViewEvent(sender, evShowReloadButton);
    }
}

// Whether the save may write over the file: yes unless it is the document's
// own file and another program has written or replaced it since it was
// loaded or last saved, and the user does not want that text overwritten
// (the default). A file that is gone is simply made again.
bool MayOverwrite(const TBrnCustomMemo& editor, const QString& fileName)
{
    if (fileName != editor.FileName || !editor.DiskStamp.Exists)
        return true;
    const TDiskStamp now = TDiskStamp::Of(fileName);
    if (!now.Exists || now == editor.DiskStamp)
        return true;
    return ShowMessageDlg(kChangedOnDiskQuestion.arg(fileName), mtWarning, mbYes | mbNo, 0, QString(), mbNo) ==
           mrYes;
}

// Asks whether to write a file in which characters become "?"; true to go on.
bool ConfirmLossySave(TOvEventHandler& d, const QString& fileName, const QString& encoding, qsizetype lost)
{
    bool verified = false;
    const int answer = d.GetDialogHandler().ShowTaskDialog(
        QStringLiteral("Saving..."), QStringLiteral("Characters will be lost!"), verified, QString(), 1,
        QStringLiteral("%1 character(s) cannot be written in %2 and would be saved as \"?\" in \"%3\".")
            .arg(lost)
            .arg(encoding, fileName),
        QStringLiteral("Choose an encoding that holds them (UTF-8) to keep them."), QString(), QString(),
        QStringLiteral("Save Anyway"), QStringLiteral("Cancel"), QString(), QString(), tiWarning);
    return answer == 0;
}

// Save, Save As and Save All are off while the document in front is
// compared (their items are disabled then), and while the comparison is
// still searching: a key or a button asked for by the user does nothing. A
// save that a close, the exit or another command asks for on the document
// itself goes on, and writes its own text.
bool SaveRefusedWhileComparing(TOvEventHandler& d, QObject* sender, const TBrnCustomMemo* editor)
{
    if (MemoOf(sender))
        return false;
    if (!editor)
        editor = MainMemo(d);
    return editor && (editor->CompareMode || editor->CompareRunning);
}

int SaveDocument(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs& a)
{
    if (PutOffWhileStreaming(d, sender, id, a))
        return 2;
    int step = 0;
    int result = 0;
    try {
        d.HandleViewEvent(sender, evUpdateEncodingMenu);
        d.HandleViewEvent(sender, evUpdateLineBreakMenu);
        step = 1;
        TBrnCustomMemo* editor = SenderOrMainMemo(d, sender);
        if (!editor)
            return 0;
        if (SaveRefusedWhileComparing(d, sender, editor))
            return 2;
        step = 2;
        if (a.S.isEmpty() && editor->FileName.isEmpty())
            return d.HandleEvent(SenderOf(editor), evSaveDocumentAs, {.I2 = a.I2});

        const QString fileName = a.S.isEmpty() ? editor->FileName : CleanFilePath(a.S);
        const int encodingIndex = a.S.isEmpty() ? editor->EncodingIndex : a.J1;
        const int lineBreakKind = a.S.isEmpty() ? editor->LineBreakKind : a.J2;
        const QPointer<QWidget> alive = EditorWidget(*editor);
        if (a.J3 != kOverwriteAgreed && (!MayOverwrite(*editor, fileName) || !alive))
            return 2;
        const TFinally hideProgress([&d, a] {
            if (!a.I2)
                d.HandleEvent(nullptr, evShowProgress);
        });
        if (!a.I2)
            d.HandleEvent(nullptr, evShowProgress, {.S = QStringLiteral("Saving...")});

        step = 3;
        // Characters the encoding cannot hold would be written as "?": the
        // user decides before the file is touched, not after.
        const int kind = EncodingKindFromIndex(encodingIndex, editor->EncodingKind);
        const qsizetype lost = editor->UnencodableCount(kind);
        if (!alive || (lost > 0 && (!ConfirmLossySave(d, fileName, EncodingName(kind), lost) || !alive)))
            return 2;
        QString message;
        QString reason;
        bool saved = false;
        {
            const TStreamErrorCatch errors(*editor);
            saved = editor->SaveFile(fileName, message, encodingIndex, lineBreakKind);
            reason = errors.Reason;
        }
        if (!alive)
            return 2;
        step = 4;
        if (saved) {
            SavedState(d, *editor, fileName, a);
            step = 6;
            // The file is written, but not all of the text: say so rather than
            // let "?" stand silently for the user's characters (unless the
            // user chose it above).
            if (alive && editor->LastSaveReplaced > 0 && lost == 0)
                ShowMessageDlg(QStringLiteral("%1 character(s) cannot be written in %2 and were saved as \"?\" in \"%3\".")
                                   .arg(editor->LastSaveReplaced)
                                   .arg(editor->EncodingName, fileName),
                               mtWarning, mbOK);
            return 0;
        }
        result = 2;
        if (message.isEmpty())
            message = reason;
        ShowError(QStringLiteral("The document could not be saved as \"%1\".").arg(fileName) +
                  (message.isEmpty() ? QString() : QStringLiteral("\r\n") + message));
    } catch (const std::exception&) {
        // Whatever went wrong, the document counts as not saved: a page
        // closing after "Yes" stays open.
        result = 2;
        ShowMessageDlg(QStringLiteral("ERROR: %1").arg(step), mtInformation, mbOK);
    }
    return result;
}

// The file name with its extension (the part after the last point of the
// name) replaced by suffix, or suffix added when it has none.
QString WithSuffix(QString fileName, const QString& suffix)
{
    const qsizetype length = QFileInfo(fileName).suffix().size();
    if (length > 0)
        fileName.chop(length + 1);
    fileName.append(suffix);
    return fileName;
}

// The proposed file name and filter of a save as (the editor's name is
// cleared while the dialog shows).
struct TSaveAsProposal
{
    QString FileName;
    int FilterIndex = FilterAllFiles;
};

TSaveAsProposal ProposeSaveAs(const TBrnCustomMemo& editor, const QString& old)
{
    TSaveAsProposal proposal;
    const QString docClass = editor.DocClass;
    proposal.FilterIndex = old.isEmpty() && docClass.compare(QLatin1String("TXT"), Qt::CaseInsensitive) == 0
                               ? FilterAllFiles
                               : FilterIndexOfName(docClass);
    const int classFilter = proposal.FilterIndex;

    QString display = editor.DisplayName.isEmpty() ? editor.DefaultName : editor.DisplayName;
    if (editor.ModifiedMarkShown && display.endsWith(QLatin1String(" *")))
        display.chop(2);
    if (old.isEmpty())
        proposal.FileName = display;
    else if (!QFileInfo(QFileInfo(old).absolutePath()).isDir())
        proposal.FileName = DesktopFolder() + QLatin1Char('/') + QFileInfo(display).fileName();
    else
        proposal.FileName = old;

    QFileInfo name(proposal.FileName);
    if (docClass.compare(QLatin1String("RTF"), Qt::CaseInsensitive) == 0) {
        proposal.FilterIndex = FilterRichText;
        proposal.FileName = WithSuffix(proposal.FileName, QStringLiteral(".rtf"));
    } else if (docClass.compare(QLatin1String("HTML"), Qt::CaseInsensitive) == 0) {
        proposal.FilterIndex = FilterHtml;
        proposal.FileName = WithSuffix(proposal.FileName, QStringLiteral(".html"));
    } else if (classFilter == FilterTextFiles && name.suffix().toLower() == u"txt") {
        proposal.FilterIndex = FilterAllFiles;
    } else {
        const QString oldSuffix = QFileInfo(old).suffix();
        proposal.FilterIndex =
            !oldSuffix.isEmpty() && FilterIndexOfDocKind(oldSuffix) != -1 ? classFilter : FilterAllFiles;
        if (name.suffix().isEmpty())
            proposal.FileName += editor.MemoKind == mkAnsi ? TFileExtManager::GetDefaultExt(docClass)
                                                           : QStringLiteral(".txt");
    }
    return proposal;
}

int SaveDocumentAs(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs& a)
{
    if (PutOffWhileStreaming(d, sender, id, a))
        return 2;
    d.HandleViewEvent(sender, evUpdateEncodingMenu);
    d.HandleViewEvent(sender, evUpdateLineBreakMenu);
    d.HandleEvent(nullptr, evShowProgress);
    d.HandleViewEvent(nullptr, evSetStatusText);
    TBrnCustomMemo* editor = SenderOrMainMemo(d, sender);
    if (!editor || SaveRefusedWhileComparing(d, sender, editor))
        return 2;
    const QPointer<QWidget> alive = EditorWidget(*editor);
    TDialogHandler& dialogs = d.GetDialogHandler();
    TOvSaveDialog& dialog = *dialogs.SaveDialog();
    if (!editor->FileName.isEmpty())
        dialogs.SetInitialDir(QFileInfo(editor->FileName).absolutePath());
    else if (editor->SplitMemo && editor->PartnerMemo && !editor->PartnerMemo->FileName.isEmpty())
        // A split view never saved opens where the document it belongs to lies.
        dialogs.SetInitialDir(QFileInfo(editor->PartnerMemo->FileName).absolutePath());

    const QString old = editor->FileName;
    int result = 2;
    QString chosen;
    {
        // The name is the old one again on every way out but a save.
        editor->SetFileName(QString());
        const TFinally restoreName([&] {
            if (alive && result != 0)
                editor->SetFileName(old);
        });
        if (QFileInfo(dialog.FileName).completeBaseName().isEmpty() && !old.isEmpty())
            dialog.FileName = QFileInfo(old).fileName();

        const qsizetype caret = editor->Memo().SelStart();
        const qsizetype selection = editor->Memo().SelLength();
        const TFinally restoreCaret([&] {
            if (!alive)
                return;
            editor->Memo().SetSelStart(caret);
            editor->Memo().SetSelLength(selection);
        });
        dialogs.PrepareFileDialog(fdkSaveAs, editor->LineBreakKind, editor->EncodingKind);
        const TSaveAsProposal proposal = ProposeSaveAs(*editor, old);
        dialog.FilterIndex = proposal.FilterIndex;
        dialog.FileName = proposal.FileName;

        if (!dialogs.ExecuteSaveDialog() || !alive) {
            d.HandleViewEvent(nullptr, evSetStatusText);
            return 2;
        }
        chosen = dialog.FileName.trimmed();
        if (QFileInfo(chosen).suffix().isEmpty()) {
            const QString proposed = QFileInfo(proposal.FileName).suffix();
            if (dialog.FilterIndex == proposal.FilterIndex && !proposed.isEmpty())
                chosen += QLatin1Char('.') + proposed;
            else
                chosen += QLatin1Char('.') + ExtensionOfFilterIndex(dialog.FilterIndex);
        }
        chosen = CleanFilePath(chosen);
        int answer = mrYes;
        if (QFileInfo::exists(chosen))
            answer = ShowMessageDlg(kOverwriteQuestion.arg(chosen), mtConfirmation, mbYes | mbNo, 0, QString(), mbNo);
        if (answer == mrYes && alive) {
            editor->SetLineBreakByName(dialog.Combo1Choice);
            editor->CalculateLineBreakFormat(-1);
            const int encodingIndex = SaveEncodingOfChoice(dialog.Combo2Choice);
            d.HandleEvent(nullptr, evShowProgress, {.S = QStringLiteral("Saving...")});
            result = d.HandleEvent(SenderOf(editor), evSaveDocument,
                                   {.S = chosen, .I2 = a.I2, .J1 = encodingIndex, .J2 = editor->LineBreakKind});
        }
        dialog.FileName = chosen;
        if (result != 0 || !alive)
            return 2;
    }

    editor->SetFileName(chosen);
    AddRecentFile(chosen, false);
    QObject* editorSender = SenderOf(editor);
    const QString newClass = DocClassOfExtension(QLatin1Char('.') + QFileInfo(chosen).suffix());
    if (editor->CompareMode && editor->CompareLevelBefore >= 0) {
        // The compared view keeps its plain look: the new name's class comes
        // with the highlighting when the comparison ends.
        editor->CompareClassBefore = newClass;
    } else if (newClass.compare(editor->DocClass, Qt::CaseInsensitive) != 0) {
        editor->HighlightingApplied = false;
        editor->SetDocClass(newClass);
        d.HandleEvent(editorSender, evApplyHighlighting);
        SelectDocClass(d, editor->DocClass, editor->Tag);
        d.HandleViewEvent(editorSender, evUpdateCommandStates);
    }
    if (TPageCollectionManager* pages = PageList(d)) {
        const std::vector<TGutterBookmark> marks = GutterBookmarks(*editor);
        for (const TGutterBookmark& mark : marks)
            pages->Bookmarks().StoreBookmark(*editor, mark.Index, int(mark.Paragraph), int(mark.Position),
                                             int(mark.Column), false);
        if (!marks.empty())
            d.HandleViewEvent(editorSender, evRefreshBookmarkTree);
    }
    d.HandleEvent(nullptr, evFillRecentFilesMenu);
    d.HandleViewEvent(editorSender, evShowDocumentStatus, {.I1 = 1});
    return 0;
}

int SaveAllDocuments(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs& a)
{
    if (PutOffWhileStreaming(d, sender, id, a))
        return 2;
    // The list the exit passes names its documents; the command alone saves
    // every page, and is off while the one in front is compared.
    if (!a.I1 && SaveRefusedWhileComparing(d, sender, nullptr))
        return 2;
    TPageCollectionManager* pages = PageList(d);
    QList<QPointer<QWidget>> editors;
    if (a.I1) {
        for (const TSaveAllEntry& entry : *a.I1)
            if (TBrnCustomMemo* editor = MemoOf(entry.Editor))
                editors << EditorWidget(*editor);
    } else if (pages) {
        for (int i = 0; i < pages->Count(); ++i)
            if (auto* page = qobject_cast<TEditorParentFrm*>(pages->Page(i)))
                editors << EditorWidget(*page->MainEditor());
    }

    d.HandleEvent(nullptr, evShowProgress, {.S = QStringLiteral("Saving...")});
    int saved = 0;
    int result = 0;
    {
        const TFinally finish([&] {
            d.HandleEvent(nullptr, evShowProgress);
            if (saved == 0)
                d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QStringLiteral("No Saves were made...")});
        });
        for (qsizetype i = 0; i < editors.size(); ++i) {
            TBrnCustomMemo* editor = MemoOf(editors[i]);
            if (!editor || editor->Memo().ReadOnly())
                continue;
            TEditorParentFrm* page = PageOfMemo(d, *editor);
            if (editor->SplitMemo) {
                // A split view in the list (the close's): its text is kept as
                // its own save would keep it, unless the document's save has
                // attached it already.
                if (!page || !SplitHoldsUnsavedText(*page))
                    continue;
                ++saved;
                d.HandleEvent(nullptr, evActivateFile, {.J1 = editor->Tag});
                result = SaveSplitText(d, *page);
                if (result > 0)
                    break;
                continue;
            }
            const bool splitToWrite = d.MainWindow().AttachSplitDown() && page && page->SplitEditor();
            if (!DocumentModified(*editor) && !editor->MissingOnDisk && !splitToWrite)
                continue;
            ++saved;
            d.HandleEvent(nullptr, evActivateFile, {.J1 = editor->Tag});
            result = d.HandleEvent(SenderOf(editor), evSaveDocument,
                                   {.I2 = 1, .I3 = i + 1 < editors.size() ? 1 : 0});
            if (result > 0)
                break;
        }
    }
    return result;
}

int SaveSplitDocument(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TPageCollectionManager* pages = PageList(d);
    auto* page = pages ? qobject_cast<TEditorParentFrm*>(pages->CurrentPage()) : nullptr;
    TBrnCustomMemo* main = MemoOf(sender);
    if (main)
        page = PageOfMemo(d, *main);
    if (!page || !page->SplitEditor())
        return 0;
    if (!main || main->SplitMemo)
        main = page->MainEditor();
    TBrnCustomMemo* split = page->SplitEditor();
    if (main->FileName.isEmpty())
        return 2;
    const TDiskStamp before = TDiskStamp::Of(main->FileName);
    QString error;
    if (!WriteSplitAttachment(main->FileName, main->EncodingKind, split->OwnText(), split->MemoKind,
                              split->DocClass, error)) {
        ShowError(QStringLiteral("The split document could not be attached to \"%1\":\r\n%2").arg(main->FileName, error));
        return 2;
    }
    // Our own change is no change on disk; one of another program's made
    // before it still is.
    if (before == main->DiskStamp)
        main->NoteDiskFile(TDiskStamp::Of(main->FileName));
    // The split view's text is kept in the document's file now; a split view
    // of a file of its own still differs from that file.
    if (split->FileName.isEmpty() && split->CompareMode) {
        // Its own text is what was written; leaving the comparison finds it
        // saved.
        split->CompareBackupModified = false;
        split->CompareBackupMarkShown = false;
    } else if (split->FileName.isEmpty()) {
        split->MarkSaved();
        split->CalculateDisplayName(false);
        d.HandleViewEvent(SenderOf(main), evUpdateCaption);
    }
    return 0;
}

int IsFileOpen(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    TPageCollectionManager* pages = PageList(d);
    if (!pages || a.S.isEmpty())
        return 2;
    const QString fileName = CleanFilePath(a.S);
    const bool split = a.I2 != 0;
    return pages->GetMemoViaFileName(fileName, split) || pages->GetAnsiMemoViaFileName(fileName, split) ? 0 : 2;
}

int ActivateFile(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    TPageCollectionManager* pages = PageList(d);
    if (!pages)
        return 1;
    int tag = -1;
    if (TBrnCustomMemo* editor = MemoOf(sender)) {
        tag = editor->Tag;
    } else if (!a.S.isEmpty()) {
        const QString fileName = CleanFilePath(a.S);
        TBrnCustomMemo* editor = pages->GetMemoViaFileName(fileName, false);
        if (!editor)
            editor = pages->GetAnsiMemoViaFileName(fileName, false);
        if (editor)
            tag = editor->Tag;
    } else if (a.J1 > -1) {
        tag = a.J1;
    }
    if (tag < 0 || !pages->PageViaTag(tag))
        return 1;
    BringPageToFront(d, tag);
    return 0;
}

// The file-check question: 0 for the first button, 1, 2; -98 when closed.
// A ticked box makes the answer the remembered one. A warning, when given,
// follows the question, and the default button is then the second.
int AskFileCheck(TOvEventHandler& d, const QString& caption, const QString& instruction, const QString& content,
                 const QString& fileName, const QString& question, const QStringList& buttons, bool& verified,
                 const QString& warning = QString())
{
    const TGeneralPersistent& prefs = General();
    return d.GetDialogHandler().ShowTaskDialog(
        caption, instruction, verified, QStringLiteral("Do not ask for this setting next time"),
        warning.isEmpty() ? -1 : 1, content, ShortenPath(fileName, prefs.LeftPathIndent, prefs.RightPathIndent),
        question, warning, buttons.value(0), buttons.value(1), buttons.value(2), QString(), tiQuestion);
}

void CheckChangedFile(TOvEventHandler& d, TBrnCustomMemo& editor, const TDiskStamp& now)
{
    TGeneralPersistent& prefs = General();
    const QPointer<QWidget> alive = EditorWidget(editor);
    QObject* sender = SenderOf(&editor);
    int setting = 0;
    bool remember = false;
    // A reload drops unsaved edits for good: a modified document is always
    // asked about (a remembered "reload" too), the question says what goes,
    // and Enter keeps the edits.
    const bool modified = DocumentModified(editor);
    bool warned = false;
    if (prefs.AutoReloadAnswer && !(prefs.AutoReloadSetting == 0 && modified)) {
        setting = prefs.AutoReloadSetting == 0 ? 0 : 1;
        remember = true;
    } else {
        bool verified = false;
        const int answer = AskFileCheck(
            d, QStringLiteral("Updated File..."), QStringLiteral("File was updated!"),
            QStringLiteral("Another application has updated file:"), editor.FileName,
            QStringLiteral("Do you want to reload the file?"), {QStringLiteral("Yes"), QStringLiteral("No")}, verified,
            modified ? kReloadLosesChanges : QString());
        setting = answer == 0 ? 0 : 1;
        remember = verified;
        warned = modified;
        if (!alive)
            return;
    }
    if (setting == 0) {
        // A reload that fails does not ask again at every activation.
        editor.NoteDiskFile(now);
        try {
            d.HandleEvent(sender, evReloadDocument, {.J3 = warned ? kReloadAgreed : -1});
        } catch (const std::exception& error) {
            if (BrnLogger)
                BrnLogger->LogException(error, QStringLiteral("TOvEventHandler"), QStringLiteral("CheckFileChanged"));
        }
        if (alive)
            editor.ChangedOnDisk = false;
    } else {
        // The answer is about this change: the next one is asked about again.
        editor.ChangedOnDisk = true;
        editor.DeclinedStamp = now;
        d.HandleViewEvent(nullptr, evShowReloadButton, {.J1 = 1});
    }
    if (remember) {
        prefs.AutoReloadAnswer = true;
        prefs.AutoReloadSetting = setting;
        TRegistryUse registry;
        registry->WriteAutoReloadAnswer(true);
        registry->WriteAutoReloadSetting(setting);
    }
}

// The document's file is gone: its text is the only copy left, and the
// document shows itself modified (and is asked about when it closes) until
// it is saved.
void MarkFileGone(TOvEventHandler& d, TBrnCustomMemo& editor)
{
    if (editor.FileGone)
        return;
    editor.FileGone = true;
    d.HandleViewEvent(SenderOf(&editor), evDocumentChanged);
}

void CheckDeletedFile(TOvEventHandler& d, TBrnCustomMemo& editor)
{
    TGeneralPersistent& prefs = General();
    const QPointer<QWidget> alive = EditorWidget(editor);
    QObject* sender = SenderOf(&editor);
    int setting = 0;
    bool remember = false;
    if (prefs.AutoDeletedAnswer) {
        setting = prefs.AutoDeletedSetting >= 0 && prefs.AutoDeletedSetting <= 2 ? prefs.AutoDeletedSetting : 1;
        remember = true;
    } else {
        bool verified = false;
        const int answer = AskFileCheck(
            d, QStringLiteral("Deleted File..."), QStringLiteral("File was Deleted!"),
            QStringLiteral("The file has been deleted from its original position"), editor.FileName,
            QStringLiteral("Do you want to re-save the file?"),
            {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Save As")}, verified);
        setting = answer == 0 ? 0 : answer == 2 ? 2 : 1;
        remember = verified;
        if (!alive)
            return;
    }
    switch (setting) {
    case 0:
        d.HandleEvent(sender, evResaveDocument);
        if (alive)
            editor.MissingOnDisk = false;
        break;
    case 2:
        d.HandleEvent(sender, evSaveDocumentAs);
        if (alive)
            editor.MissingOnDisk = false;
        break;
    default:
        d.HandleViewEvent(nullptr, evShowReloadButton, {.J1 = 2});
        editor.MissingOnDisk = true;
        break;
    }
    if (remember) {
        prefs.AutoDeletedAnswer = true;
        prefs.AutoDeletedSetting = setting;
        TRegistryUse registry;
        registry->WriteAutoDeletedAnswer(true);
        registry->WriteAutoDeletedSetting(setting);
    }
}

int CheckFileChanged(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TDispatcherState& state = d.State();
    state.FileCheckRunning = true;
    const TFinally done([&state] { state.FileCheckRunning = false; });
    TBrnCustomMemo* editor = MainMemo(d);
    if (!editor || editor->FileName.isEmpty() || editor->Streaming)
        return 0;
    const TDiskStamp now = TDiskStamp::Of(editor->FileName);
    if (now.Exists) {
        if (now != editor->DiskStamp && !(editor->ChangedOnDisk && now == editor->DeclinedStamp))
            CheckChangedFile(d, *editor, now);
    } else {
        MarkFileGone(d, *editor);
        if (!editor->MissingOnDisk)
            CheckDeletedFile(d, *editor);
    }
    return 0;
}

int ReloadDocument(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs& a)
{
    if (PutOffWhileStreaming(d, sender, id, a))
        return 2;
    TBrnCustomMemo* editor = SenderOrMainMemo(d, sender);
    if (!editor || editor->FileName.isEmpty())
        return 0;
    const QPointer<QWidget> alive = EditorWidget(*editor);
    // While its page's comparison searches, the text stays as it was taken:
    // the reload waits for the search to end (and then leaves its result).
    if (editor->CompareRunning) {
        d.PutOff(
            [dispatcher = QPointer<TOvEventHandler>(&d), target = QPointer<QObject>(SenderOf(editor)), id, call = a] {
                if (dispatcher && target)
                    dispatcher->HandleEvent(target, id, call);
            },
            true);
        return 2;
    }
    // The file goes back into the page that shows it.
    if (MainMemo(d) != editor)
        BringPageToFront(d, editor->Tag);
    // The load replaces the text and starts a new undo history: unsaved edits
    // would be gone for good. Unless the caller's question said so, the user
    // is asked first, and Enter keeps them.
    if (a.J3 != kReloadAgreed && DocumentModified(*editor)) {
        const int answer =
            ShowMessageDlg(QStringLiteral("%1 has unsaved changes.\r\nIf you reload it from disk, these changes "
                                          "will be lost and cannot be undone!\r\nDo you want to reload it?")
                               .arg(DocumentNameOf(*editor)),
                           mtWarning, mbYes | mbNo, 0, QString(), mbNo);
        if (answer != mrYes || !alive)
            return 2;
    }
    // A compared page shows rows, and keeps the document's own text aside to
    // give back when the comparison is left: the comparison is left first,
    // so that the file's text replaces the document's own, and no Restore
    // brings back what the file no longer holds.
    if (editor->CompareMode) {
        d.HandleEvent(nullptr, evRestoreCompare);
        if (!alive)
            return 2;
    }
    const qsizetype caret = editor->Memo().SelStart();
    d.HandleViewEvent(nullptr, evShowReloadButton);
    const int result = d.HandleEvent(nullptr, evOpenFile, {.S = editor->FileName, .J1 = -103});
    if (!alive)
        return result;
    TCustomPlusMemo& memo = editor->Memo();
    if (caret <= memo.TextLength())
        memo.SetSelStart(caret);
    if (memo.ParagraphCount() > 0 && memo.CaretPar() != 0)
        memo.SetParBackground(0, editor->GetClearLineColor());
    ScrollCaretToMiddle(*editor);
    return result;
}

int ResaveDocument(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* editor = SenderOrMainMemo(d, sender);
    if (!editor || editor->FileName.isEmpty())
        return 0;
    const QString fileName = editor->FileName;
    int answer = mrYes;
    if (QFileInfo::exists(fileName))
        answer = ShowMessageDlg(kOverwriteQuestion.arg(fileName), mtConfirmation, mbYes | mbNo, 0, QString(), mbNo);
    if (answer != mrYes)
        return 2;
    const QString folder = QFileInfo(fileName).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
    const int result = d.HandleEvent(
        SenderOf(editor), evSaveDocument,
        {.S = fileName, .J1 = editor->EncodingIndex, .J2 = editor->LineBreakKind, .J3 = kOverwriteAgreed});
    if (result == 0)
        d.HandleViewEvent(nullptr, evShowReloadButton);
    return result;
}

int Shutdown(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    IMainWindow& window = d.MainWindow();
    d.HandleEvent(nullptr, evSaveBullets);
    window.ReleaseAtShutdown(TShutdownStep::HideBars);
    if (GeneralPrefs) {
        TRegistryUse registry;
        registry->SaveGeneralPreferences();
    }
    window.ReleaseAtShutdown(TShutdownStep::FreeSnapshots);
    if (TSnipletHandler* sniplets = ExistingSnipletHandler(d); sniplets && sniplets->ExistingFrame())
        sniplets->ExistingFrame()->FreeImages();
    window.ReleaseAtShutdown(TShutdownStep::ClearStartupFiles);
    d.FreeDialogHandler();
    d.State().ShuttingDown = true;
    d.FreeTimers();
    window.ReleaseAtShutdown(TShutdownStep::FreeForms);
    window.ReleaseAtShutdown(TShutdownStep::UnloadExtensions);

    // Files the commands wrote for a while go, when the temporary folder is
    // still there.
    QStringList& temporary = d.GetTempFileList();
    if (QFileInfo(d.DataFolder() + QStringLiteral("Temp")).isDir())
        for (const QString& file : std::as_const(temporary))
            if (QFileInfo::exists(file))
                QFile::remove(file);
    temporary.clear();
    window.ReleaseAtShutdown(TShutdownStep::FreeSearchForm);
    window.ReleaseAtShutdown(TShutdownStep::FreePanels);
    d.Projects().CloseAllProjects();
    window.ReleaseAtShutdown(TShutdownStep::FreeProjectTree);
    window.ReleaseAtShutdown(TShutdownStep::DoneCompare);
    if (MemoPrefs)
        MemoPrefs->SaveToRegistry();
    window.ReleaseAtShutdown(TShutdownStep::UnloadResourceLibrary);
    UnloadResourceLibrary(d);
    return 0;
}

} // namespace

void RegisterSaveCommands(TCommandTable& table)
{
    table.AddMain(evSaveDocument, SaveDocument);
    table.AddMain(evSaveDocumentAs, SaveDocumentAs);
    table.AddMain(evSaveAllDocuments, SaveAllDocuments);
    table.AddMain(evSaveSplitDocument, SaveSplitDocument);
    table.AddMain(evIsFileOpen, IsFileOpen);
    table.AddMain(evActivateFile, ActivateFile);
    table.AddMain(evCheckFileChanged, CheckFileChanged);
    table.AddMain(evReloadDocument, ReloadDocument);
    table.AddMain(evResaveDocument, ResaveDocument);
    table.AddMain(evReloadQueryCancel, [](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        if (const std::function<void()> cancel = d.State().CancelCallback)
            cancel();
        return 0;
    });
    table.AddMain(evShutdown, Shutdown);
}
