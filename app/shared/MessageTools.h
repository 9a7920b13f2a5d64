#pragma once

// What the application's message filter (app/mainwindow/MessageHandlerU.h)
// and the commands share: the key as the filter sees it, the hooks through
// which the filter reaches windows and panels the commands make, and the
// filter's handlers that the commands call (the speller's popup, the
// external tools' runs).

#include "platform/ui/KeyTable.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class QAbstractScrollArea;
class QObject;
class TLiveSpellHighlighterU;
struct TBrnSpellPopupItem;

// ---------------------------------------------------------------------------
// Keys

// Windows message numbers that type-ahead search takes.
inline constexpr int WM_KEYDOWN = 0x0100;
inline constexpr int WM_CHAR = 0x0102;

// One key event as the filter sees it.
struct TKeyInput
{
    std::uint16_t Key = 0; // virtual key
    TShiftState Shift; // exact: keys and held mouse buttons
    bool Press = true; // false: a release
    bool AutoRepeat = false;
    // The character the key types, when it types exactly one (for
    // type-ahead search), as a code point: one beyond the first plane
    // comes as two UTF-16 units. 0 otherwise.
    char32_t Char = 0;
};

// ---------------------------------------------------------------------------
// Windows and panels that do not exist yet reach the filter through these
// hooks; every default answers as if the window or panel were absent.

struct TSearchWindowOptions
{
    bool SearchForward = true;
    bool CaseSensitive = false;
    bool WholeWord = false;
    bool RegularExpression = false;
    bool Highlight = false;
};

// One run of an external tool: made, filled in by evLoadToolSettings (which
// gets Object() as Sender), executed, freed.
class IToolRunner
{
public:
    virtual ~IToolRunner() = default;
    virtual QObject* Object() = 0;
    virtual void ExecuteTool() = 0;
};

struct TToolRunRequest
{
    QString ToolName;
    QString DocClass; // of the active editor on an editor page
    QString FileName;
};

class IMessageHandlerTools
{
public:
    virtual ~IMessageHandlerTools() = default;

    // The search window.
    virtual bool SearchWindowVisible() const { return false; }
    virtual void CloseSearchWindow() {}
    // Makes the (hidden) search window when there is none.
    virtual void EnsureSearchWindow() {}
    virtual TSearchWindowOptions SearchOptions() const { return {}; }
    // The last text found, for a Unicode and for an ANSI editor.
    virtual QString LastSearchText() const { return {}; }
    virtual QString LastSearchTextAnsi() const { return {}; }

    // The go-to-line window: visible, and cancelled.
    virtual bool GotoWindowVisible() const { return false; }
    virtual void CancelGotoWindow() {}

    // The capture frame's hidden edit box has the focus.
    virtual bool CaptureEditFocused() const { return false; }

    // Type-ahead search. ProcessKey takes WM_KEYDOWN with 8 or 46, or
    // WM_CHAR with a character code; true when it consumed the key.
    virtual bool FastSearchActive() const { return false; }
    virtual bool FastSearchProcessKey(int /*msg*/, int /*key*/, TShiftState /*shift*/) { return false; }
    virtual void FastSearchEnd() {}

    // The clipboard history list.
    virtual QAbstractScrollArea* ClipboardList() const { return nullptr; }

    // The selection popup while it floats and shows: its left, top, width
    // and height on the screen; and its opacity, 0 to 255.
    virtual std::optional<QRect> FloatingSelectionPopup() const { return std::nullopt; }
    virtual void SetSelectionPopupAlpha(int /*alpha*/) {}

    // The macro recorder sees every key press and release after the key
    // table, with whether the key was cleared; it may clear it.
    virtual void MacroKey(const TKeyInput& /*key*/, bool& /*handled*/) {}

    // A runner for an external tool; nullptr while there is none.
    virtual std::unique_ptr<IToolRunner> CreateToolRunner(const TToolRunRequest& /*request*/) { return nullptr; }
};

// ---------------------------------------------------------------------------
// The filter's handlers that the commands call

// The "Spelling" items of the editors' popup, which the message filter
// builds from the speller's suggestions, and the external tools' runs.
class IMessageFilterHandlers
{
public:
    virtual ~IMessageFilterHandlers() = default;
    virtual void SpellPopupCreate() = 0;
    // One item of the speller's popup into the "Spelling" submenu.
    virtual void BuildSpellPopup(const TBrnSpellPopupItem& item) = 0;
    // The live-spelling highlighters open no popup of their own.
    virtual void LiveSpellSuggestPopup(TLiveSpellHighlighterU* sender, const QString& word, bool& show) = 0;
    // evSpellPopupClear: the submenu emptied.
    virtual void ClearSpellPopup() = 0;
    // Runs the external tool at the index in the dispatcher's list.
    virtual void RunTool(int index) = 0;
};

// The program's message filter as the commands reach it; nullptr while
// there is none.
IMessageFilterHandlers* MessageFilterHandlers();
void SetMessageFilterHandlers(IMessageFilterHandlers* handlers);
