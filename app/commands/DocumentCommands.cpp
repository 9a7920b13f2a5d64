// The commands that make document pages, open files, projects and split
// attachments, and close pages. Opening a file is the main road of the
// program: the open dialog, the command line, a second start, drops, the
// recent files, projects, bookmarks and search results all end in
// evOpenFile.

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "tools/projects/ProjectIntf.h"
#include "app/commands/SearchCommands.h"
#include "app/commands/OpenDecision.h"
#include "app/commands/SplitAttachment.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dialogs/FileTypes.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "app/pages/TabSetHandlerU.h"
#include "core/codec/BrnStreamer.h"
#include "core/docclasses/FileExtManagerU.h"
#include "core/log/BrnLoggerU.h"
#include "core/routines/BrnRoutines.h"
#include "core/settings/PreferencesHandlerU.h"
#include "core/settings/RegistryHandlerU.h"
#include "editor/BrnMemo.h"
#include "editor/EditorPrefs.h"
#include "platform/posix/WholeFile.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryFile>

#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace {

using enum TEventId;

const QString kClassName = QStringLiteral("TOvEventHandler");

// How much of a document's own text the encoding detection reads.
constexpr qint64 kDetectionSample = 1 << 16;

// The extension as the open road compares it: upper case, with its point;
// empty for a name without one.
QString UpperExtension(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toUpper();
}

void ShowError(const QString& message)
{
    ShowMessageDlg(message, mtError, mbOK);
}

void ShowOpenError(const QString& fileName, const QString& reason)
{
    ShowError(QStringLiteral("Error opening \"%1\"\r\n%2").arg(fileName, reason));
}

// What stands in the way of reading a name that exists but is no regular
// file, or nothing. Found from the name alone: opening a named pipe to look
// at it would wait for a writer, and a device may never end.
QString NotARegularFileReason(const QString& fileName)
{
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("This is a folder, not a file!");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("This is a named pipe (FIFO), not a regular file!");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("This is a device, not a regular file!");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("This is a socket, not a regular file!");
    return QStringLiteral("This is not a regular file!");
}

void Debug(const QString& text)
{
    if (General().DebugMode && BrnLogger)
        BrnLogger->LogDebug(text, QStringLiteral("CloseBtnClick"), kClassName);
}

// The class of the split view as its attachment names it: the field holds the
// first 8 characters only, so a longer class is found by its beginning.
QString SplitViewClass(const QString& field)
{
    if (field.isEmpty())
        return QStringLiteral("TXT");
    QStringList names = TFileExtManager::BuiltInTypeNames();
    names << UserDocClasses();
    for (const QString& name : std::as_const(names))
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return name;
    if (field.size() == SplitClassFieldSize)
        for (const QString& name : std::as_const(names))
            if (name.startsWith(field, Qt::CaseInsensitive))
                return name;
    return field;
}

// The kind of page an editor of the page collection stands on.
TOpenPageState CurrentPageState(TPageCollectionManager& pages)
{
    TOpenPageState state;
    state.Kind = pages.CurrentPageKind();
    if (TBrnCustomMemo* main = pages.GetMainMemo()) {
        state.MainEmpty = main->Memo().TextLength() == 0;
        state.MainUnnamed = main->FileName.isEmpty();
    }
    if (auto* page = qobject_cast<TEditorParentFrm*>(pages.CurrentPage()); page && page->SplitEditor()) {
        state.HasSplitEditor = true;
        state.SplitEmpty = page->SplitEditor()->Memo().TextLength() == 0;
    }
    return state;
}

// The encoding of a document's own text: the part before an attachment.
int DetectDocumentEncoding(QFile& file, const std::optional<TSplitLayout>& layout)
{
    if (!layout)
        return TBrnStreamer::DetectEncoding(file);
    file.seek(0);
    const QByteArray head = file.read(std::min(layout->TextEnd, kDetectionSample));
    file.seek(0);
    return TBrnStreamer::DetectEncoding(head);
}

// The remembered or asked answer of the encoding-mismatch question: 0 the
// current encoding, 1 the file's; -98 when the dialog was closed.
int AskEncodingMismatch(TOvEventHandler& d)
{
    TGeneralPersistent& prefs = General();
    if (prefs.AutoEncodingMismatchAnswer)
        return prefs.AutoEncodingMismatchSetting;
    bool verified = false;
    const int answer = d.GetDialogHandler().ShowTaskDialog(
        QStringLiteral("Drag and Drop Files..."), QStringLiteral("Encoding Mismatch!"), verified,
        QStringLiteral("Use this as permanent answer"), -1, QStringLiteral("Dragging a File into Empty Document.\r\n"),
        QStringLiteral("You have the following Choices:"), QStringLiteral("   -Load File with the Current Encoding."),
        QStringLiteral("   -Load File with the File's Encoding."), QStringLiteral("Current Encoding"),
        QStringLiteral("File's Encoding"), QString(), QString(), tiQuestion);
    if (verified) {
        prefs.AutoEncodingMismatchAnswer = true;
        prefs.AutoEncodingMismatchSetting = answer == 0 ? 0 : 1;
    }
    return answer;
}

void StoreEncodingMismatchAnswer()
{
    TGeneralPersistent& prefs = General();
    TRegistryUse registry;
    registry->WriteAutoEncodingMismatchAnswer(prefs.AutoEncodingMismatchAnswer);
    registry->WriteAutoEncodingMismatchSetting(prefs.AutoEncodingMismatchSetting);
}

