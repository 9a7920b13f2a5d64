/*
 * Links a memo's mouse hook to its highlight engine. Each message can come in two stages: before
 * the memo handles it, it goes to the listening members, and afterwards presses are announced as
 * presses. A move with no button down instead sets the cursor of the run under the mouse, the one
 * case that returns an answer other than the empty one.
 */
#include "platform/memo/PlusHilitMouse.h"

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemo.h"

#include <QGuiApplication>

namespace {

// The message kind a listening member hears for a memo message.
TPlusHilitMessage HilitMessageOf(TPlusMouseMessage message)
{
    switch (message) {
    case mmLeftDown:
        return TPlusHilitMessage::LeftDown;
    case mmLeftUp:
        return TPlusHilitMessage::LeftUp;
    case mmLeftDoubleClick:
        return TPlusHilitMessage::LeftDoubleClick;
    case mmRightOrMiddleDown:
    case mmRightOrMiddleUp:
        return TPlusHilitMessage::RightOrMiddle;
    case mmMove:
        return TPlusHilitMessage::Move;
    case mmWheel:
        return TPlusHilitMessage::Wheel;
    case mmKeyDown:
        return TPlusHilitMessage::KeyDown;
    }
    return TPlusHilitMessage::None;
}

} // namespace

TPlusHilitMouse::TPlusHilitMouse(TCustomPlusMemo& memo, TPlusHighlightEngine& engine)
    : m_memo(&memo), m_engine(engine)
{
    // A source of modifiers that is already set stays in place.
    if (!m_engine.KeyboardModifiers)
        m_engine.KeyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    memo.AddMouseHook(this);
}

TPlusHilitMouse::~TPlusHilitMouse()
{
    if (TCustomPlusMemo* memo = m_memo.Memo()) {
        memo->RemoveMouseHook(this);
        Stop();
    }
}

void TPlusHilitMouse::Stop()
{
    m_engine.MouseNotify(pmhStop);
}

TPlusMouseAnswers TPlusHilitMouse::MouseNotify(TCustomPlusMemo& memo, const TPlusMouseNote& note)
{
    if (&memo != m_memo.Memo())
        return {};
    // Double clicks are held back here because the later stage sends them itself, after the press
    // they imply.
    if (note.Stage == msBefore) {
        // The message first reaches those that listen since an earlier press.
        if (note.Message != mmLeftDoubleClick)
            m_engine.MouseNotify(pmhMessage, HilitMessageOf(note.Message));
        return {};
    }
    switch (note.Message) {
    case mmLeftDown:
        m_engine.MouseNotify(pmhLeftPressed);
        break;
    case mmLeftDoubleClick:
        // The second press of a double click: a press like the first, then
        // the double click for those that launch on one.
        m_engine.MouseNotify(pmhLeftPressed);
        m_engine.MouseNotify(pmhMessage, TPlusHilitMessage::LeftDoubleClick);
        break;
    case mmRightOrMiddleDown:
        // The message covers both buttons, so the shift state has to tell a right press from a
        // middle one.
        if (note.Shift & ssRight)
            m_engine.MouseNotify(pmhRightPressed);
        break;
    case mmMove:
        if (!note.ButtonDown)
            return SetRunCursor(memo, note.Pos);
        break;
    default:
        break;
    }
    return {};
}

TPlusMouseAnswers TPlusHilitMouse::SetRunCursor(TCustomPlusMemo& memo, QPoint pos)
{
    if (pos.x() < memo.LeftMargin())
        return {};
    const TPlusPos at = memo.PosAtPoint(pos);
    // Past the last character there is no run under the mouse, so an empty paragraph never sets a
    // cursor.
    if (at.Col >= memo.Document().ParagraphLength(at.Par))
        return {};
    const TPlusRun run = m_engine.RunAtPos(at);
    // 0 means the run has no cursor of its own; other values are the Qt shape plus 1, so 14
    // becomes 13, the pointing hand.
    if (run.Info.Cursor <= 0)
        return {};
    const auto shape = Qt::CursorShape(run.Info.Cursor - 1);
    if (memo.viewport()->cursor().shape() != shape)
        memo.viewport()->setCursor(shape);
    // Reported even when the shape was already right, since the run still decides the cursor.
    return maCursorSet;
}
