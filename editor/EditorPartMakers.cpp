/*
 * Builds the parts an editor reaches through its services: a gutter, a folding handler, a ruler
 * and a shared completion popup. InstallEditorParts stores the makers in EditorServices(). A maker
 * creates the ANSI or Unicode kind by the editor's MemoKind, and the gutter and ruler are wrapped
 * in adapters that pass the editor's calls to the widget. The adapters watch their widget through
 * a QPointer, since the page may destroy it first; calls then do nothing or return a neutral
 * value. RemoveEditorParts withdraws the makers before it frees the popup.
 */
#include "editor/EditorPartMakers.h"

#include "editor/BrnCollapseHandler.h"
#include "editor/BrnCustomMemo.h"
#include "editor/BrnMemoCCPopup.h"
#include "editor/BrnMemoRuler.h"
#include "editor/BrnPlusGutter.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QPointer>

#include <cmath>
#include <memory>

namespace {

// Shows or hides a part's widget as the editor wants once the page has given
// it a parent; without one it would stand alone as a window of its own.
class TPlacement : public QObject
{
public:
    explicit TPlacement(QWidget* widget) : m_widget(widget)
    {
        // Hidden from the start, to match m_visible: nothing appears until Want(true).
        widget->hide();
        widget->installEventFilter(this);
    }

    // Answers what was asked for, not what is on screen: it can be true while the widget waits for
    // a parent or its page is hidden.
    bool Wanted() const { return m_visible; }
    void Want(bool visible)
    {
        // The wish is stored even when it cannot be applied yet; eventFilter applies it once a
        // parent arrives.
        m_visible = visible;
        if (m_widget && m_widget->parentWidget())
            m_widget->setVisible(visible);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt hides a widget when its parent changes, so the wish has to be applied again after a
        // move to another parent, not just the first one.
        if (watched == m_widget && event->type() == QEvent::ParentChange && m_widget->parentWidget())
            m_widget->setVisible(m_visible);
        // The event is only observed; returning true would keep it from the widget itself.
        return false;
    }

private:
    QPointer<QWidget> m_widget;
    bool m_visible = false;
};

// The editor's gutter as the editor sees it. The widget lives in the page
// panel, which may take it down first: the gutter is then simply gone. (The
// part is no object of its own: what the page reports of it names the editor.)
class TBrnGutterPart : public IBrnGutter
{
public:
    TBrnGutterPart(TBrnCustomMemo& editor, TBrnCustomPlusGutter* gutter) : m_gutter(gutter), m_placement(gutter)
    {
        gutter->SetBookmarks(true);
        gutter->SetLineNumbers(true);
        gutter->SetAlignment(taCenter);
        gutter->SetRightBorder(true);
        gutter->SetKeepBookmarks(true);
        gutter->SetBesideMemo(true);
        gutter->SetPlusMemo(&editor.Memo());
        // Both handlers hold the editor by reference, so they must not outlive it. The destructor
        // below deletes the gutter, and the handlers go with it.
        gutter->OnMouseDown = [&editor](TCustomPlusGutter*, TMouseButton button, TShiftState shift, int x, int y) {
            editor.OnGutterMouseDown(button, shift, x, y);
        };
        gutter->OnCaretJumped = [&editor] {
            // The editor's own centring, which brings a split or compare
            // partner along.
            editor.ScrollToMiddle();
            editor.MarkCaretParagraph();
        };
    }
    // When the page has already destroyed the widget, the QPointer is null and the delete does
    // nothing, so the gutter is not freed twice.
    ~TBrnGutterPart() override { delete m_gutter.data(); }

    TBrnCustomPlusGutter* Gutter() const { return m_gutter; }