// Loads the file into the editor; with an attachment only the document's own
// bytes, from a copy, so that neither the decoding nor the text sees the
// attachment. The editor keeps the file's name and age.
bool LoadDocumentText(TOvEventHandler& d, TBrnCustomMemo& editor, const QString& fileName, int encoding,
                      const std::optional<TSplitLayout>& layout, QString& reason)
{
    const QPointer<QWidget> alive = EditorWidget(editor);
    TStreamErrorCatch errors(editor);
    bool loaded = false;
    if (!layout) {
        loaded = editor.LoadFile(fileName, encoding);
    } else {
        const TDiskStamp stamp = TDiskStamp::Of(fileName);
        QFile source(fileName);
        // The temporary file holds the name (and takes the copy away when
        // done); the copy takes its place only once whole: a copy cut short
        // by a full disk would load as the document, cut.
        QTemporaryFile copy(TempFolder(d) + QStringLiteral("split-XXXXXX.tmp"));
        if (!source.open(QIODevice::ReadOnly) || !copy.open()) {
            reason = source.isOpen() ? copy.errorString() : source.errorString();
            return false;
        }
        copy.close();
        TWholeFile out(copy.fileName());
        if (!out.open(QIODevice::WriteOnly)) {
            reason = out.Reason();
            return false;
        }
        for (qint64 left = layout->TextEnd; left > 0;) {
            const QByteArray piece = source.read(std::min<qint64>(left, 1 << 20));
            if (piece.isEmpty()) {
                reason = QStringLiteral("The file could not be read.");
                return false;
            }
            if (out.write(piece) != piece.size()) {
                reason = out.Reason();
                return false;
            }
            left -= piece.size();
        }
        if (!out.Commit()) {
            reason = out.Reason();
            return false;
        }
        loaded = editor.LoadFile(copy.fileName(), encoding);
        if (loaded && alive) {
            editor.SetFileName(fileName);
            editor.NoteDiskFile(stamp);
        }
    }
    if (!alive)
        return false;
    if (!loaded)
        reason = errors.Reason;
    return loaded;
}

// What a save would change in a file that has just loaded, said when it
// opens, not after: a document keeps one kind of line break, so a file that
// held several (lone CRs kept as data in a macro file, say) is written back
// with one; and a UTF-16 file of an odd length ends in half a character,
// which the text cannot hold and the save leaves out.
void NoteWhatASaveChanges(TOvEventHandler& d, const TBrnCustomMemo& editor)
{
    QStringList notes;
    const int kinds = editor.LastLoadBreakKinds;
    if ((kinds & (kinds - 1)) != 0) {
        const QString written = editor.LineBreakKind == lbUnix        ? QStringLiteral("LF")
                                : editor.LineBreakKind == lbMacintosh ? QStringLiteral("CR")
                                                                      : QStringLiteral("CR LF");
        notes << QStringLiteral("Mixed line breaks: saves as ") + written;
    }
    if (editor.LastLoadOddByte)
        notes << QStringLiteral("Odd last byte: saves without it");
    if (notes.isEmpty())
        return;
    // Short enough for the message panel: the document is the one that
    // has just come to the front.
    d.HandleViewEvent(nullptr, evSetStatusText, {.I2 = 1, .S1 = notes.join(QStringLiteral("; "))});
}

struct TOpenRequest
{
    QString FileName;
    QString Ext; // upper case, with its point
    int Encoding = ekDetect;
    std::optional<TSplitLayout> Split;
    qint64 Size = -1;
    TMainArgs Args;
};

