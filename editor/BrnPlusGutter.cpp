#include "editor/BrnPlusGutter.h"

#include "editor/PartLog.h"

#include "platform/memo/PlusAnchor.h"
#include "platform/memo/PlusMemo.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>

QString SparseNumberText(qsizetype n, qsizetype caret)
{
    if (n == 0 || (n + 1) % 5 == 0 || n == caret)
        return QString::number(n + 1);
    return QStringLiteral(".");
}

TBrnCustomPlusGutter::TBrnCustomPlusGutter(QWidget* parent) : TCustomPlusGutter(parent) {}

template <class Event, class... Args>
void TBrnCustomPlusGutter::Fire(const Event& event, const char* name, Args&&... args)
{
    if (!event)
        return;
    // A copy: the handler may replace itself.
    const Event handler = event;
    try {
        handler(std::forward<Args>(args)...);
    } catch (const std::exception& error) {
        LogPartError(QStringLiteral("TBrnPlusGutter"), QString::fromLatin1(name), error);
    }
}

void TBrnCustomPlusGutter::FireChange()
{
    Fire(OnBookmarksChange, "OnBookmarksChange", this);
}

void TBrnCustomPlusGutter::BookmarksChanged()
{
    FireChange();
}

// --- Bookmarks --------------------------------------------------------------

TPlusPos TBrnCustomPlusGutter::PosOfLine(qsizetype line, qsizetype position, qsizetype column) const
{
    const TCustomPlusMemo& memo = *PlusMemo();
    const TPlusDocument& document = memo.Document();
    if (line >= 0 && line < memo.LineCount()) {
        const qsizetype par = memo.ParagraphOfLine(line);
        const qsizetype lineCol = memo.LineStart(line) - document.OffsetOf({par, 0});
        return {par, std::clamp(lineCol + std::max<qsizetype>(column, 0), qsizetype(0), document.ParagraphLength(par))};
    }
    return document.PositionOf(std::clamp(position, qsizetype(0), document.TextLength()));
}

bool TBrnCustomPlusGutter::ToggleBookmark(qsizetype line, qsizetype position, int index, qsizetype column)
{
    if (index < 0 || index >= kBookmarkCount || !MemoAlive())
        return false;
    if (IsBookmarkSet(index)) {
        // The bookmark's line is the one it shows on: a wrapped paragraph's
        // first row, wherever in the paragraph it stands.
        const qsizetype markRow = BookmarkRow(index);
        RemoveReported(index);
        // A bookmark moved to the caret is one change: the re-set reports it,
        // unless it was refused and only the removal is left to report.
        const TCustomPlusMemo& memo = *PlusMemo();
        if (markRow == memo.LineOfPos({memo.CaretPar(), 0})) {
            update();
            FireChange();
        } else if (!ToggleBookmarkAtCaret(position, index)) {
            FireChange();
        }
        return false;
    }
    std::unique_ptr<TPlusAnchor> anchor = NewAnchor(PosOfLine(line, position, column));
    bool accept = true;
    Fire(OnBookmarkAdding, "OnBookmarkAdding", this, index, accept, anchor.get());
    // The handler may have set the bookmark itself, or unbound the gutter.
    if (!accept || !MemoAlive() || IsBookmarkSet(index))
        return false;
    SetBookmarkAnchor(index, std::move(anchor));
    update();
    FireChange();
    return true;
}

bool TBrnCustomPlusGutter::ToggleBookmarkAtCaret(qsizetype position, int index)
{
    if (!MemoAlive())
        return false;
    const TCustomPlusMemo& memo = *PlusMemo();
    const qsizetype line = memo.CaretLine();
    const TPlusPos caret = memo.Document().Caret();
    const qsizetype lineCol = memo.LineStart(line) - memo.Document().OffsetOf({caret.Par, 0});
    return ToggleBookmark(line, position, index, caret.Col - lineCol);
}

void TBrnCustomPlusGutter::RemoveReported(int index)
{
    std::unique_ptr<TPlusAnchor> anchor = TakeBookmark(index);
    bool flag = false;
    Fire(OnBookmarkRemoved, "OnBookmarkRemoved", this, index, flag, anchor.get());
}

void TBrnCustomPlusGutter::ClearAllBookmarks()
{
    bool any = false;
    for (int index = 0; index < kBookmarkCount; ++index) {
        if (IsBookmarkSet(index)) {
            RemoveReported(index);
            any = true;
        }
    }
    if (any)
        FireChange();
}

