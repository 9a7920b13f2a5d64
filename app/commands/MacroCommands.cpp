// The macro commands: recording into a macro file, stopping, playing, and
// choosing the file to play or to record into.

#include "app/commands/MacroCommands.h"

#include "app/commands/Commands.h"
#include "app/commands/DocumentRoutines.h"
#include "app/dialogs/DialogHandlerU.h"
#include "app/dialogs/OvFileDialogs.h"
#include "app/dispatch/CommandTable.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "app/shared/MainFormParts.h"
#include "editor/BrnCustomMemo.h"
#include "platform/ui/BarManager.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KeyTable.h"
#include "tools/macros/BrnMacroRecorder.h"

#include <QFileInfo>

using enum TEventId;

namespace {

// The macro parts of the main window, looked up afresh on each call; the null that Recorder and
// MacroRecorderKey test for means there is no such window to work with.
IMainFormParts* Window(TOvEventHandler& d)
{
    return MainFormParts(d.MainWindow().Widget());
}

TMacroRecorder* Recorder(TOvEventHandler& d)
{
    IMainFormParts* window = Window(d);
    return window ? window->GetMacroRecorder() : nullptr;
}

// Sets the three macro buttons in one call. An empty optional leaves that button as it is, so a
// caller names only the states it means to change; without a bar manager nothing happens.
void SetButtons(TOvEventHandler& d, std::optional<bool> record, std::optional<bool> play, std::optional<bool> stop)
{
    TBarManager* bars = d.MainWindow().Bars();
    if (!bars)
        return;
    if (record)
        bars->SetEnabled(QStringLiteral("MacroRecordBtn"), *record);
    if (play)
        bars->SetEnabled(QStringLiteral("MacroPlayBtn"), *play);
    if (stop)
        bars->SetEnabled(QStringLiteral("MacroStopBtn"), *stop);
}

// After a start that did not happen the buttons say what runs, not what was
// asked for.
void ButtonsAsTheRecorderIs(TOvEventHandler& d, const TMacroRecorder& recorder)
{
    // Recording and playing look alike here: only Stop is enabled. When idle, Play also needs a
    // macro file to have been chosen.
    if (recorder.Recording() || recorder.Playing())
        SetButtons(d, false, false, true);
    else
        SetButtons(d, true, !recorder.FileName().isEmpty(), false);
}

// The closing slash matters: NewMacroName appends the file name directly to this text.
QString MacroFolder(TOvEventHandler& d)
{
    return d.DataFolder() + QStringLiteral("Macros/");
}

// The name a new macro is offered under: the first of Macro1.mcr,
// Macro2.mcr, ... that the folder does not hold yet.
QString NewMacroName(const QString& folder)
{
    for (int i = 1; i < 10000; ++i) {
        const QString name = QStringLiteral("Macro%1.mcr").arg(i);
        if (!QFileInfo::exists(folder + name))
            return name;
    }
    // Reached when Macro1.mcr to Macro9999.mcr all exist. This name is not tested here; MacroSave
    // asks before an existing file is taken.
    return QStringLiteral("Macro.mcr");
}

QString WithMacroExtension(const QString& name)
{
    const QFileInfo info(name);
    const QString base = info.fileName();
    const qsizetype dot = base.lastIndexOf(u'.');
    // Only the last extension is replaced: "a.b.txt" has its last dot at 3 and becomes "a.b.mcr".
    // A dot at position 0 is part of the name, so ".txt" becomes ".txt.mcr".
    const QString stem = dot > 0 ? base.left(dot) : base;
    // The folder part is cut from the text as given, with its separator, so a bare name stays bare
    // and a relative path stays relative.
    const QString folder = name.left(name.size() - base.size());
    return folder + stem + QStringLiteral(".mcr");
}

// 141
int MacroRecord(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TMacroRecorder* recorder = Recorder(d);
    if (!recorder)
        return 2;
    // With no macro file yet, the question is skipped and a name is asked for at once. Otherwise
    // Yes picks a new file, No records with the current one, and any other answer ends with 2.
    int answer = mrYes;
    if (!recorder->FileName().isEmpty())
        answer = ShowMessageDlg(QStringLiteral("Do you want to start a new Macro?"), mtConfirmation,
                                mbYes | mbNo | mbCancel);
    int result = 0;
    if (answer == mrYes)
        result = d.HandleEvent(nullptr, evMacroSave);
    else if (answer != mrNo)
        result = 2;
    // The focus goes back to the editor before the result is tested, so a cancelled dialog returns
    // it as well.
    d.HandleEvent(nullptr, evFocusEditor);
    if (result != 0)
        return result;
    // The buttons change before the start; if StartRecording returns false, they are set again
    // from the recorder's real state.
    SetButtons(d, false, std::nullopt, true);
    if (!recorder->StartRecording())
        ButtonsAsTheRecorderIs(d, *recorder);
    return 0;
}

// 142
int MacroStop(TOvEventHandler& d, QObject*, TEventId, TMainArgs& a)
{
    // A nonzero I2 stops the recorder without moving the focus to the editor.
    if (!a.I2)
        d.HandleEvent(nullptr, evFocusEditor);
    if (TMacroRecorder* recorder = Recorder(d))
        recorder->StopRecording();
    return 0;
}

// 143
int MacroPlay(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TMacroRecorder* recorder = Recorder(d);
    if (!recorder)
        return 2;
    int result = 0;
    // MacroLoad stores the chosen name in this same recorder, so playback can follow directly; its
    // 2 on cancel ends the command below.
    if (recorder->FileName().isEmpty())
        result = d.HandleEvent(nullptr, evMacroLoad);
    d.HandleEvent(nullptr, evFocusEditor);
    if (result != 0)
        return result;
    SetButtons(d, false, false, true);
    if (!recorder->StartPlayback())
        ButtonsAsTheRecorderIs(d, *recorder);
    return 0;
}

// 144
int MacroLoad(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TMacroRecorder* recorder = Recorder(d);
    if (!recorder)
        return 2;
    TDialogHandler& dialogs = d.GetDialogHandler();
    dialogs.PrepareFileDialog(fdkOpenMacro, 0, 3);
    dialogs.SetInitialDir(MacroFolder(d));
    if (!dialogs.ExecuteOpenDialog())
        return 2;
    const TOvOpenDialog& dialog = *dialogs.OpenDialog();
    const QString chosen = dialog.Files.isEmpty() ? dialog.FileName : dialog.Files.first();
    // A blank name counts as a cancel, and the recorder keeps the file it had.
    if (chosen.trimmed().isEmpty())
        return 2;
    recorder->SetFileName(chosen);
    SetButtons(d, std::nullopt, true, std::nullopt);
    return 0;
}

// 145
int MacroSave(TOvEventHandler& d, QObject*, TEventId, TMainArgs&)
{
    TMacroRecorder* recorder = Recorder(d);
    if (!recorder)
        return 2;
    TDialogHandler& dialogs = d.GetDialogHandler();
    dialogs.PrepareFileDialog(fdkSaveMacro, 0, 3);
    dialogs.SetInitialDir(MacroFolder(d));
    dialogs.SaveDialog()->FileName = NewMacroName(MacroFolder(d));
    if (!dialogs.ExecuteSaveDialog())
        return 2;
    const QString chosen = dialogs.SaveDialog()->FileName.trimmed();
    if (chosen.isEmpty())
        return 2;
    // The question is about the file that will be written: the chosen name
    // with the macro extension.
    const QString fileName = WithMacroExtension(chosen);
    if (QFileInfo::exists(fileName)) {
        const int answer =
            ShowMessageDlg(QStringLiteral("%1 already exists. \r\nDo you want to overwrite this file?").arg(fileName),
                           mtConfirmation, mbYes | mbNo, 0, QStringLiteral("File Overwrite Warning!"), mbNo);
        if (answer != mrYes)
            return 2;
    }
    // Reached only after every refusal has returned, so declining the overwrite keeps the previous
    // macro file. Only the name is set here; MacroRecord starts the recording afterwards.
    recorder->SetFileName(fileName);
    return 0;
}

// 146: every click on a bar item closes the editor's completion list.
int MacroNoteCommand(TOvEventHandler& d, QObject* sender, TEventId, TMainArgs&)
{
    if (TBrnCustomMemo* editor = SenderOrActiveMemo(d, sender))
        editor->HideCodeCompletion();
    return 0;
}

} // namespace

