#pragma once
// What the memo widget's own units share: the layout of a paragraph and the
// guarded dispatch of events.

#include "platform/memo/PlusMemo.h"
#include "platform/memo/PlusWrapSlices.h"

#include <QTextLayout>
#include <QtDebug>

#include <exception>

struct TCustomPlusMemo::TParLayout {
    QTextLayout Layout;
    QString Text; // what is laid out: the paragraph with codes and controls replaced one for one
    std::uint8_t StaticState = 0; // the static format state it was made for
    std::uint8_t StaticEnd = 0; // the state after it
    int Lines = 1;
    int Indent = 0; // pixels from the text origin (the left margin)
    bool Valid = false;
    // A long paragraph without word wrap is laid out only around what the
    // window shows: Text holds columns [Window, Window + Text.size()) of the
    // Length columns, placed as if every column before were a blank wide.
    qsizetype Window = 0;
    qsizetype Length = 0;
    // A slice of a long wrapped paragraph (see TPlusWrapSlices) also holds
    // columns [Window, Window + Text.size()), but starts at the left edge as a
    // line of its own, FirstSub lines into its paragraph.
    bool Slice = false;
    int FirstSub = 0;
    // What the layout's x positions add to: a window's skipped blanks.
    qreal Shift = 0;

    bool Windowed() const { return Window > 0 || Text.size() < Length; }
    bool EndsParagraph() const { return Window + Text.size() >= Length; }
};

// From how many characters an unwrapped line draws only what the window
// shows of it; returns the previous length (for comparing both ways).
int PlusSetSpanDrawFrom(int characters);

// The slices of a long wrapped paragraph and the layouts of those shown.
struct TCustomPlusMemo::TSliced {
    TPlusWrapSlices Slices;
    std::map<size_t, std::unique_ptr<TParLayout>> Layouts;
};

// A handler that throws is caught and logged; a copy runs, so that a handler
// may replace itself.
template <class... Args, class... Passed>
void TCustomPlusMemo::FireEvent(const std::function<void(TPlusMemoCore*, Args...)>& event, const char* name,
                                Passed&&... args)
{
    if (!event)
        return;
    const std::function<void(TPlusMemoCore*, Args...)> handler = event;
    try {
        handler(this, std::forward<Passed>(args)...);
    } catch (const std::exception& e) {
        qWarning("memo: the %s handler failed: %s", name, e.what());
    } catch (...) {
        qWarning("memo: the %s handler failed", name);
    }
}