    bool Visible() const override { return m_placement.Wanted(); }
    void SetVisible(bool visible) override { m_placement.Want(visible); }
    int Width() const override { return m_gutter ? m_gutter->width() : 0; }
    void SetWidth(int pixels) override
    {
        // The numbers always fit, whatever the font.
        if (m_gutter)
            m_gutter->SetWidthAtLeast(pixels);
    }
    void SetColors(TPlusColor background, TPlusColor text) override
    {
        if (!m_gutter)
            return;
        m_gutter->SetColor(background);
        m_gutter->SetTextColor(text);
    }
    void Repaint() override
    {
        // Qt's update() only schedules a paint, so several calls in a row can end in a single one.
        if (m_gutter)
            m_gutter->update();
    }
    // A gutter that is gone answers as for a bookmark that is not set: -1.
    qsizetype BookmarkLine(int index) const override { return m_gutter ? m_gutter->BookmarkLine(index) : -1; }
    bool ToggleBookmark(qsizetype line, qsizetype position, int index, qsizetype column) override
    {
        return m_gutter && m_gutter->ToggleBookmark(line, position, index, column);
    }
    void GotoBookmark(int index) override
    {
        if (m_gutter)
            m_gutter->GotoBookmark(index);
    }

private:
    QPointer<TBrnCustomPlusGutter> m_gutter;
    TPlacement m_placement;
};

// The editor's ruler as the editor sees it: owned by the application, it
// outlives the ruler widget, which goes with the page.
class TBrnRulerPart : public QObject, public IBrnRuler
{
public:
    // As a child of the application object this part is deleted with it, so the application must
    // exist before the first ruler is made.
    TBrnRulerPart(TBrnCustomMemo& editor, const TBrnRulerSetup& setup) : QObject(QCoreApplication::instance())
    {
        TCustomPlusMemo& memo = editor.Memo();
        QWidget* parent = memo.parentWidget();
        // The cast gives both branches of the conditional a common pointer type; the two ruler
        // classes do not convert to each other.
        TbrnCustomMemoRuler* ruler = editor.MemoKind == mkAnsi
                                         ? static_cast<TbrnCustomMemoRuler*>(new TbrnMemoRuler(parent))
                                         : new TbrnMemoRulerU(parent);
        ruler->TopMargin = setup.TopMargin;
        ruler->BottomMargin = setup.BottomMargin;
        ruler->SetDefaultTabWidth(setup.DefaultTabWidth);
        ruler->SetFlat(setup.Flat);
        ruler->SetPageWidth(setup.PageWidth);
        TRulerIndentOptions indents;
        if (setup.ShowHangingIndent)
            indents |= ioShowHangingIndent;
        if (setup.ShowRightIndent)
            indents |= ioShowRightIndent;
        ruler->SetIndentOptions(indents);
        ruler->SetInset(setup.Inset);
        ruler->SetOptions(setup.ItemsShowLastPos ? TRulerOptions(roItemsShowLastPos) : TRulerOptions());
        // Inverted on purpose: the ruler fills its own background unless it is to show the
        // parent's.
        ruler->setAutoFillBackground(!setup.ParentBackground);
        ruler->AddTabOnLeftClick = setup.AddTabsByClick;
        ruler->TabDeleteCursor = setup.TabDeleteCursor;
        ruler->SetMemo(&memo);
        m_ruler = ruler;
        // Made here rather than in the initializer list because the ruler does not exist before
        // the constructor's body runs.
        m_placement = std::make_unique<TPlacement>(ruler);
        // The ruler stands above the text in the editor's panel: left
        // outside the panel's layout it would lie over the first lines.
        if (auto* box = qobject_cast<QBoxLayout*>(parent ? parent->layout() : nullptr)) {
            // The ruler takes the memo's index and pushes the memo one further: a memo at 0 ends
            // up at 1 with the ruler at 0. An index of -1 means the memo is not directly in this
            // layout, and nothing is inserted.
            const int at = box->indexOf(&memo);
            if (at >= 0)
                box->insertWidget(at, ruler);
        }
    }

    TbrnCustomMemoRuler* Ruler() const { return m_ruler; }

    bool Visible() const override { return m_placement->Wanted(); }
    void SetVisible(bool visible) override { m_placement->Want(visible); }
    void SetInset(int pixels) override
    {
        if (m_ruler)
            m_ruler->SetInset(pixels);
    }
    // A ruler that is gone reads as 0, which a caller cannot tell from a real value of 0; the same
    // holds for the other getters here.
    double LeftMargin() const override { return m_ruler ? m_ruler->LeftMargin() : 0; }
    void SetLeftMargin(double pixels) override
    {
        if (m_ruler)
            m_ruler->SetLeftMargin(pixels);
    }
    double RightMargin() const override { return m_ruler ? m_ruler->RightMargin() : 0; }
    void SetRightMargin(double pixels) override
    {
        if (m_ruler)
            m_ruler->SetRightMargin(pixels);
    }
    double LeftIndent() const override { return m_ruler ? m_ruler->LeftIndent() : 0; }
    void SetLeftIndent(double pixels) override
    {
        if (m_ruler)
            m_ruler->SetLeftIndent(pixels);
    }
    double RightIndent() const override { return m_ruler ? m_ruler->RightIndent() : 0; }
    double PageWidth() const override { return m_ruler ? m_ruler->PageWidth() : 0; }
    void SetMarkerLinesVisible(bool visible) override
    {
        if (m_ruler)
            m_ruler->SetMarkerLinesVisible(visible);
    }
    void UpdateMarkerLines() override
    {
        if (m_ruler)
            m_ruler->UpdateMarkerLines();
    }
    void SetItemEvents(TItemEvent select, TItemEvent move, TItemEvent release) override
    {
        if (!m_ruler)
            return;
        m_ruler->OnItemSelect = Forward(std::move(select));
        m_ruler->OnItemMove = Forward(std::move(move));
        m_ruler->OnItemRelease = Forward(std::move(release));
    }

private:
    static TRulerItemEvent Forward(TItemEvent event)
    {
        // An empty event must stay empty: wrapped in the lambda it would look bound to the ruler,
        // and calling it would throw std::bad_function_call.
        if (!event)
            return {};
        return [event = std::move(event)](TRuler*, TRulerItem item, double, bool) {
            // The plain cast is correct only while both enumerations number their items alike,
            // which the static_assert below checks at build time.
            event(static_cast<TBrnRulerItem>(item));
        };
    }

