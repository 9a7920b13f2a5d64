#pragma once
// The ruler above a memo: a page of PageWidth pixels whose left edge stands
// Inset pixels from the ruler's left, with its left and right margins, the
// paragraph indents and tab stops as items the user drags. Values are in
// pixels and are doubles: the editors give the page a width of five billion
// pixels, so that the right margin is set from the left.
//
//   left margin    from the page's left edge
//   right margin   from the page's right edge, inwards
//   first indent   the first line's start, from the left margin
//   left indent    the other lines' start (the hanging indent), from the
//                  left margin
//   right indent   the lines' end, from the right margin, inwards
//   tabs           from the left margin
//
// Dragging an item reports it selected, moved and released. An item dragged
// off the ruler (well above or below it) is being removed: a tab released
// there goes, any other item goes back where the drag started.
// TRulerGuide is the dotted line a memo shows across its text while an item
// is dragged.

#include "platform/ui/Colors.h"

#include <QFlags>
#include <QWidget>

#include <functional>
#include <vector>

class TRuler;

enum TRulerItem {
    riNone,
    riLeftMargin,
    riRightMargin,
    riFirstIndent,
    riHangingIndent, // the left indent's triangle: the other lines only
    riLeftIndent, // the box below it: moves the first indent along
    riRightIndent,
    riTab,
};

enum TRulerTabAlign {
    taLeftAlign,
    taCenterAlign,
    taRightAlign,
    taDecimalAlign,
};

struct TRulerTab {
    double Position = 0; // from the left margin
    TRulerTabAlign Align = taLeftAlign;

    friend bool operator==(const TRulerTab&, const TRulerTab&) = default;
};

// Which indent markers show (and can be dragged).
enum TRulerIndentOption : unsigned {
    ioShowFirstIndent = 0x01,
    ioShowHangingIndent = 0x02,
    ioShowLeftIndent = 0x04,
    ioShowRightIndent = 0x08,
};
Q_DECLARE_FLAGS(TRulerIndentOptions, TRulerIndentOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRulerIndentOptions)

enum TRulerOption : unsigned {
    roItemsShowLastPos = 0x01, // a dragged item leaves a mark where it started
};
Q_DECLARE_FLAGS(TRulerOptions, TRulerOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRulerOptions)

// (sender, item, ruler x, being removed)
using TRulerItemEvent = std::function<void(TRuler* sender, TRulerItem item, double x, bool removing)>;
using TRulerNotifyEvent = std::function<void(TRuler* sender)>;

// An item under a point: which one and, for a tab, its index.
struct TRulerHit {
    TRulerItem Item = riNone;
    int Tab = -1;

    friend bool operator==(const TRulerHit&, const TRulerHit&) = default;
};

class TRuler : public QWidget
{
public:
    explicit TRuler(QWidget* parent = nullptr);

    // --- Page and items -----------------------------------------------------
    double PageWidth() const { return m_pageWidth; }
    void SetPageWidth(double pixels);
    double Inset() const { return m_inset; }
    void SetInset(double pixels) { Set(m_inset, pixels); }
    double LeftMargin() const { return m_leftMargin; }
    virtual void SetLeftMargin(double pixels);
    double RightMargin() const { return m_rightMargin; }
    virtual void SetRightMargin(double pixels);
    // Kept for the owner; a horizontal ruler does not show them.
    double TopMargin = 96;
    double BottomMargin = 96;
    double FirstIndent() const { return m_firstIndent; }
    virtual void SetFirstIndent(double pixels) { Set(m_firstIndent, pixels); }
    double LeftIndent() const { return m_leftIndent; }
    virtual void SetLeftIndent(double pixels) { Set(m_leftIndent, pixels); }
    double RightIndent() const { return m_rightIndent; }
    virtual void SetRightIndent(double pixels) { Set(m_rightIndent, pixels); }

    const std::vector<TRulerTab>& Tabs() const { return m_tabs; }
    // Kept sorted by position; returns the new tab's index.
    int AddTab(double position, TRulerTabAlign align = taLeftAlign);
    void DeleteTab(int index);
    void ClearTabs();
    // The default stops after the last tab, this far apart (none when 0).
    double DefaultTabWidth() const { return m_defaultTabWidth; }
    void SetDefaultTabWidth(double pixels);

