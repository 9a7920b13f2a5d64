#include "platform/memo/PlusCollapseHandler.h"

#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ToolTips.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTextDocument>
#include <QtDebug>

#include <algorithm>
#include <cstdlib>
#include <exception>

// What the handler keeps per memo. The link's anchor marks the paragraph of
// the last hit test.
struct TpmsCustomCollapseHandler::TState {
    TPlusMemoLink Memo;
    int Command = 0; // armed: L collapses level L, -L expands it
    bool Handled = false; // the last press ran a command
    QString Hint;

    bool Alive() const { return bool(Memo); }
};

namespace {

// A cursor of a 9 x 9 box with a minus, or a plus, its hot spot in the middle.
QCursor SignCursor(bool plus)
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(3, 3, 9, 9), Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(3, 3, 8, 8);
    painter.drawLine(5, 7, 9, 7);
    if (plus)
        painter.drawLine(7, 5, 7, 9);
    painter.end();
    return QCursor(image, 7, 7);
}

// Strokes as the bar's geometry gives them: from (x, y1) down to y2
// exclusive, or from x1 right to x2 exclusive; a wider stroke spreads around
// its line, one pixel up or left for two.
void VerticalStroke(QPainter& painter, const QColor& color, int x, int y1, int y2, int width)
{
    if (y2 > y1)
        painter.fillRect(QRect(x - width / 2, y1, width, y2 - y1), color);
}

void HorizontalStroke(QPainter& painter, const QColor& color, int x1, int x2, int y, int width)
{
    if (x2 > x1)
        painter.fillRect(QRect(x1, y - width / 2, x2 - x1, width), color);
}

} // namespace

TpmsCustomCollapseHandler::TpmsCustomCollapseHandler() = default;

TpmsCustomCollapseHandler::~TpmsCustomCollapseHandler()
{
    for (const auto& state : m_memos)
        if (state->Alive())
            state->Memo->RemoveCollapseHandler(this);
}

const QCursor& TpmsCustomCollapseHandler::CollapseCursor()
{
    // Made once and kept for the run (a cursor must not outlive the application).
    static const QCursor* cursor = new QCursor(SignCursor(false));
    return *cursor;
}

const QCursor& TpmsCustomCollapseHandler::ExpandCursor()
{
    static const QCursor* cursor = new QCursor(SignCursor(true));
    return *cursor;
}

// --- Memos ------------------------------------------------------------------

void TpmsCustomCollapseHandler::Attach(TCustomPlusMemo* memo, bool on)
{
    if (!memo)
        return;
    if (on) {
        memo->AddCollapseHandler(this);
        StateFor(*memo);
        return;
    }
    if (const TState* state = StateOf(memo); state && !state->Hint.isEmpty())
        memo->viewport()->setToolTip({});
    memo->RemoveCollapseHandler(this);
    std::erase_if(m_memos, [memo](const std::unique_ptr<TState>& s) { return s->Memo.Memo() == memo; });
}

bool TpmsCustomCollapseHandler::IsAttached(const TCustomPlusMemo* memo) const
{
    return StateOf(memo) != nullptr;
}

// The memo's state while the memo has the handler in its list.
TpmsCustomCollapseHandler::TState* TpmsCustomCollapseHandler::StateOf(const TCustomPlusMemo* memo) const
{
    for (const auto& state : m_memos)
        if (state->Memo.Memo() == memo && memo && Lists(*memo))
            return state.get();
    return nullptr;
}

bool TpmsCustomCollapseHandler::Lists(const TCustomPlusMemo& memo) const
{
    const auto& handlers = memo.CollapseHandlers();
    return std::find(handlers.begin(), handlers.end(), this) != handlers.end();
}

// A memo that took the handler into its list by itself (AddCollapseHandler)
// is served as one attached here, from its first call on.
TpmsCustomCollapseHandler::TState* TpmsCustomCollapseHandler::StateFor(TCustomPlusMemo& memo)
{
    if (TState* state = StateOf(&memo))
        return state;
    if (!Lists(memo))
        return nullptr;
    std::erase_if(m_memos, [&memo](const std::unique_ptr<TState>& state) {
        return !state->Alive() || state->Memo.Memo() == &memo;
    });
    auto added = std::make_unique<TState>();
    added->Memo.Set(&memo);
    m_memos.push_back(std::move(added));
    return m_memos.back().get();
}

TCustomPlusMemo* TpmsCustomCollapseHandler::MemoOf(const QPainter& painter)
{
    auto* viewport = dynamic_cast<QWidget*>(painter.device());
    auto* memo = viewport ? dynamic_cast<TCustomPlusMemo*>(viewport->parentWidget()) : nullptr;
    return memo && memo->viewport() == viewport && StateFor(*memo) ? memo : nullptr;
}