// Loading into the editor, then everything that follows from it.
int LoadIntoEditor(TOvEventHandler& d, TBrnCustomMemo& editor, TOpenRequest& request)
{
    const TMainArgs& a = request.Args;
    const QString& fileName = request.FileName;
    const bool reload = a.J1 == OpenReload;
    const QPointer<QWidget> alive = EditorWidget(editor);
    QObject* sender = SenderOf(&editor);
    TBrnMemoPrefs& prefs = EditorPrefs();

    if (d.HandleViewEvent(sender, evQueryReformat, {.S1 = fileName, .J1 = 99}) == 2 &&
        !editor.Memo().StaticFormat())
        editor.Memo().SetStaticFormat(true);
    if (!reload)
        editor.SetDocClass(DocClassOfExtension(request.Ext));

    QString reason;
    if (!LoadDocumentText(d, editor, fileName, request.Encoding, request.Split, reason)) {
        if (alive)
            ShowOpenError(fileName, reason.isEmpty() ? QStringLiteral("The file could not be loaded.") : reason);
        return 2;
    }

    editor.Memo().SetReadOnly(IsReadOnlyFile(fileName));
    editor.MarkSaved();
    editor.ChangedOnDisk = false;
    editor.MissingOnDisk = false;
    // The mark set against an unmodified text makes the next recount of the
    // display name drop the modified sign.
    editor.ModifiedMarkShown = true;
    editor.CalculateDisplayName(false);

    if (request.Size == -1)
        request.Size = GetFileTextLength(fileName, editor.EncodingName);
    if (editor.MemoKind == mkUnicode && editor.LastLoadUndecodable) {
        // Bytes that are no text in the encoding: the file is opened again as
        // ANSI, where every byte is a character and a save writes it back.
        // The page goes without a question about the document, whose text is
        // the file's; the text of its split view is asked about, and a page
        // kept for it stays beside the new one.
        bool closePage = !editor.SplitMemo;
        if (TEditorParentFrm* page = closePage ? PageOfMemo(d, editor) : nullptr)
            closePage = QuerySaveSplitDocument(d, *page) <= 0 && alive;
        const TUpdateLockScope lock;
        if (closePage)
            d.HandleEvent(sender, evClosePage, {.I2 = 1, .J1 = editor.Tag, .J2 = pkUnicode});
        return d.HandleEvent(nullptr, evOpenFile, {.S = fileName, .I2 = a.I2, .I3 = a.I3, .J1 = OpenAsAnsi});
    }

    editor.OpenedFromProject = a.J2 == OpenFromProjectTree;
    editor.ProjectFlag = false;

    const int oldLevel = editor.HighlightLevel;
    if (!reload && prefs.HighLightLevelMaxUsage)
        editor.HighlightLevel = request.Size > qint64(prefs.HighlightLevelMax) * 1000 ? 2 : ClassHighlightLevel(editor);
    if (editor.HighlightLevel != oldLevel && a.I3 && !reload) {
        editor.HighlightingApplied = false;
        d.HandleEvent(sender, evApplyHighlighting);
    }

    d.HandleViewEvent(sender, evDocumentChanged);
    // The gutter, or the editor when its gutter is no object of its own.
    QObject* gutter = dynamic_cast<QObject*>(editor.Gutter.get());
    d.HandleViewEvent(gutter ? gutter : sender, evBookmarkGutterClick, {.S1 = fileName});
    d.HandleViewEvent(sender, evUseTerminalFont, {.S1 = fileName});
    if (!alive)
        return 2;

    AddRecentFile(fileName, false);
    SelectDocClass(d, editor.DocClass, editor.Tag);

    if (!a.I3) {
        {
            editor.Memo().BeginUpdate();
            const TFinally resume([&] {
                if (alive)
                    editor.Memo().EndUpdate();
            });
            if (!reload)
                d.HandleEvent(sender, evApplyHighlighting, {.I2 = editor.HighlightingApplied});
            else
                editor.HighlightingApplied = true;
            if (!GutterBookmarks(editor).empty() && !d.MainWindow().LineNumbersDown())
                d.HandleEvent(sender, evToggleLineNumbers);
        }
        if (!alive)
            return 2;
        editor.SetLineCounts();
        d.HandleViewEvent(sender, evUpdateCommandStates);
        d.HandleEvent(nullptr, evShowProgress);
        d.HandleViewEvent(sender, evShowDocumentStatus, {.I1 = 1});
        d.HandleEvent(nullptr, evFillRecentFilesMenu);
        if (editor.DocClass.compare(QLatin1String("PAS"), Qt::CaseInsensitive) == 0 && prefs.ParsePASOnLoad)
            d.HandleEvent(nullptr, evParseDocument);
    }

    if (alive)
        NoteWhatASaveChanges(d, editor);
    if (alive && request.Split && !editor.SplitMemo)
        d.HandleEvent(sender, evLoadSplitDocument);
    return 0;
}