void MacroRecorderKey(TOvEventHandler& dispatcher, const TKeyInput& key, bool& handled)
{
    IMainFormParts* window = Window(dispatcher);
    TMacroRecorder* recorder = window ? window->MacroRecorderIfMade() : nullptr;
    if (!recorder)
        return;
    TMacroEvent message;
    // The modifiers must be exactly Ctrl: Ctrl+Shift+Esc is passed on as an ordinary KeyDown, and
    // releasing Esc as a KeyUp.
    if (key.Press && key.Key == VK_ESCAPE && key.Shift == TShiftState(ssCtrl))
        message.Message = MacroMsg::CancelJournal;
    else
        message.Message = key.Press ? MacroMsg::KeyDown : MacroMsg::KeyUp;
    bool recorderHandled = false;
    recorder->HandleAppMessage(message, recorderHandled);
    // The recorder answers in its own flag, so it can add to "handled" but never clear a true set
    // by an earlier handler.
    handled = handled || recorderHandled;
}

void RegisterMacroCommands(TCommandTable& table)
{
    // MacroRecord and MacroPlay reach MacroSave and MacroLoad through the dispatcher by event id,
    // so they depend on those entries being registered too.
    table.AddMain(evMacroRecord, MacroRecord);
    table.AddMain(evMacroStop, MacroStop);
    table.AddMain(evMacroPlay, MacroPlay);
    table.AddMain(evMacroLoad, MacroLoad);
    table.AddMain(evMacroSave, MacroSave);
    table.AddMain(evMacroNoteCommand, MacroNoteCommand);
}
