#pragma once
// The ruler of an editor: the platform ruler bound to one memo. What the user
// sets on it goes into the memo at once: the margins become the memo's text
// rectangle (left margin to page width less the right margin), and a
// one-pixel marker line beside the memo shows the left margin (with
// DrawRightMarkerLine the right one too). While an item is dragged a dotted
// guide line runs across the memo where the item will put the text; it
// hides while the item is dragged off the ruler.
//
//   auto* ruler = new TbrnMemoRulerU(page);
//   ruler->SetPlusMemoU(&memo);   // marker lines in the memo's parent
//   ruler->SetLeftMargin(48);     // the memo's left margin is 48 too
//
// TbrnMemoRulerU serves the Unicode editor, TbrnMemoRuler the ANSI editor,
// which never adds a tab by a click.

#include "platform/memo/PlusMemoLink.h"
#include "platform/memo/PlusRuler.h"

#include <QPointer>

class TCustomPlusMemo;

class TbrnCustomMemoRuler : public TRuler
{
public:
    explicit TbrnCustomMemoRuler(QWidget* parent = nullptr);
    ~TbrnCustomMemoRuler() override;

    // The guide line's style (dotted unless set).
    Qt::PenStyle LineStyle() const { return m_lineStyle; }
    void SetLineStyle(Qt::PenStyle style) { m_lineStyle = style; }
    // Set before the memo is bound: a marker line at the right margin too.
    bool DrawRightMarkerLine = false;

    // The bound memo; forgotten when it goes.
    TCustomPlusMemo* Memo() const { return m_memo.Memo(); }
    // Binds the memo (nullptr unbinds) and makes the marker lines beside it.
    void SetMemo(TCustomPlusMemo* memo);

    // Sets the memo's left margin too.
    void SetLeftMargin(double pixels) override;

    // The memo's text rectangle from the margins, and the marker lines to it.
    virtual void UpdateMemoRect();
    // The marker lines' height: the memo's, less 2 pixels at each end and
    // the horizontal scroll bar while it shows.
    void UpdateMarkerLines();
    void SetMarkerLinesVisible(bool visible);

    // While an item is dragged: the guide and its x in the memo (-1 hidden).
    TRulerGuide* Guide() const { return m_guide; }
    int GuideX() const { return m_guideX; }
    QWidget* LeftMarkerPanel() const { return m_leftMarker; }
    QWidget* RightMarkerPanel() const { return m_rightMarker; }

protected:
    void MarginsChanged() override;
    void ItemSelected(TRulerItem item, double x) override;
    void ItemMoved(TRulerItem item, double x, bool removing) override;
    void ItemReleased(TRulerItem item, double x, bool removing) override;

private:
    void MakeMarkers();
    void DropMarkers();
    void DropGuide();
    void ShowGuideAt(double x);

    TPlusMemoLink m_memo;
    QPointer<QWidget> m_leftMarker;
    QPointer<QWidget> m_rightMarker;
    QPointer<TRulerGuide> m_guide;
    int m_guideX = -1;
    Qt::PenStyle m_lineStyle = Qt::DotLine;
    QMetaObject::Connection m_memoGone;
};

class TbrnMemoRulerU : public TbrnCustomMemoRuler
{
public:
    using TbrnCustomMemoRuler::TbrnCustomMemoRuler;

    TCustomPlusMemo* PlusMemoU() const { return Memo(); }
    void SetPlusMemoU(TCustomPlusMemo* memo) { SetMemo(memo); }
};

class TbrnMemoRuler : public TbrnCustomMemoRuler
{
public:
    explicit TbrnMemoRuler(QWidget* parent = nullptr);

    TCustomPlusMemo* PlusMemo() const { return Memo(); }
    void SetPlusMemo(TCustomPlusMemo* memo) { SetMemo(memo); }
};