int OpenFile(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs& a)
{
    if (PutOffWhileStreaming(d, sender, id, a))
        return 2;
    TPageCollectionManager* pages = PageList(d);
    TOpenRequest request;
    request.Args = a;
    TMainWindowFlags& flags = d.MainWindow().Flags();
    if (flags.StateMinimized || flags.MinimizedToTray)
        d.HandleViewEvent(nullptr, evBringToFront);

    QString fileName = a.S;
    if (IsShortcutExt(UpperExtension(fileName))) {
        const QString target = ResolveShortcut(fileName);
        if (target.isEmpty() || !QFileInfo::exists(target)) {
            ShowError(QStringLiteral("Link does not exist!"));
            return 2;
        }
        fileName = target;
    }
    fileName = CleanFilePath(fileName);
    const QString ext = UpperExtension(fileName);
    request.FileName = fileName;
    request.Ext = ext;
    // Before anything reads it, a project file included.
    if (const QString reason = NotARegularFileReason(fileName); !reason.isEmpty()) {
        ShowOpenError(fileName, reason);
        return 2;
    }

    if (a.J2 != OpenDroppedOnSplit && a.J2 != OpenProjectAsText2 && a.J2 != OpenProjectAsText &&
        IsProjectFileExt(ext) && QFileInfo::exists(fileName)) {
        d.HandleEvent(nullptr, evOpenProject, {.S = fileName});
        return 0;
    }
    if (!pages || !TabStrip())
        return 2;

    // A file that is open already is shown, not opened twice.
    auto shownAlready = [&] {
        if (d.HandleEvent(nullptr, evIsFileOpen, {.S = fileName}) != 0)
            return false;
        if (!a.I2)
            d.HandleEvent(nullptr, evActivateFile, {.S = fileName});
        else if (!a.I3)
            d.HandleEvent(SenderOf(ActiveMemo(d)), evApplyHighlighting);
        return true;
    };
    if (a.J2 != OpenDroppedOnSplit && a.J1 != OpenAsAnsi && a.J1 != OpenReload && shownAlready())
        return 0;

    if (!QFileInfo(fileName).isFile()) {
        ShowError(QStringLiteral("Error opening \"%1\"\r\nFile does not exist!").arg(fileName));
        return 2;
    }

    int& encoding = request.Encoding;
    if (a.J1 == OpenEncodingFromDialog)
        encoding = OpenEncodingOfChoice(d.GetDialogHandler().OpenDialog()->Combo2Choice);

    TOpenChoice choice = ChooseOpenPage(CurrentPageState(*pages), a.J1, a.J2);
    if (choice.AskReplaceSplit) {
        const int answer = ShowMessageDlg(
            QStringLiteral("Replace the contents of the Split Document with the contents of the dragged File?\r\n"
                           "(If you choose \"No\", a New Document will be created."),
            mtConfirmation, mbYes | mbNo | mbCancel, 0, QString(), mbNo);
        if (answer == mrCancel)
            return 2;
        ApplyReplaceSplitAnswer(choice, answer == mrYes ? TReplaceSplitAnswer::Yes : TReplaceSplitAnswer::No);
        if (answer != mrYes && a.J1 != OpenAsAnsi && shownAlready())
            return 0;
    }

    {
        // Other programs may hold the file: it is only read here.
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            ShowOpenError(fileName, file.errorString());
            return 2;
        }
        try {
            if (a.J1 != OpenAsAnsi && encoding == ekDetect) {
                request.Split = FindSplitLayout(file, ekDetect);
                encoding = DetectDocumentEncoding(file, request.Split);
                const TOpenChoice kept = choice;
                if (a.J2 != OpenKeepKind)
                    AdjustForEncoding(choice, encoding);
                if (EncodingMismatchApplies(choice, a.J2, pages->Count())) {
                    TGeneralPersistent& prefs = General();
                    const bool remembered = prefs.AutoEncodingMismatchAnswer;
                    const int answer = AskEncodingMismatch(d);
                    if (answer == 0) {
                        choice = kept;
                        prefs.AutoEncodingMismatchSetting = 0;
                    } else if (answer == 1 || answer == TaskDialogDismissed) {
                        prefs.AutoEncodingMismatchSetting = 1;
                    }
                    if (remembered || prefs.AutoEncodingMismatchAnswer)
                        StoreEncodingMismatchAnswer();
                }
            } else {
                if (a.J1 != OpenAsAnsi)
                    AdjustForEncoding(choice, encoding);
                request.Split = FindSplitLayout(file, encoding);
            }
        } catch (const std::exception& error) {
            ShowOpenError(fileName, QString::fromLocal8Bit(error.what()));
            return 2;
        }
    }

    TBrnCustomMemo* editor = nullptr;
    if (choice.NewPage) {
        const int kind = NewPageKind(choice, encoding, a.J1);
        if (kind != pkUnicode && kind != pkAnsi)
            return 2;
        const TBrnMemoPrefs& prefs = EditorPrefs();
        request.Size = QFileInfo(fileName).size();
        int level = -1;
        if (a.J1 != OpenReload && prefs.HighLightLevelMaxUsage && request.Size > qint64(prefs.HighlightLevelMax) * 1000)
            level = 2;
        d.HandleEvent(d.MainWindow().TopPanel(), evNewDocument,
                      {.S = QFileInfo(fileName).fileName(), .I3 = 1, .J1 = kind, .J2 = level});
        if (pages->CurrentPageKind() == kind)
            editor = pages->GetMainMemo();
    } else if (choice.IntoSplit) {
        auto* page = qobject_cast<TEditorParentFrm*>(pages->CurrentPage());
        editor = page ? page->SplitEditor() : nullptr;
    } else {
        editor = pages->GetMainMemo();
    }
    if (!editor)
        return 2;

    if (!a.I2)
        d.HandleEvent(nullptr, evShowProgress, {.S = QStringLiteral("Loading...")});
    else
        d.HandleViewEvent(nullptr, evSetProgressPosition, {.J1 = 0});
    d.HandleViewEvent(nullptr, evSetStatusText, {.S1 = QStringLiteral("Loading...")});

    const TFinally finish([&d, a] {
        if (!a.I2 && d.State().StatusLock)
            d.HandleEvent(nullptr, evShowProgress);
        if (d.MainWindow().BookmarkPanelShown() && (!a.I2 || a.I3))
            d.HandleViewEvent(nullptr, evShowBookmarks);
        if (!a.I3 && d.MainWindow().Flags().StateMinimized)
            d.HandleViewEvent(nullptr, evRestoreWindow);
    });
    return LoadIntoEditor(d, *editor, request);
}

int OpenFiles(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs& a)
{
    if (PutOffWhileStreaming(d, sender, id, a))
        return 2;
    if (!a.I4 || a.I4->isEmpty())
        return 0;
    const QStringList files = *a.I4;
    TDispatcherState& state = d.State();
    state.OpeningFiles = true;
    const TFinally finish([&d] {
        if (d.State().StatusLock)
            d.HandleEvent(nullptr, evShowProgress);
        d.State().OpeningFiles = false;
    });
    d.HandleEvent(nullptr, evShowProgress, {.S = QStringLiteral("Loading...")});
    int opened = 0;
    for (qsizetype i = 0; i < files.size(); ++i)
        if (d.HandleEvent(nullptr, evOpenFile, {.S = files[i], .I2 = 1, .I3 = i + 1 < files.size() ? 1 : 0}) == 0)
            ++opened;
    // The caller makes an empty document when none of them could be opened.
    return opened > 0 ? 0 : 2;
}

int OpenFileDialog(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TDialogHandler& dialogs = d.GetDialogHandler();
    TPageCollectionManager* pages = PageList(d);
    if (TBrnCustomMemo* main = MainMemo(d); main && !main->FileName.isEmpty())
        dialogs.SetInitialDir(QFileInfo(main->FileName).absolutePath());
    dialogs.PrepareFileDialog(fdkOpenDocuments, 0, ekAnsi);

    int result = 0;
    {
        const TFinally forgetProjectFilter([&dialogs] {
            if (dialogs.OpenFilterIndex == FilterProject)
                dialogs.OpenFilterIndex = -1;
        });
        if (dialogs.ExecuteOpenDialog()) {
            TOvOpenDialog& dialog = *dialogs.OpenDialog();
            dialogs.OpenFilterIndex = dialog.FilterIndex;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            d.State().DialogOpen = true;
            const TFinally restore([&d] {
                d.State().DialogOpen = false;
                QApplication::restoreOverrideCursor();
            });
            const int encodingOption = dialog.Combo2Choice != u"Default" ? OpenEncodingFromDialog : -1;
            QStringList files = dialog.Files;
            if (files.size() > 1)
                result = d.HandleEvent(nullptr, evOpenFiles, {.I4 = &files});
            else if (files.size() == 1)
                result = d.HandleEvent(nullptr, evOpenFile, {.S = files.first(), .J1 = encodingOption});
        }
    }
    if (pages && (pages->CurrentPageKind() == pkUnicode || pages->CurrentPageKind() == pkAnsi))
        if (TBrnCustomMemo* main = pages->GetMainMemo(); main && main->OnEnterMemo)
            main->OnEnterMemo(main);
    return result;
}