TPlusHighlightEngine* TpmsCustomCollapseHandler::Engine(TCustomPlusMemo& memo) const
{
    return dynamic_cast<TPlusHighlightEngine*>(memo.StyleSource());
}

int TpmsCustomCollapseHandler::CommandPending(const TCustomPlusMemo* memo) const
{
    const TState* state = StateOf(memo);
    return state ? state->Command : 0;
}

bool TpmsCustomCollapseHandler::Handled(const TCustomPlusMemo* memo) const
{
    const TState* state = StateOf(memo);
    return state && state->Handled;
}

QString TpmsCustomCollapseHandler::Hint(const TCustomPlusMemo* memo) const
{
    const TState* state = StateOf(memo);
    return state ? state->Hint : QString();
}

// --- Settings ---------------------------------------------------------------

void TpmsCustomCollapseHandler::RepaintAll()
{
    for (const auto& state : m_memos)
        if (state->Alive())
            state->Memo->viewport()->update();
}

void TpmsCustomCollapseHandler::SetBarPen(const TPlusPen& pen)
{
    m_barPen = pen;
    RepaintAll();
}

void TpmsCustomCollapseHandler::SetCollapseSignPen(const TPlusPen& pen)
{
    m_signPen = pen;
    RepaintAll();
}

void TpmsCustomCollapseHandler::SetMaxLevels(int levels)
{
    if (levels == m_maxLevels)
        return;
    m_maxLevels = levels;
    RepaintAll();
}

// --- Painting ---------------------------------------------------------------

void TpmsCustomCollapseHandler::PaintLine(QPainter& painter, qsizetype, qsizetype paragraph, int lineHeight,
                                          int hOffset)
{
    TCustomPlusMemo* memo = MemoOf(painter);
    TPlusHighlightEngine* engine = memo ? Engine(*memo) : nullptr;
    if (!engine || memo->WordWrap())
        return;
    const TPlusFoldInfo info = engine->FoldInfo(paragraph);
    const QColor bar = ColorToQColor(m_barPen.Color, memo->palette());
    const int h = lineHeight;
    const int b = std::min(m_barPen.Width, h);
    if (info.D <= 0 || b <= 0 || !bar.isValid())
        return;
    const int x = b / 2 - hOffset;
    const int stroke = x + 2; // where the bar runs
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (info.S < info.E) {
        // The sign of each block starting here, all at one place: the
        // innermost one is the one that shows.
        const QColor grey(0x6E, 0x6E, 0x6E);
        const QRect box(x - 2, 2, b - 1, b - 1);
        for (int level = info.S; level < info.E; ++level) {
            QLinearGradient gradient(0, box.top(), 0, box.bottom());
            gradient.setColorAt(0, Qt::white);
            gradient.setColorAt(1, bar);
            painter.fillRect(box, gradient);
            painter.setPen(bar);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(box.adjusted(0, 0, -1, -1));
            const int middle = (b + 6) / 2 - 2;
            HorizontalStroke(painter, grey, x, x + b - 5, middle, 1);
            if (level == info.E - 1 && info.Collapsed)
                VerticalStroke(painter, grey, (b + x) / 2, 4, b - 1, 1);
            if (info.D > 1)
                VerticalStroke(painter, bar, stroke, -2, 2, 1);
            if (!(info.Collapsed && info.D <= 1))
                VerticalStroke(painter, bar, stroke, b + 1, h, 1);
        }
    } else if (info.S > info.E) {
        // One end mark for each block that ends here, at one place; from the
        // second stroke on the pen is two pixels wide.
        int width = 1;
        for (int ended = 0; ended < info.S - info.E; ++ended) {
            VerticalStroke(painter, bar, stroke, 0, h, width);
            width = 2;
            HorizontalStroke(painter, bar, x + EndStrokeOffset(), x + b - 4, h, width);
        }
    } else {
        VerticalStroke(painter, bar, stroke, 0, h, 1);
    }
    painter.restore();
}

QString TpmsCustomCollapseHandler::HiddenText(TCustomPlusMemo& memo, const TPlusAnchor& anchor)
{
    TPlusHighlightEngine* engine = Engine(memo);
    return engine ? engine->HiddenText(anchor) : QString();
}

// --- Mouse ------------------------------------------------------------------

