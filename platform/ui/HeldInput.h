#pragma once

// Keys that were held back for a while (typed while a file loaded) given back
// to the program the road the window system gives keys: its shortcut check
// first, then the window with the focus. The filters that watch input see
// such a key a second time; while one is given back ReplayingHeldInput() is
// true, so that they can tell it from a key the user types now (also one
// typed into a dialog that the key given back opened).

#include <QEvent>
#include <QString>
#include <Qt>

class QKeyEvent;
class QWindow;

struct THeldKey
{
    QEvent::Type Type = QEvent::KeyPress; // KeyPress or KeyRelease
    int Key = 0;
    Qt::KeyboardModifiers Modifiers;
    QString Text;
    bool AutoRepeat = false;
    ushort Count = 1;
};

THeldKey HeldKeyOf(const QKeyEvent& event);
// The key to the window, as the window system would give it.
void ReplayHeldKey(QWindow* window, const THeldKey& key);
bool ReplayingHeldInput();