// The prefix with the lowest number no open page goes by: a name that
// counts every tab ever opened grows with each file opened or closed.
QString FreePageName(TOvEventHandler& d, const TTabSetHandler& tabs, const QString& prefix)
{
    QSet<QString> taken;
    if (const QTabBar* bar = tabs.TabSet())
        for (int i = 0; i < bar->count(); ++i)
            taken.insert(bar->tabText(i));
    if (TPageCollectionManager* pages = PageList(d))
        for (int i = 0; i < pages->Count(); ++i) {
            TBrnCustomMemo* editor = pages->GetMemoAt(i);
            if (!editor)
                editor = pages->GetAnsiMemoAt(i);
            if (editor)
                taken.insert(editor->DefaultName);
        }
    for (int number = 1;; ++number)
        if (const QString name = prefix + QString::number(number); !taken.contains(name))
            return name;
}

// Makes a page of the kind with its tab under the parent (Sender when it is
// the page panel, else the main window's), captioned S or the default caption
// with the lowest free number; it becomes current. Its caption; nothing when
// no page was made.
std::optional<QString> InsertPage(TOvEventHandler& d, QObject* sender, const QString& caption,
                                  const QString& defaultCaption, int kind)
{
    TTabSetHandler* tabs = TabStrip();
    if (!tabs || !PageList(d))
        return std::nullopt;
    auto* parent = qobject_cast<QStackedWidget*>(sender);
    if (!parent)
        parent = d.MainWindow().TopPanel();
    const QString name = caption.isEmpty() ? FreePageName(d, *tabs, defaultCaption) : caption;
    if (tabs->InsertTab(parent, name, kind) != 0)
        return std::nullopt;
    return name;
}

int NewDocument(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    EndTypeAheadSearch();
    const int kind = a.I2 ? (EditorPrefs().UnicodeAsDefault ? pkUnicode : pkAnsi) : a.J1;
    if (kind != pkUnicode && kind != pkAnsi)
        return 0;
    const std::optional<QString> caption = InsertPage(d, sender, a.S, QStringLiteral("Document"), kind);
    TBrnCustomMemo* editor = caption ? MainMemo(d) : nullptr;
    if (!editor)
        return 0;
    editor->MarkSaved();
    editor->SetCodeCompletion(true);
    editor->SelectionPopupEnabled = true;
    const QString defaultClass = EditorPrefs().DefaultSyntax;
    editor->SetDocClass(defaultClass.isEmpty() ? QStringLiteral("TXT") : defaultClass);
    editor->DefaultName = *caption;
    editor->DisplayName = *caption;
    editor->HighlightLevel = a.J2 != -1 ? 2 : ClassHighlightLevel(*editor);

    QObject* editorSender = SenderOf(editor);
    // Making the page current can hand it the focus at once (the focus was in
    // the page it hides), and the caption then followed the editor while it
    // had no name yet: the tab and the title take the name now.
    d.HandleViewEvent(editorSender, evUpdateCaption);
    d.HandleEvent(editorSender, evApplyHighlighting, {.I2 = editor->HighlightingApplied});
    d.HandleViewEvent(editorSender, evShowDocumentStatus);
    d.HandleEvent(editorSender, evFocusEditor);
    return 0;
}

int NewGenericPage(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    EndTypeAheadSearch();
    if (a.J1 != pkUnicode && a.J1 != pkAnsi && a.J1 != pkExtension)
        return 0;
    if (!InsertPage(d, sender, a.S, QStringLiteral("GenericTab"), a.J1))
        return 0;
    d.HandleEvent(nullptr, evFocusEditor);
    return 0;
}

int LoadSplitDocument(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    TBrnCustomMemo* main = SenderOrMainMemo(d, sender);
    TEditorParentFrm* page = main ? PageOfMemo(d, *main) : nullptr;
    if (!page || page->MainEditor() != main)
        return 2;
    const QPointer<TEditorParentFrm> alive = page;
    const QString fileName = main->FileName;
    const int encoding = main->EncodingKind;
    {
        const TUpdateLockScope lock;
        if (page->SplitMode == 0)
            d.HandleViewEvent(SenderOf(main), evSplitVertical);
    }
    if (!alive || !page->SplitEditor())
        return 2;
    TBrnCustomMemo* split = page->SplitEditor();

    if (split->Memo().TextLength() > 0) {
        bool verified = false;
        const int answer = d.GetDialogHandler().ShowTaskDialog(
            QStringLiteral("Loading Split attachment..."), QStringLiteral("Current Split document is not Empty!"),
            verified, QString(), -1, QStringLiteral("The Current Split Document has text in it."),
            QStringLiteral("This text will be erased!\r\n"), QStringLiteral("Do you want to Continue?"), QString(),
            QStringLiteral("Yes"), QStringLiteral("No"), QString(), QString(), tiQuestion);
        if (!alive)
            return 2;
        if (answer != 0) {
            d.MainWindow().SetAttachSplitDown(false);
            return 2;
        }
    }
    d.MainWindow().SetAttachSplitDown(true);

    std::optional<TSplitContent> content;
    try {
        content = ReadSplitAttachment(fileName, encoding, split->MemoKind);
    } catch (const std::exception& error) {
        ShowOpenError(fileName, QString::fromLocal8Bit(error.what()));
        return 2;
    }
    if (!content)
        return 2;
    split->Memo().SetText(content->Text);
    split->Memo().ClearUndo();
    split->MarkSaved();
    split->SetDocClass(SplitViewClass(content->ClassName));
    split->HighlightingApplied = false;
    d.HandleEvent(SenderOf(split), evApplyHighlighting);
    d.HandleEvent(SenderOf(main), evFocusEditor);
    return 0;
}