    QPointer<TbrnCustomMemoRuler> m_ruler;
    std::unique_ptr<TPlacement> m_placement;
};

// The editor's items are the ruler's, numbered alike.
static_assert(int(TBrnRulerItem::None) == riNone && int(TBrnRulerItem::LeftMargin) == riLeftMargin &&
              int(TBrnRulerItem::RightMargin) == riRightMargin && int(TBrnRulerItem::FirstIndent) == riFirstIndent &&
              int(TBrnRulerItem::HangingIndent) == riHangingIndent &&
              int(TBrnRulerItem::LeftIndent) == riLeftIndent && int(TBrnRulerItem::RightIndent) == riRightIndent &&
              int(TBrnRulerItem::Tab) == riTab);

// Returns the holder by reference, so callers can fill or reset it. It starts empty, and the tests
// for null rely on that.
std::unique_ptr<TBrnMemoCCPopup>& Popup()
{
    static std::unique_ptr<TBrnMemoCCPopup> popup;
    return popup;
}

} // namespace

void InstallEditorParts()
{
    TBrnEditorServices& services = EditorServices();
    services.CreateGutter = [](TBrnCustomMemo& editor) -> std::unique_ptr<IBrnGutter> {
        QWidget* parent = editor.Memo().parentWidget();
        TBrnCustomPlusGutter* gutter = editor.MemoKind == mkAnsi
                                           ? static_cast<TBrnCustomPlusGutter*>(new TBrnPlusGutterAnsi(parent))
                                           : new TBrnPlusGutter(parent);
        return std::make_unique<TBrnGutterPart>(editor, gutter);
    };
    services.CreateCollapseHandler = [](TBrnCustomMemo& editor) -> std::unique_ptr<IBrnCollapseHandler> {
        return NewEditorCollapseHandler(editor.MemoKind);
    };
    services.CreateRuler = [](TBrnCustomMemo& editor, const TBrnRulerSetup& setup) -> IBrnRuler* {
        return new TBrnRulerPart(editor, setup);
    };
    // A repeated install keeps the existing popup and whatever OnCCFileMissing is bound to it by
    // then; only the makers are assigned anew.
    if (!Popup()) {
        Popup() = std::make_unique<TBrnMemoCCPopup>();
        Popup()->OnCCFileMissing = CCMissingDocument;
    }
    services.CCPopup = Popup().get();
}

void RemoveEditorParts()
{
    TBrnEditorServices& services = EditorServices();
    services.CreateGutter = nullptr;
    services.CreateCollapseHandler = nullptr;
    services.CreateRuler = nullptr;
    // Compared before the reset, while the address is still known, and cleared so that the
    // services do not keep a pointer to a freed popup. A different popup registered in the
    // meantime stays.
    if (services.CCPopup == Popup().get())
        services.CCPopup = nullptr;
    Popup().reset();
}

TBrnMemoCCPopup* CCPopup()
{
    return Popup().get();
}

TBrnCustomPlusGutter* GutterOf(const TBrnCustomMemo& editor)
{
    // The cast gives nullptr both for an editor without a gutter and for a gutter part of another
    // class; the result is also nullptr once the widget is gone.
    const auto* part = dynamic_cast<const TBrnGutterPart*>(editor.Gutter.get());
    return part ? part->Gutter() : nullptr;
}

TbrnCustomMemoRuler* RulerOf(const TBrnCustomMemo& editor)
{
    // The part can outlive its widget, so finding the part does not mean there is a ruler: Ruler()
    // is nullptr after the page took it down.
    const auto* part = dynamic_cast<const TBrnRulerPart*>(editor.Ruler);
    return part ? part->Ruler() : nullptr;
}