    TRulerIndentOptions IndentOptions() const { return m_indentOptions; }
    void SetIndentOptions(TRulerIndentOptions options) { Set(m_indentOptions, options); }
    TRulerOptions Options() const { return m_options; }
    void SetOptions(TRulerOptions options) { Set(m_options, options); }
    // A left click on the ruler where no item is adds a tab there.
    bool AddTabOnLeftClick = true;
    // The cursor while a tab is dragged off the ruler (an editor cursor number).
    int TabDeleteCursor = -12;
    bool Flat() const { return m_flat; }
    void SetFlat(bool flat) { Set(m_flat, flat); }

    // --- Geometry -----------------------------------------------------------
    // The x in the ruler of an item (of tab index tab for riTab).
    double ItemX(TRulerItem item, int tab = -1) const;
    // The value an item takes when it is dragged to x (a tab's position for riTab).
    double ValueAt(TRulerItem item, double x) const;
    // The item under a point; markers before tabs before margins.
    TRulerHit ItemAt(QPoint point) const;
    // The item being dragged, riNone when none.
    TRulerHit Dragged() const { return m_drag.Hit; }
    // Whether a point lies so far off the ruler that a dragged item is removed.
    bool IsOff(QPoint point) const;

    // --- Events -------------------------------------------------------------
    TRulerItemEvent OnItemSelect;
    TRulerItemEvent OnItemMove;
    TRulerItemEvent OnItemRelease;
    // Any margin changed, by the user or the program.
    TRulerNotifyEvent OnMarginsChanged;

    QSize sizeHint() const override;

protected:
    // The drag steps, after the ruler's own processing; they fire the events.
    virtual void ItemSelected(TRulerItem item, double x);
    virtual void ItemMoved(TRulerItem item, double x, bool removing);
    virtual void ItemReleased(TRulerItem item, double x, bool removing);
    virtual void MarginsChanged();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct TDrag {
        TRulerHit Hit;
        double StartX = 0;
        double StartValue = 0; // the item's value (a tab's position) at the start
        double StartFirst = 0; // the first indent, which the left indent box moves along
        bool Removing = false;
        bool Moved = false;
    };

    template <class T>
    void Set(T& field, const T& value)
    {
        field = value;
        update();
    }
    void SetMargin(double& margin, double pixels);
    template <class Step>
    void Guarded(const char* name, Step&& step);
    void Press(QPoint pos);
    void Drag(QPoint pos);
    void Release(QPoint pos);
    void MoveItem(double x);
    void SetItemValue(TRulerItem item, int tab, double value);
    double ItemValue(TRulerItem item, int tab) const;
    void Fire(const TRulerItemEvent& event, const char* name, TRulerItem item, double x, bool removing);
    void PaintMarker(QPainter& painter, TRulerItem item, double x, bool ghost) const;
    // The x of the page's left and right edges, of the margins.
    double PageLeft() const { return m_inset; }
    double LeftMarginX() const { return m_inset + m_leftMargin; }
    double RightMarginX() const { return m_inset + m_pageWidth - m_rightMargin; }

    double m_pageWidth = 816; // a letter page at 96 pixels an inch
    double m_inset = 10;
    double m_leftMargin = 96;
    double m_rightMargin = 96;
    double m_firstIndent = 0;
    double m_leftIndent = 0;
    double m_rightIndent = 0;
    double m_defaultTabWidth = 48;
    std::vector<TRulerTab> m_tabs;
    TRulerIndentOptions m_indentOptions = ioShowFirstIndent | ioShowHangingIndent | ioShowLeftIndent | ioShowRightIndent;
    TRulerOptions m_options;
    bool m_flat = false;
    TDrag m_drag;
};

// A dotted vertical line over a widget (a memo's viewport) that lets the mouse
// through: where a dragged ruler item will put the text.
class TRulerGuide : public QWidget
{
public:
    explicit TRulerGuide(QWidget* target);

    // The line's x in the target; < 0 hides it.
    int X() const { return m_x; }
    void SetX(int x);
    Qt::PenStyle LineStyle() const { return m_style; }
    void SetLineStyle(Qt::PenStyle style);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_x = -1;
    Qt::PenStyle m_style = Qt::DotLine;
};