TPlusMouseAnswers TpmsCustomCollapseHandler::MouseNotify(TCustomPlusMemo& memo, const TPlusMouseNote& note)
{
    TState* state = StateFor(memo);
    if (!state)
        return {};
    if (memo.WordWrap()) {
        // No folding while lines wrap.
        state->Command = 0;
        state->Handled = false;
        return {};
    }
    if (note.Stage == msBefore) {
        switch (note.Message) {
        case mmLeftDown:
            if (state->Command == 0)
                return {};
            RunCommand(memo, *state, note);
            state->Handled = true;
            return maIgnore;
        case mmLeftUp:
        case mmLeftDoubleClick:
            return state->Command != 0 ? TPlusMouseAnswers(maIgnore) : TPlusMouseAnswers();
        case mmMove:
            return state->Handled ? TPlusMouseAnswers(maIgnore) : TPlusMouseAnswers();
        default:
            return {};
        }
    }
    if ((note.Message == mmMove && !state->Handled) || (note.Message == mmLeftUp && state->Handled))
        return HitTest(memo, *state, note);
    return {};
}

void TpmsCustomCollapseHandler::RunCommand(TCustomPlusMemo& memo, TState& state, const TPlusMouseNote& note)
{
    TPlusHighlightEngine* engine = Engine(memo);
    const qsizetype line = memo.LineAtY(note.Pos.y());
    if (!engine || line < 0 || line >= memo.LineCount())
        return;
    const qsizetype par = memo.ParagraphOfLine(line);
    const int level = std::abs(state.Command);
    try {
        // A command is only armed over the sign of a block that starts on
        // the line, so the block is the paragraph's own.
        if (state.Command > 0)
            engine->Collapse(par, level);
        else
            engine->Expand(par, level);
    } catch (const std::exception& e) {
        qWarning("fold bar: %s the block failed: %s", state.Command > 0 ? "collapsing" : "expanding", e.what());
    }
}

TPlusMouseAnswers TpmsCustomCollapseHandler::HitTest(TCustomPlusMemo& memo, TState& state, const TPlusMouseNote& note)
{
    state.Command = 0;
    state.Handled = false;
    if (note.ButtonDown)
        return {};
    TPlusHighlightEngine* engine = Engine(memo);
    const qsizetype line = memo.LineAtY(note.Pos.y());
    if (!engine || line < 0 || line >= memo.LineCount()) {
        if (m_hintCollapsedText)
            ShowHint(memo, state, -1);
        return {};
    }
    const qsizetype par = memo.ParagraphOfLine(line);
    state.Memo.Anchor()->SetPos({par, 0});
    TPlusMouseAnswers answers;
    const int h = memo.LineHeight();
    const int b = std::min(m_barPen.Width, h);
    // The bar moves with the text: a column counts from where the bar would
    // stand without horizontal scrolling.
    const int x = note.Pos.x() + memo.HScrollOffset();
    const int band = memo.LineTop(line) + (h - b) / 2;
    if (b > 0 && note.Pos.x() < memo.LeftMargin() && x >= 0 && x < b * m_maxLevels && note.Pos.y() >= band &&
        note.Pos.y() < band + b) {
        int column = x / (b + 1);
        const TPlusFoldInfo info = engine->FoldInfo(par);
        if (info.D > 0) {
            // The last column stands for the block the line's own signs show.
            if (column + 1 == m_maxLevels && column < info.S)
                column = info.S;
            if (info.S <= column && column < info.D) {
                const int level = column + 1;
                const bool collapsed = level < info.D ? engine->IsCollapsed(par, level) : info.Collapsed;
                state.Command = collapsed ? -level : level;
                memo.viewport()->setCursor(collapsed ? ExpandCursor() : CollapseCursor());
                answers |= maCursorSet;
            }
        }
    }
    if (m_hintCollapsedText)
        ShowHint(memo, state, par);
    return answers;
}

void TpmsCustomCollapseHandler::ShowHint(TCustomPlusMemo& memo, TState& state, qsizetype par)
{
    QString hint;
    TPlusHighlightEngine* engine = Engine(memo);
    if (engine && par >= 0) {
        // A hint of a few lines, however large the fold.
        hint = engine->HiddenText(par, HintMaxParagraphs);
        const qsizetype next = par + HintMaxParagraphs + 1;
        if (next < memo.ParagraphCount() && memo.Document().ParHidden(next) &&
            hint.count(u'\r') == HintMaxParagraphs)
            hint += QStringLiteral("\r\u2026");
    }
    if (hint == state.Hint)
        return;
    state.Hint = hint;
    // The lines of a fold can be as long as any: the tip keeps to a screen.
    memo.viewport()->setToolTip(hint.isEmpty() ? QString() : CappedToolTip(QStringView(hint).mid(1)));
}
