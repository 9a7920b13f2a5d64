#pragma once

// The looks the user chooses among for the bars, the status bar and the
// page splitters: five paint styles, the colour scheme of the Office 11 style,
// the colour blend the themes mix their colours with, and a painter that
// gives a splitter's handles a gradient of two colours (another two while the
// mouse is over them).
//
// The styles are palettes, not style sheets: a style sheet set on a bar would
// reach every control inside it and fight the colours the commands give
// single buttons.

#include "platform/ui/ColorValues.h"

#include <QColor>
#include <QObject>
#include <QPointer>

#include <array>

class QSplitter;
class QWidget;

// The paint style of the bars; the numbers are the stored preference's.
enum TBarManagerStyle : int {
    bmsStandard = 0,
    bmsFlat = 1,
    bmsXP = 2,
    bmsOffice11 = 3,
    bmsUseLookAndFeel = 4,
};

// The paint style of the status bar, in step with the bars' style.
enum TStatusBarPaintStyle : int {
    stpsStandard = 0,
    stpsFlat = 1,
    stpsXP = 2,
    stpsOffice11 = 3,
    stpsUseLookAndFeel = 4,
};

// Whether a stored style number names one of the five styles.
constexpr bool IsBarStyle(int style)
{
    return style >= bmsStandard && style <= bmsUseLookAndFeel;
}

// The blend of a and b at percent: for each of red, green and blue, percent
// of a's component plus (100 - percent) of b's, each share rounded to the
// nearest integer (halves to even) and the sum capped at 255. System colours
// are first turned into their RGB values; percent is kept within 0 to 100.
TColor ColorBlend(TColor a, TColor b, int percent);

// The desktop's colour scheme as the Office 11 style knows it: 0 none known,
// 1 blue, 2 olive, 3 silver. Linux desktops have none of these.
int SystemColorScheme();

// The four colours of the Office 11 style's scheme: 1 a light start colour,
// 2 a darker face colour, 3 a muted text colour, 4 a normal text colour.
// index outside 1 to 4 gives clNone.
TColor Office11SchemeColor(int index);

// Puts the style's look on a bar (a tool bar or the menu bar) or the status
// bar. Standard and the toolkit's own look keep the platform's colours; flat
// and XP fill with light plain colours; Office 11 with a gradient from the
// scheme's light colour to its face colour.
void ApplyBarStyle(QWidget* bar, TBarManagerStyle style);
void ApplyStatusBarStyle(QWidget* statusBar, TStatusBarPaintStyle style);

// The colours of a splitter's handles: Color to ColorTo at rest, ColorHot to
// ColorHotTo under the mouse, across the handle's thickness.
struct TSplitterAppearance
{
    QColor Color;
    QColor ColorTo;
    QColor ColorHot;
    QColor ColorHotTo;
};

// Paints every handle of one splitter with its appearance. It belongs to the
// splitter (found again by SplitterPainter) and looks after handles the
// splitter makes later as well.
class TSplitterPainter : public QObject
{
    Q_OBJECT

public:
    explicit TSplitterPainter(QSplitter* splitter);

    void SetAppearance(const TSplitterAppearance& appearance);
    const TSplitterAppearance& Appearance() const { return m_appearance; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Watch();

    QPointer<QSplitter> m_splitter;
    TSplitterAppearance m_appearance;
};

// The painter of a splitter, made on the first call.
TSplitterPainter& SplitterPainter(QSplitter& splitter);
// The painter of a splitter when it has one, else nullptr.
TSplitterPainter* FindSplitterPainter(const QSplitter& splitter);
