#pragma once

// The looks of the document tab strip: the side of the pages it stands on,
// the outline of its tabs (plain rectangles or ramped on either end) and
// the colours of its tabs, as a named preset or a custom set.
//
// Colours are kept as the program keeps them ($BBGGRR, system colours by
// index, clNone for "none") and resolved against the bar's palette when the
// bar paints, so that system colours follow the desktop.

#include "platform/ui/ColorValues.h"

#include <QPolygonF>
#include <QProxyStyle>
#include <QRectF>
#include <QString>

#include <functional>

// Where the tab strip stands beside the pages.
enum TTabPosition : int { tpTop = 0, tpBottom = 1, tpLeft = 2, tpRight = 3 };

// The outline of a tab. A ramp slants that end of the tab from its base
// (next to the pages) to its outer edge.
enum TTabShape : int { tsRectangle = 0, tsRightRamp = 1, tsLeftRamp = 2, tsLeftRightRamp = 3 };

// The presets of the tab colours; tsCustom keeps the colours as they were
// set one by one.
enum TTabStylerStyle : int {
    tsOffice2003Blue = 0,
    tsOffice2003Silver = 1,
    tsOffice2003Olive = 2,
    tsOffice2003Classic = 3,
    tsOffice2007Luna = 4,
    tsOffice2007Obsidian = 5,
    tsWindowsXP = 6,
    tsWhidbey = 7,
    tsCustom = 8,
    tsOffice2007Silver = 9,
};

struct TTabAppearance
{
    TColor BorderColor = clNone;
    TColor BorderColorHot = clNone;
    TColor BorderColorSelected = clNone;
    TColor BorderColorSelectedHot = clNone;
    TColor BorderColorDisabled = clNone;
    TColor BorderColorDown = clNone;
    TColor Color = clBtnFace;
    TColor ColorTo = clBtnFace;
    TColor ColorSelected = clWindow;
    TColor ColorSelectedTo = clWindow;
    TColor ColorDisabled = clBtnFace;
    TColor ColorDisabledTo = clBtnFace;
    TColor ColorHot = clBtnFace;
    TColor ColorHotTo = clBtnFace;
    TColor ColorMirror = clNone;
    TColor ColorMirrorTo = clNone;
    TColor ColorMirrorHot = clNone;
    TColor ColorMirrorHotTo = clNone;
    TColor ColorMirrorSelected = clNone;
    TColor ColorMirrorSelectedTo = clNone;
    TColor ColorMirrorDisabled = clNone;
    TColor ColorMirrorDisabledTo = clNone;
    // All the gradients of the tabs run across the strip when set.
    bool GradientsVertical = true;
    TColor TextColor = clBtnText;
    TColor TextColorHot = clBtnText;
    TColor TextColorSelected = clWindowText;
    TColor TextColorDisabled = clGrayText;
    TColor ShadowColor = clNone;
    TColor HighLightColorHot = clNone;
    TColor HighLightColorSelected = clNone;
    TColor HighLightColorSelectedHot = clNone;
    TColor HighLightColorDown = clNone;
    // The strip behind the tabs.
    TColor BackGroundColor = clBtnFace;
    TColor BackGroundColorTo = clBtnFace;
    bool BackGroundVertical = true;
    // An empty name keeps the bar's own font.
    QString FontName;
    int FontHeight = 0; // negative: the height of the characters in pixels
    TColor FontColor = clWindowText;
};

// The buttons of the strip (its scroll buttons).
struct TGlowButtonAppearance
{
    TColor BorderColor = clNone;
    TColor BorderColorHot = clNone;
    TColor BorderColorDown = clNone;
    TColor BorderColorChecked = clNone;
    TColor BorderColorDisabled = clNone;
    TColor Color = clBtnFace;
    TColor ColorTo = clBtnFace;
    TColor ColorChecked = clNone;
    TColor ColorCheckedTo = clNone;
    TColor ColorDisabled = clNone;
    TColor ColorDisabledTo = clNone;
    TColor ColorDown = clNone;
    TColor ColorDownTo = clNone;
    TColor ColorHot = clNone;
    TColor ColorHotTo = clNone;
    TColor ColorMirror = clNone;
    TColor ColorMirrorTo = clNone;
    TColor ColorMirrorHot = clNone;
    TColor ColorMirrorHotTo = clNone;
    TColor ColorMirrorDown = clNone;
    TColor ColorMirrorDownTo = clNone;
    TColor ColorMirrorChecked = clNone;
    TColor ColorMirrorCheckedTo = clNone;
    TColor ColorMirrorDisabled = clNone;
    TColor ColorMirrorDisabledTo = clNone;
    bool GradientsVertical = true;
};

// The colours of the tabs of one strip. A preset style puts in its own
// colours; tsCustom leaves them as set.
class TOfficeTabStyler
{
public:
    TOfficeTabStyler();

    int Style() const { return m_style; }
    // A style outside the presets changes nothing.
    void SetStyle(int style);

    TTabAppearance TabAppearance;
    TGlowButtonAppearance GlowButtonAppearance;
    TColor ButtonBorderColor = clBtnShadow;

    // Called after the style changed, so that the strip repaints.
    std::function<void()> Changed;

private:
    int m_style = tsOffice2003Classic;
};

// The colours of a preset (tsCustom gives the plain defaults).
TTabAppearance TabPreset(int style);

// The outline of a tab drawn in rect, for a strip on that side: the base lies
// next to the pages, the outer edge away from them; a ramp of the given depth
// slants the tab's start (left or top end) or end (right or bottom end).
QPolygonF TabOutline(const QRectF& rect, TTabShape shape, TTabPosition side, qreal ramp);

// How deep a ramp goes along the strip for a strip of that thickness.
int TabRampDepth(int thickness);

// Paints the tabs of a TDocTabBar with its shape and colours and leaves every
// other control to the style below.
class TDocTabStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};