// A project file of the program's own format listing the files, written
// through a temporary file renamed over the old one.
bool WriteProjectFile(const QString& fileName, const QStringList& files, QString& error)
{
    try {
        ::WriteProjectFile(fileName, files);
        return true;
    } catch (const EProjectFileError& e) {
        error = e.Reason.isEmpty() ? e.Message : e.Reason;
        return false;
    }
}

int OpenProject(TOvEventHandler& d, QObject* sender, TEventId id, TMainArgs& a)
{
    if (PutOffWhileStreaming(d, sender, id, a))
        return 2;
    IProjectAccess& projects = d.Projects();
    QString fileName = a.S;
    if (fileName.isEmpty()) {
        // The current document is a project file: it is read again.
        TBrnCustomMemo* editor = ActiveMemo(d);
        fileName = editor ? editor->FileName : QString();
        if (!fileName.isEmpty())
            projects.CloseProject(fileName);
    }
    if (fileName.isEmpty())
        return 0;
    const int index = projects.AddProject(fileName);
    if (index < 0)
        return 0;
    d.HandleViewEvent(nullptr, evShowProjectPanel, {.I1 = 1});
    bool loaded = false;
    {
        TDispatcherState& state = d.State();
        state.ProjectLoading = true;
        const TFinally clear([&state] { state.ProjectLoading = false; });
        loaded = projects.LoadProject(index);
        if (loaded)
            d.HandleViewEvent(projects.ProjectObject(index), evFillProjectTree);
    }
    // Only a project that opened is one to come back to.
    if (!a.I2 && loaded) {
        AddRecentFile(fileName, true);
        d.HandleEvent(nullptr, evFillRecentProjectsMenu);
    }
    return 0;
}

// Where a new project goes first: the folder of the latest recent project
// that is still there, else the home folder.
QString LastProjectFolder()
{
    QStringList projects;
    TRegistryUse registry;
    registry->GetRecentFiles(projects, true);
    for (const QString& project : projects) {
        const QString folder = QFileInfo(project).absolutePath();
        if (!project.isEmpty() && QFileInfo(folder).isDir())
            return folder;
    }
    return QDir::homePath();
}

int NewProject(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TDialogHandler& dialogs = d.GetDialogHandler();
    dialogs.PrepareFileDialog(fdkSaveAs, lbWindows, ekAnsi);
    TOvSaveDialog& save = *dialogs.SaveDialog();
    // A project file is always written in one form, so there is no line
    // break or encoding to choose.
    save.ShowLists = false;
    save.InitialDir = LastProjectFolder();
    save.FilterIndex = FilterProject;
    save.FileName = QStringLiteral("New Project.ovp");
    save.Options |= ofOverwritePrompt;
    const TFinally noQuestion([&dialogs] { dialogs.SaveDialog()->Options &= ~unsigned(ofOverwritePrompt); });
    if (!dialogs.ExecuteSaveDialog())
        return 2;
    const QFileInfo chosen(save.FileName);
    const QString projectFile = chosen.path() + QLatin1Char('/') + chosen.completeBaseName() + QStringLiteral(".ovp");

    bool verified = false;
    const int answer = dialogs.ShowTaskDialog(
        QStringLiteral("New Project Wizard..."), QStringLiteral("Adding Files!"), verified, QString(), -1,
        QStringLiteral("Do you want to add any Files from Disk to the Project?"),
        QStringLiteral("(You can always add more later...)"), QString(), QString(), QStringLiteral("Yes"),
        QStringLiteral("No"), QStringLiteral("Cancel"), QString(), tiQuestion);
    if (answer != 0 && answer != 1)
        return 2;
    QStringList files;
    QString refused;
    if (answer == 0) {
        dialogs.PrepareFileDialog(fdkOpenDocuments, lbWindows, ekAnsi);
        dialogs.OpenDialog()->FilterIndex = FilterAllFiles;
        if (dialogs.ExecuteOpenDialog()) {
            const TProjectAddition addition = SortProjectAddition({}, dialogs.OpenDialog()->Files);
            files = addition.Added;
            refused = RefusedAdditionMessage(addition);
        }
    }
    if (!refused.isEmpty())
        ShowMessageDlg(refused, mtWarning, mbOK);
    QString error;
    if (!WriteProjectFile(projectFile, files, error)) {
        ShowError(QStringLiteral("The project \"%1\" could not be written:\r\n%2").arg(projectFile, error));
        return 2;
    }
    d.HandleEvent(nullptr, evOpenProject, {.S = projectFile});
    return 0;
}

