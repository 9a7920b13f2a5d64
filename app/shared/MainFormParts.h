#pragma once

// What the commands reach of the main window beyond IMainWindow: parts that
// the window owns and the commands drive (the macro recorder, the mail strip,
// the Sniplet Bar's state, the drop of a picture). The window implements it;
// a command finds it with MainFormParts(d.MainWindow().Widget()), which is
// nullptr in a run without the program's window.

#include <QImage>

#include <functional>

class QWidget;
class TMacroRecorder;
class TMailFrame;

class IMainFormParts
{
public:
    virtual ~IMainFormParts() = default;

    // The macro recorder, made on the first call; the window owns it.
    virtual TMacroRecorder* GetMacroRecorder() = 0;
    // The recorder when it has been made, else nullptr.
    virtual TMacroRecorder* MacroRecorderIfMade() const = 0;
    // The mail strip; nullptr before the window made it.
    virtual TMailFrame* MailStrip() const = 0;
    // Whether the Sniplet Bar is meant to be shown (kept with the layout).
    virtual bool SnipletBarShown() const = 0;
    virtual void SetSnipletBarShown(bool shown) = 0;
    // Where a picture dropped on the window goes.
    virtual void SetPictureDrop(std::function<void(const QImage& picture)> drop) = 0;
};

inline IMainFormParts* MainFormParts(QWidget* window)
{
    return dynamic_cast<IMainFormParts*>(window);
}
