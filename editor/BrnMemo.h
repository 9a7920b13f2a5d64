#pragma once
// The editor controls of the document pages: TBrnMemo on the Unicode memo and
// TBrnMemoAnsi on the ANSI memo. Both are a memo widget with the shared editor
// (TBrnCustomMemo) beside it; they differ in their kind, in how they save
// (the Unicode editor on a worker thread, the ANSI editor its own code page on
// the user-interface thread) and in the encoding a new editor starts with.
// Both load on a worker thread.
//
//   TBrnMemo* editor = new TBrnMemo(pagePanel);
//   editor->OnStreamProgress = ...;            // hooked by the page
//   editor->SetDocClass(u"C++"_s);
//   if (editor->LoadFile(fileName, ekDetect)) ...
//
// Names that both the memo and the editor use (OnStyleChange, SetDelimiters)
// mean the editor's; the memo's are reached through Memo().

#include "editor/BrnCustomMemo.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWheelEvent>

template <class TMemoBase>
class TBrnMemoT : public TMemoBase, public TBrnCustomMemo
{
public:
    using TBrnCustomMemo::OnStyleChange;
    using TBrnCustomMemo::SetDelimiters;

protected:
    using TBrnCustomMemo::Fire;

    TBrnMemoT(QWidget* parent, TBrnMemoKind kind) : TMemoBase(parent), TBrnCustomMemo(*this, kind) {}
    ~TBrnMemoT() override { Destroy(); }

    bool RightPress(QMouseEvent* event) override
    {
        return TBrnCustomMemo::RightPress() && TMemoBase::RightPress(event);
    }
    void Moved() override { TBrnCustomMemo::Moved(); }
    void FontChanged() override { TBrnCustomMemo::FontChanged(); }
    void MouseWheel(QWheelEvent* event, bool& handled) override
    {
        TBrnCustomMemo::MouseWheel(event->angleDelta().y(), ShiftStateOf(event->modifiers()), handled);
        if (!handled)
            TMemoBase::MouseWheel(event, handled);
    }
    void wheelEvent(QWheelEvent* event) override
    {
        TMemoBase::wheelEvent(event);
        TBrnCustomMemo::WheelDone();
    }
    void AfterPaint(QPainter& painter) override
    {
        TMemoBase::AfterPaint(painter);
        TBrnCustomMemo::Painted();
    }

public:
    // Both scroll bars, the wheel's horizontal steps and the partner's
    // forwarded scrolls come here.
    void ScrollBy(Qt::Orientation orientation, int code, int pos) override
    {
        TBrnCustomMemo::ScrollMessage(orientation, code, pos);
    }

protected:
    bool event(QEvent* event) override
    {
        // A page closed while this editor waits for its file goes after the wait.
        if (event->type() == QEvent::DeferredDelete && HoldBackDelete())
            return true;
        return TMemoBase::event(event);
    }
};

class TBrnMemo : public TBrnMemoT<TPlusMemoU>
{
public:
    explicit TBrnMemo(QWidget* parent = nullptr);

protected:
    // Reads and decodes, or encodes and writes, on a worker thread while this
    // thread waits in a local event loop.
    bool StreamThreadedFile(const QString& fileName, int& kind, QString& message, bool save) override;
};

class TBrnMemoAnsi : public TBrnMemoT<TPlusMemo>
{
public:
    explicit TBrnMemoAnsi(QWidget* parent = nullptr);

protected:
    // Loads on a worker thread; saves on this thread, the UTF encodings
    // through a temporary Unicode editor.
    bool StreamThreadedFile(const QString& fileName, int& kind, QString& message, bool save) override;
};