int AddFilesToProject(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    IProjectAccess& projects = d.Projects();
    const QString projectFile = projects.SelectedProjectFile();
    if (projectFile.isEmpty())
        return 0;
    // Written as the program's own format, any other kind of project would
    // be lost.
    if (!IsOwnProjectFile(projectFile)) {
        ShowMessageDlg(NotOwnProjectMessage(projectFile), mtWarning, mbOK);
        return 2;
    }
    TDialogHandler& dialogs = d.GetDialogHandler();
    dialogs.PrepareFileDialog(fdkOpenDocuments, lbWindows, ekAnsi);
    dialogs.OpenDialog()->FilterIndex = FilterAllFiles;
    if (!dialogs.ExecuteOpenDialog())
        return 2;
    const QStringList listed = projects.ProjectFiles(projectFile);
    const TProjectAddition addition = SortProjectAddition(listed, dialogs.OpenDialog()->Files);
    if (const QString refused = RefusedAdditionMessage(addition); !refused.isEmpty())
        ShowMessageDlg(refused, mtWarning, mbOK);
    if (addition.Added.isEmpty())
        return 0;
    const QStringList files = listed + addition.Added;
    QString error;
    if (!WriteProjectFile(projectFile, files, error)) {
        ShowError(QStringLiteral("The project \"%1\" could not be written:\r\n%2").arg(projectFile, error));
        return 2;
    }
    projects.CloseProject(projectFile);
    d.HandleEvent(nullptr, evOpenProject, {.S = projectFile});
    return 0;
}

// Takes one page out: its tab, then the page itself.
void RemovePageWithTag(TPageCollectionManager& pages, TTabSetHandler& tabs, int tag)
{
    TPageManager* page = pages.PageViaTag(tag);
    if (page && pages.CurrentPage() == page)
        pages.SetCurrentPage(nullptr);
    Debug(QStringLiteral(">> Before oTabSetHandler.DeleteTab\r\niTagToDelete = %1").arg(tag));
    tabs.DeleteTab(tag);
    pages.RemovePage(tag);
    Debug(QStringLiteral(">> After DeletePageFromList\r\niTagToDelete = %1").arg(tag));
}

// After pages went: the page of the active tab becomes current and the
// window follows.
void ShowRemainingPage(TOvEventHandler& d, TTabSetHandler& tabs)
{
    if (TDocTabBar* bar = tabs.TabSet(); bar && bar->count() > 0) {
        bool allow = true;
        tabs.MemoTabSetChanging(bar, -1, bar->currentIndex(), allow);
    }
    d.HandleEvent(nullptr, evFocusEditor);
    d.HandleViewEvent(nullptr, evDocumentChanged);
    d.HandleViewEvent(nullptr, evUpdateCommandStates);
    // The caret position and line count come from an editor only when it
    // gains the focus, which the window may not have (or the editor may have
    // kept): the closed document's figures would stay on the status bar.
    if (TPageCollectionManager* pages = PageList(d)) {
        if (TBrnCustomMemo* editor = pages->GetActiveMemo(); editor && !editor->Streaming) {
            editor->SetLineCounts();
            d.HandleViewEvent(SenderOf(editor), evShowDocumentStatus);
        }
    }
}

// After the last page went: nothing is left to describe, so the status bar
// and the caption give up the closed document's figures and name.
void ShowNoPage(TOvEventHandler& d)
{
    d.HandleViewEvent(nullptr, evSetStatusPanels);
    d.HandleViewEvent(nullptr, evSetStatusText);
    d.HandleViewEvent(nullptr, evDocumentChanged);
    d.HandleViewEvent(nullptr, evUpdateCommandStates);
}

// The save questions for the page: about its document, then about the text
// of its split view. 0 when it may go; above 0 it stays. A page whose editor
// still loads or saves stays too.
int QueryPage(TOvEventHandler& d, TPageManager* page)
{
    auto* editorPage = qobject_cast<TEditorParentFrm*>(page);
    if (!editorPage)
        return 0;
    if (PageBusy(editorPage))
        return 2;
    // A document that is as it is on disk leaves its bookmarks where they
    // are now; a modified one stores them when it is saved, and a discarded
    // one keeps those of the file on disk.
    TBrnCustomMemo* editor = editorPage->MainEditor();
    if (TPageCollectionManager* pages = PageList(d); pages && editor && !DocumentModified(*editor)) {
        const QPointer<TPageManager> alive = page;
        pages->Bookmarks().StoreMovedBookmarks(*editor);
        if (!alive)
            return 2;
    }
    const QPointer<TPageManager> alive = page;
    const int answer = d.HandleEvent(SenderOf(editor), evQuerySaveDocument);
    if (answer > 0 || !alive)
        return answer > 0 ? answer : 2;
    return QuerySaveSplitDocument(d, *editorPage);
}

// The tags of the pages whose close waits; a second click on the close
// button meanwhile asks nothing twice.
QSet<int>& QueuedCloses()
{
    static QSet<int> queued;
    return queued;
}

// Holds a tag queued while the close waiting for it exists: a close that goes
// with its editor before it ran (the page destroyed while still waiting) does
// not keep a later page of the same tag from being closed.
class TQueuedClose
{
public:
    explicit TQueuedClose(int tag) : m_tag(tag) { QueuedCloses().insert(tag); }
    ~TQueuedClose()
    {
        if (m_held)
            QueuedCloses().remove(m_tag);
    }
    TQueuedClose(const TQueuedClose&) = delete;
    TQueuedClose& operator=(const TQueuedClose&) = delete;
    void Release()
    {
        if (std::exchange(m_held, false))
            QueuedCloses().remove(m_tag);
    }

private:
    int m_tag;
    bool m_held = true;
};