int TBrnCustomPlusGutter::BookmarkCount() const
{
    int count = 0;
    for (int index = 0; index < kBookmarkCount; ++index)
        count += IsBookmarkSet(index) ? 1 : 0;
    return count;
}

QString TBrnCustomPlusGutter::BookmarkText(int index) const
{
    const TPlusAnchor* mark = Bookmark(index);
    return mark ? PlusMemo()->Paragraph(mark->Par()) : QString();
}

void TBrnCustomPlusGutter::JumpToBookmark(int index)
{
    if (!IsBookmarkSet(index))
        return;
    GotoBookmark(index);
    Fire(OnCaretJumped, "OnCaretJumped");
}

// --- Painting ---------------------------------------------------------------

QString TBrnCustomPlusGutter::LabelOf(const TPlusGutterItem& item) const
{
    if (!MemoAlive())
        return {};
    // Under word wrap a line of the text takes several rows: it is numbered
    // on its first row, as the status bar counts lines, and its other rows
    // stay blank.
    if (ParagraphNumbers() || (LineNumbers() && PlusMemo()->WordWrap()))
        return item.Continuation ? QString() : SparseNumberText(item.Paragraph, PlusMemo()->CaretPar());
    if (LineNumbers())
        return SparseNumberText(item.Line, PlusMemo()->CaretLine());
    return {};
}

int TBrnCustomPlusGutter::TextX(int width) const
{
    switch (Alignment()) {
    case taRightJustify:
        return this->width() - width;
    case taCenter:
        return (this->width() - width) / 2;
    case taLeftJustify:
        break;
    }
    return 0;
}

QColor TBrnCustomPlusGutter::NumberColor() const
{
    // The stored colour as long as it can be read on the gutter: white
    // numbers on the light default face could not, so a colour too close to
    // the face gives way to a dark or light one, whichever stands out.
    const QColor back = ColorToQColor(Color(), palette());
    QColor color = ColorToQColor(TextColor(), palette());
    if (!color.isValid())
        color = palette().color(QPalette::ButtonText);
    if (!back.isValid() || std::abs(color.lightness() - back.lightness()) >= 96)
        return color;
    return back.lightness() >= 128 ? QColor(0x60, 0x60, 0x60) : QColor(0xE0, 0xE0, 0xE0);
}

int TBrnCustomPlusGutter::BookmarkX() const
{
    return Alignment() == taLeftJustify ? 2 : TextX(kBookmarkSize);
}

void TBrnCustomPlusGutter::Paint(QPainter& painter, const QRect& area)
{
    RecordPaintedState();
    PaintBackground(painter, area);
    if (!MemoAlive())
        return;
    const int baseLine = PlusMemo()->BaseLineOffset();
    painter.setFont(font());
    // Numbers are placed by their digit count, so that a column of them
    // lines up whatever the font does with single digits.
    const int digit = painter.fontMetrics().horizontalAdvance(u'0');
    painter.setPen(NumberColor());
    for (const TPlusGutterItem& item : VisibleItems(area.top(), area.bottom())) {
        if (OnDrawItem) {
            PaintItem(painter, item);
            continue;
        }
        if (item.Bookmark >= 0) {
            painter.drawPixmap(BookmarkX(), BookmarkImageTop(item.Top), BookmarkImage(item.Bookmark));
            continue;
        }
        const QString text = LabelOf(item);
        if (!text.isEmpty())
            painter.drawText(TextX(int(text.size()) * digit), item.Top + baseLine, text);
    }
}

// --- The memo's notifications -------------------------------------------------

void TBrnCustomPlusGutter::EditorNotify(TCustomPlusMemo& memo, const TPlusEditorNote& note)
{
    if (&memo != PlusMemo())
        return;
    if (note.Event != eeKeyDown) {
        TCustomPlusGutter::EditorNotify(memo, note);
        return;
    }
    // Digits of the main keyboard only: the numeric pad has codes of its own.
    if (!Bookmarks() || note.Key < '0' || note.Key > '9')
        return;
    const int index = note.Key - '0';
    const TShiftState modifiers = note.Shift & (ssShift | ssAlt | ssCtrl);
    try {
        if (modifiers == (ssCtrl | ssShift))
            ToggleBookmarkAtCaret(memo.SelStart(), index);
        else if (modifiers == ssCtrl)
            JumpToBookmark(index);
    } catch (const std::exception& error) {
        LogPartError(QStringLiteral("TBrnPlusGutter"), QStringLiteral("EditorNotify"), error);
    }
}
