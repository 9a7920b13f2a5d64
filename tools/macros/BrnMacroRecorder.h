#pragma once
// The macro recorder: records the user's keys and mouse buttons into a macro
// file and plays such a file back into the program's windows.
//
// Recording and playing go through an application-wide event filter that is
// installed only while one of them runs, so that otherwise input costs
// nothing. Only input to the program's own windows can be seen or played:
// there is no capture of other programs' input here.

#include "tools/macros/MacroFile.h"

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <set>
#include <stdexcept>

class QKeyEvent;
class QMouseEvent;
class QTimer;
class QWindow;

enum TRecordOption : unsigned {
    roMouseMove = 0x1, // mouse moves are recorded
    roMouseRelative = 0x2, // points are kept relative to the active window
};
Q_DECLARE_FLAGS(TRecordOptions, TRecordOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRecordOptions)

enum TPlaybackSpeed {
    pbNormal, // the recorded gaps between events, each at most 5 s
    pbFast, // one event per turn of the event loop
};

// rrSystem cannot reach beyond the program here and records as
// rrApplication does.
enum TRecordingRange { rrSystem, rrApplication };

class EMacroError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The recorder's own error for a file that cannot be played.
extern const char* const MacroFileUnreadable;

class TMacroRecorder : public QObject
{
    Q_OBJECT

public:
    explicit TMacroRecorder(QObject* owner = nullptr);
    ~TMacroRecorder() override;

    QString FileName() const { return m_fileName; }
    // Throws EMacroError while a recording runs; the name stays.
    void SetFileName(const QString& fileName);
    TPlaybackSpeed PlaybackSpeed() const { return m_speed; }
    void SetPlaybackSpeed(TPlaybackSpeed speed) { m_speed = speed; }
    TRecordingRange RecordingRange() const { return m_range; }
    // Throws EMacroError while a recording runs; the value stays.
    void SetRecordingRange(TRecordingRange range);
    // Read when a recording starts.
    TRecordOptions Options() const { return m_options; }
    void SetOptions(TRecordOptions options) { m_options = options; }
    QString Version() const { return {}; }
    void SetVersion(const QString&) {}
    // The window whose input is the user's work: with one set, a recording
    // keeps only the keys and clicks that reach it or a widget inside it, so
    // that the clicks on the program's own bars (the Stop button among them)
    // and the keys of its dialogs stay out of the macro. Without one, the
    // input to every window of the program is recorded.
    void SetDocumentWindow(QWidget* window) { m_documentWindow = window; }
    QWidget* DocumentWindow() const { return m_documentWindow; }

    std::function<void(int appData)> OnPlaybackFinished;
    std::function<void(QObject* sender)> OnPlaybackCancelled;
    std::function<void(QObject* sender)> OnRecordFinished;
    std::function<void(QObject* sender)> OnRecordCancelled;

    // Starts recording into FileName; false when it did not start (a
    // recording or playback runs already). Throws EMacroError without a file
    // name.
    bool StartRecording();
    // Ends a recording: the events go to FileName and OnRecordFinished
    // fires. During a playback it ends the playback instead (the file stays
    // as it is) and OnPlaybackFinished fires.
    void StopRecording();
    // Reads FileName and starts playing it; false when it did not start: a
    // recording or playback runs, or the file cannot be read (the user is
    // told). Throws EMacroError without a file name.
    bool StartPlayback();
    // A message of the program's message filter: the cancellation
    // (MacroMsg::CancelJournal) ends a playback or recording; everything else
    // is left alone. handled is always false.
    void HandleAppMessage(const TMacroEvent& message, bool& handled);

    // Writes the recorded events to FileName (nothing without any); false
    // when the file could not be written.
    bool SaveMacroFile();
    // Reads FileName into events; false when it is missing or no macro file.
    bool ReadMacroFile(std::vector<TMacroEvent>& events) const;

    static QString LetterForCode(std::uint32_t code) { return MacroLetterForCode(code); }
    static std::uint32_t CodeForLetter(const QString& text) { return MacroCodeForLetter(text); }

    // The end of a playback: Playing false, then OnPlaybackFinished(0).
    void PlaybackDone();

    bool Recording() const;
    bool Playing() const { return m_playing; }
    // The events recorded or read, while a recording or playback runs.
    int EventCount() const;
    // Whether the input filter is in place.
    bool FilterInstalled() const { return m_filterInstalled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallFilter();
    void RemoveFilter();
    void ReleaseEvents();
    // False when the event was not kept (the buffer is full, the program
    // inactive).
    bool Record(const TMacroEvent& event);
    bool RecordKey(QWindow* window, const QKeyEvent& key, bool press, bool inDocument);
    void RecordText(QWindow* window, const QString& text);
    void RecordMouse(QWindow* window, const QMouseEvent& mouse);
    // Whether input that reaches widget is the user's work in the document.
    bool InDocumentWindow(const QWidget* widget) const;
    // Ends the recorded events with the entry for the stop.
    void CloseRecording();
    void ScheduleNext();
    void PlayStep();
    void Play(const TMacroEvent& event);
    void PlayKey(const TMacroEvent& event);
    void PlayChar(const TMacroEvent& event);
    void PlayMouse(const TMacroEvent& event);
    void CancelPlayback();
    void EndPlayback();
    // While a macro plays, the user's own input waits for its end.
    void HoldUserInput(bool hold);
    // The window a played key goes to now (InputTurn.h); settling while a
    // dialog that came up has not got the keyboard yet.
    QWindow* PlayedInputWindow(bool* settling = nullptr) const;
    bool ReadyToPlay(const TMacroEvent& event) const;
    // The end of every playback: what the played events still hold down is
    // let go, and the focus goes back where it was at the start.
    void LeavePlayback();

    QString m_fileName;
    TPlaybackSpeed m_speed = pbNormal;
    TRecordingRange m_range = rrSystem;
    TRecordOptions m_options = roMouseMove | roMouseRelative;
    bool m_playing = false;
    bool m_filterInstalled = false;
    // A key press taken at its shortcut check, whose press event (when it
    // comes) is the same key.
    int m_overrideKey = 0;
    bool m_appInactive = false;
    QPointer<QWidget> m_documentWindow;
    // The keys (key codes) and buttons whose press this recording holds: a
    // release is recorded only after its press, so that the release of a
    // key pressed before the start (the Enter that closed the file dialog)
    // stays out.
    std::set<std::uint16_t> m_keysDown;
    Qt::MouseButtons m_buttonsDown;
    // Counts the playbacks started and ended, so that a playback's end
    // never ends the next one.
    unsigned m_generation = 0;
    // The event being played: what it delivers is not the user's input.
    struct TInjected
    {
        bool Active = false;
        bool Key = false;
        int QtKey = 0;
    } m_injected;
    // Replay state: held modifiers, keys and buttons, and where the last
    // mouse event went.
    Qt::KeyboardModifiers m_modifiers;
    std::set<std::uint16_t> m_heldKeys;
    Qt::MouseButtons m_buttons;
    TMacroEvent m_lastMouse;
    // The focus when the playback started, given back at its end.
    QPointer<QWidget> m_focusAtStart;
    QTimer* m_timer = nullptr;
    int m_inputHolder = 0;
};