// A close asked for while a page's editor waits (a comparison handing the
// event loop its turns) runs once the wait is over, with its save question
// then; the page is looked up again by its tag, since it may have gone.
void CloseAfterWait(TOvEventHandler& d, TEditorParentFrm& page)
{
    const int tag = page.PageTag;
    if (QueuedCloses().contains(tag))
        return;
    const QPointer<TOvEventHandler> dispatcher = &d;
    TBrnCustomMemo* waiting = page.MainEditor()->Waiting() ? page.MainEditor() : page.SplitEditor();
    if (!waiting)
        return;
    auto queued = std::make_shared<TQueuedClose>(tag);
    waiting->RunWhenIdle([dispatcher, tag, queued] {
        queued->Release();
        if (!dispatcher)
            return;
        TPageCollectionManager* pages = PageList(*dispatcher);
        TTabSetHandler* tabs = TabStrip();
        auto* waited = pages ? qobject_cast<TEditorParentFrm*>(pages->PageViaTag(tag)) : nullptr;
        if (!waited || !tabs)
            return;
        if (waited->Waiting()) {
            CloseAfterWait(*dispatcher, *waited);
            return;
        }
        const QPointer<TPageManager> alive = waited;
        if (QueryPage(*dispatcher, waited) > 0 || !alive)
            return;
        waited->MainEditor()->SetFileName(QString());
        RemovePageWithTag(*pages, *tabs, tag);
        if (pages->Count() > 0)
            ShowRemainingPage(*dispatcher, *tabs);
        else
            ShowNoPage(*dispatcher);
    });
}

int ClosePage(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs& a)
{
    TPageCollectionManager* pages = PageList(d);
    TTabSetHandler* tabs = TabStrip();
    if (!pages || !tabs)
        return 0;
    const bool explicitTag = a.J1 != -1;
    int result = 0;
    int step = 0;
    try {
        int tag = a.J1;
        if (!explicitTag) {
            // The close button of a tab closes that tab's page, whichever is current.
            TPageManager* page = sender == tabs ? pages->PageViaTag(tabs->GetTagAt(tabs->CurrentTabIndex))
                                                : pages->CurrentPage();
            if (!page)
                return 0;
            if (auto* editorPage = qobject_cast<TEditorParentFrm*>(page); editorPage && editorPage->Waiting()) {
                CloseAfterWait(d, *editorPage);
                return 2;
            }
            const QPointer<TPageManager> alive = page;
            result = QueryPage(d, page);
            step = 5;
            if (result > 0 || !alive)
                return result > 0 ? result : 2;
            if (auto* editorPage = qobject_cast<TEditorParentFrm*>(page))
                editorPage->MainEditor()->SetFileName(QString());
            tag = page->PageTag;
        } else if (PageBusy(qobject_cast<TEditorParentFrm*>(pages->PageViaTag(tag)))) {
            return 2;
        }
        step = 13;
        RemovePageWithTag(*pages, *tabs, tag);
        step = 14;
        if (!explicitTag && pages->Count() > 0) {
            step = 15;
            ShowRemainingPage(d, *tabs);
            step = 20;
        } else if (!explicitTag) {
            ShowNoPage(d);
        }
    } catch (const std::exception& error) {
        if (BrnLogger)
            BrnLogger->LogError(QString::fromLocal8Bit(error.what()) + QStringLiteral(", ErrorIndex: %1").arg(step),
                                ExceptionClassName(error), kClassName, QStringLiteral("closeBtnClick"));
    }
    return result;
}

int CloseManyPages(TOvEventHandler& d, TEventId id)
{
    TPageCollectionManager* pages = PageList(d);
    TTabSetHandler* tabs = TabStrip();
    if (!pages || !tabs)
        return 0;
    const TPageManager* current = pages->CurrentPage();
    QList<int> tags;
    for (int i = 0; i < pages->Count(); ++i)
        if (TPageManager* page = pages->Page(i); page && (id == evCloseAllPages || page != current))
            tags << page->PageTag;

    int result = 0;
    for (const int tag : std::as_const(tags)) {
        TPageManager* page = pages->PageViaTag(tag);
        if (!page)
            continue;
        result = QueryPage(d, page);
        if (result > 0)
            continue;
        RemovePageWithTag(*pages, *tabs, tag);
    }
    if (id == evCloseOtherPages || pages->Count() > 0)
        ShowRemainingPage(d, *tabs);
    else
        ShowNoPage(d);
    return result;
}

} // namespace

void RegisterDocumentCommands(TCommandTable& table)
{
    table.AddMain(evNewDocument, NewDocument);
    table.AddMain(evClosePage, ClosePage);
    table.AddMain(evExit, [](TOvEventHandler& d, QObject*, TEventId, TMainArgs&) {
        d.MainWindow().RequestClose();
        return 0;
    });
    table.AddMain(evCloseOtherPages,
                  [](TOvEventHandler& d, QObject*, TEventId id, TMainArgs&) { return CloseManyPages(d, id); });
    table.AddMain(evCloseAllPages,
                  [](TOvEventHandler& d, QObject*, TEventId id, TMainArgs&) { return CloseManyPages(d, id); });
    table.AddMain(evNewGenericPage, NewGenericPage);
    table.AddMain(evNewProject, NewProject);
    table.AddMain(evOpenFileDialog, OpenFileDialog);
    table.AddMain(evOpenFile, OpenFile);
    table.AddMain(evOpenFiles, OpenFiles);
    table.AddMain(evLoadSplitDocument, LoadSplitDocument);
    table.AddMain(evOpenProject, OpenProject);
    table.AddMain(evAddFilesToProject, AddFilesToProject);
}
