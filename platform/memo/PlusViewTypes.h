#pragma once
// What the memo widget shares with its owners: pens, display options, the
// event signatures and the hooks through which the gutter, the fold bar and
// the highlighters follow the memo.

#include "platform/memo/PlusTypes.h"
#include "platform/ui/KeyTable.h"

#include <QFlags>
#include <QPoint>

#include <cstdint>
#include <functional>

class QPainter;
class TCustomPlusMemo;
class TPlusMemoCore;
class TPlusAnchor;

enum TPlusPenStyle {
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear, // draws nothing
};

struct TPlusPen {
    TPlusColor Color = 0; // black
    TPlusPenStyle Style = psSolid;
    int Width = 1;

    friend bool operator==(const TPlusPen&, const TPlusPen&) = default;
};

enum TPlusAlignment {
    taLeftJustify,
    taRightJustify,
    taCenter,
};

// A character drawn on a background of its own (TCustomPlusMemo::SetCharMarks).
struct TPlusCharMark {
    TPlusPos Pos;
    TPlusColor Color = 0;

    friend bool operator==(const TPlusCharMark&, const TPlusCharMark&) = default;
};

// Which non-printing characters are drawn.
enum TPlusNonPrintChar : unsigned {
    npSpace = 0x01,
    npTab = 0x02,
    npReturn = 0x04,
};
Q_DECLARE_FLAGS(TPlusNonPrintChars, TPlusNonPrintChar)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPlusNonPrintChars)

// The codes of a scroll request, numbered as the scroll messages number them.
enum TPlusScrollCode {
    sbLineUp = 0,
    sbLineDown = 1,
    sbPageUp = 2,
    sbPageDown = 3,
    sbThumbPosition = 4,
    sbThumbTrack = 5,
    sbTop = 6,
    sbBottom = 7,
    sbEndScroll = 8,
};

// Events. Sender is the memo; the editor classes derive from it.
using TPlusKeyEvent = std::function<void(TPlusMemoCore* sender, std::uint16_t& key, TShiftState shift)>;
// One UTF-16 unit of a character message; 0 drops it.
using TPlusKeyPressEvent = std::function<void(TPlusMemoCore* sender, char16_t& key)>;
using TPlusMouseEvent =
    std::function<void(TPlusMemoCore* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TPlusMouseMoveEvent = std::function<void(TPlusMemoCore* sender, TShiftState shift, int x, int y)>;
using TPlusContextPopupEvent = std::function<void(TPlusMemoCore* sender, QPoint pos, bool& handled)>;
// code is a TPlusScrollCode; pos the new top line (vertical) or pixel offset
// (horizontal), full int.
using TPlusScrollEvent = std::function<void(TPlusMemoCore* sender, int code, int pos)>;
using TPlusProgressEvent = std::function<void(TPlusMemoCore* sender, int percent)>;

// What the memo tells its listeners (the gutter) synchronously, as it happens.
enum TPlusEditorEvent {
    eeParagraphsPainted, // the memo painted; the gutter compares its counts
    eeKeyDown, // before the memo handles a key
    eeTextChanged,
    eeVScroll, // the top line changed; the gutter paints at once
    eeHScroll,
    eeLookChanged, // font, line height, word wrap: everything may have moved
};

struct TPlusEditorNote {
    TPlusEditorEvent Event;
    std::uint16_t Key = 0; // eeKeyDown
    TShiftState Shift;
};

class IPlusEditorListener
{
public:
    virtual ~IPlusEditorListener() = default;
    virtual void EditorNotify(TCustomPlusMemo& memo, const TPlusEditorNote& note) = 0;
};

// Mouse hooks: highlighters that listen and collapse handlers hear every
// mouse message before the memo handles it and after.
enum TPlusMouseStage {
    msBefore,
    msAfter,
};

enum TPlusMouseMessage {
    mmLeftDown,
    mmLeftUp,
    mmLeftDoubleClick,
    mmRightOrMiddleDown,
    mmRightOrMiddleUp,
    mmMove,
    mmWheel,
    mmKeyDown,
};

struct TPlusMouseNote {
    TPlusMouseStage Stage;
    TPlusMouseMessage Message;
    QPoint Pos; // client pixels
    TShiftState Shift;
    bool ButtonDown = false; // a button is held in the memo
};

enum TPlusMouseAnswer : unsigned {
    maIgnore = 0x01, // the memo drops the message (no caret move, no selection)
    maCursorSet = 0x02, // the hook set the mouse cursor
};
Q_DECLARE_FLAGS(TPlusMouseAnswers, TPlusMouseAnswer)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPlusMouseAnswers)

class IPlusMouseHook
{
public:
    virtual ~IPlusMouseHook() = default;
    virtual TPlusMouseAnswers MouseNotify(TCustomPlusMemo& memo, const TPlusMouseNote& note) = 0;
};

// A fold bar: painted for every visible line in the left margin, and a mouse hook.
class IpmCollapseHandlerU : public IPlusMouseHook
{
public:
    // The painter's origin is the line's top-left corner in the margin.
    virtual void PaintLine(QPainter& painter, qsizetype line, qsizetype paragraph, int lineHeight,
                           int hOffset) = 0;
    // The text hidden behind the anchor's paragraph, for the hint.
    virtual QString HiddenText(TCustomPlusMemo& memo, const TPlusAnchor& anchor) = 0;
};
