#pragma once
// The gutter: a narrow widget at the left of a memo that shows line or
// paragraph numbers and ten numbered bookmarks. It follows its memo
// synchronously: the memo tells it of every paint, key, change and scroll as
// it happens (IPlusEditorListener), so that a scroll moves the numbers in the
// same paint as the text.
//
// The gutter reads the memo's geometry through VisibleItems(): the display
// lines beside the area to paint, with their paragraphs (wrapped lines and
// folded paragraphs accounted for), tops in gutter pixels, the caret line
// and the bookmark on each. A bookmark shows on the first display line of
// its paragraph, wherever in a wrapped paragraph it stands. Derived gutters replace Paint() and EditorNotify()
// and build on these.
//
// Bookmarks are anchors in the memo's document owned by the gutter: they
// follow edits. With KeepBookmarks a bookmark whose paragraph is deleted
// moves to the nearest surviving line; without it, it goes with its paragraph.
//
// TPlusGutterU (Unicode memo) and TPlusGutter (ANSI memo) are this one class.

#include "platform/memo/PlusDocument.h"
#include "platform/memo/PlusMemoLink.h"
#include "platform/memo/PlusViewTypes.h"
#include "platform/ui/Colors.h"

#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TCustomPlusGutter;
class TCustomPlusMemo;
class TPlusAnchor;

// (sender, line, paragraph, var text, var graphic): what to draw beside a line.
using TPlusGutterDrawItemEvent =
    std::function<void(TCustomPlusGutter* sender, qsizetype line, qsizetype paragraph, QString& text, QPixmap& graphic)>;
using TPlusGutterMouseEvent =
    std::function<void(TCustomPlusGutter* sender, TMouseButton button, TShiftState shift, int x, int y)>;

// A display line beside the gutter.
struct TPlusGutterItem {
    qsizetype Line = 0;
    qsizetype Paragraph = 0;
    int Top = 0; // gutter pixels
    bool Continuation = false; // continues a wrapped paragraph
    bool CaretLine = false;
    int Bookmark = -1; // the bookmark shown on the line, -1 none

    friend bool operator==(const TPlusGutterItem&, const TPlusGutterItem&) = default;
};

// What the gutter showed at its last paint, to tell whether it must paint again.
struct TPlusGutterState {
    int ScrollOffset = 0;
    qsizetype LineCount = 0;
    qsizetype ParagraphCount = 0;
    bool WordWrap = false;
    std::array<qsizetype, 10> BookmarkLines{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

    friend bool operator==(const TPlusGutterState&, const TPlusGutterState&) = default;
};

class TCustomPlusGutter : public QWidget, public IPlusEditorListener, protected IPlusDocumentListener
{
public:
    static constexpr int kBookmarkCount = 10;
    static constexpr int kBookmarkSize = 10;

    explicit TCustomPlusGutter(QWidget* parent = nullptr);
    ~TCustomPlusGutter() override;

    // The memo it stands beside; nullptr unbinds. Forgotten when the memo goes.
    TCustomPlusMemo* PlusMemo() const { return m_memo.Memo(); }
    void SetPlusMemo(TCustomPlusMemo* memo);

    // --- Settings -----------------------------------------------------------
    TPlusAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TPlusAlignment alignment) { SetSetting(m_alignment, alignment); }
    bool LineNumbers() const { return m_lineNumbers; }
    void SetLineNumbers(bool value) { SetSetting(m_lineNumbers, value); }
    bool ParagraphNumbers() const { return m_paragraphNumbers; }
    void SetParagraphNumbers(bool value) { SetSetting(m_paragraphNumbers, value); }
    // Two lines at the right edge, light then dark.
    bool RightBorder() const { return m_rightBorder; }
    void SetRightBorder(bool value) { SetSetting(m_rightBorder, value); }
    // The bookmark keys act and bookmarks show.
    bool Bookmarks() const { return m_bookmarks; }
    void SetBookmarks(bool value) { SetSetting(m_bookmarks, value); }
    bool KeepBookmarks() const { return m_keepBookmarks; }
    void SetKeepBookmarks(bool value) { m_keepBookmarks = value; }
    // An empty last paragraph is not counted (nor numbered).
    bool IgnoreLastLineIfEmpty() const { return m_ignoreLastLineIfEmpty; }
    void SetIgnoreLastLineIfEmpty(bool value) { SetSetting(m_ignoreLastLineIfEmpty, value); }
    TColor Color() const { return m_color; }
    void SetColor(TColor color) { SetSetting(m_color, color); }
    TColor TextColor() const { return m_textColor; }
    void SetTextColor(TColor color) { SetSetting(m_textColor, color); }

    // Events.
    TPlusGutterDrawItemEvent OnDrawItem;
    TPlusGutterMouseEvent OnMouseDown;
    TPlusGutterMouseEvent OnMouseUp;

    // --- Bookmarks ----------------------------------------------------------
    // nullptr when bookmark index (0-9) is not set.
    TPlusAnchor* Bookmark(int index) const;
    bool IsBookmarkSet(int index) const { return Bookmark(index) != nullptr; }
    // The bookmark's display line, text offset and column; -1 when not set.
    qsizetype BookmarkLine(int index) const;
    qsizetype BookmarkPosition(int index) const;
    qsizetype BookmarkColumn(int index) const;
    // The first display line of the paragraph the bookmark stands in (where
    // the gutter shows it); -1 when not set.
    qsizetype BookmarkRow(int index) const;
    // A new anchor in the memo's document (throws EPlusRangeError outside the
    // text); the caller makes it a bookmark or frees it.
    std::unique_ptr<TPlusAnchor> NewAnchor(TPlusPos pos) const;
    // Makes the anchor bookmark index, freeing the one it replaces; nullptr
    // clears it. The anchor must belong to the memo's document.
    void SetBookmarkAnchor(int index, std::unique_ptr<TPlusAnchor> anchor);
    // Sets bookmark index at a position of the text.
    void SetBookmark(int index, TPlusPos pos);
    // Removes bookmark index and hands its anchor to the caller.
    std::unique_ptr<TPlusAnchor> TakeBookmark(int index);
    void ClearBookmark(int index) { TakeBookmark(index); }
    void ClearBookmarks();
    // The caret to the bookmark and the bookmark's line to the middle of the
    // memo; nothing when it is not set.
    virtual void GotoBookmark(int index);
    // The bookmark shown beside a display line; -1 none.
    int BookmarkOnLine(qsizetype line) const;
    // The image of bookmark index, 10 x 10 pixels.
    static QPixmap BookmarkImage(int index);

    // --- Geometry -----------------------------------------------------------
    // The display lines beside gutter rows top..bottom (inclusive), from the
    // first one touching the area to the last line of the text (as counted).
    std::vector<TPlusGutterItem> VisibleItems(int top, int bottom) const;
    // The display line beside a gutter y (may lie before 0 or past the end).
    qsizetype LineAtY(int y) const;
    // From gutter y to memo client y: the gutter may stand higher or lower.
    int MemoOffsetY() const;
    // Lines and paragraphs as counted, with IgnoreLastLineIfEmpty applied.
    qsizetype CountedLines() const;
    qsizetype CountedParagraphs() const;
    // The state that painting would show now, and what the last paint showed.
    TPlusGutterState CurrentState() const;
    const TPlusGutterState& PaintedState() const { return m_painted; }
    // The number a line shows by the settings ("" for a continuation line
    // with paragraph numbers, or with neither kind of number).
    QString NumberText(const TPlusGutterItem& item) const;
    // The x of a text or image of width w as the alignment puts it.
    int AlignedX(int width) const;
    // The y of a bookmark image on a line whose top is lineTop.
    int BookmarkImageTop(int lineTop) const;

    // Repaints at once; what a vertical scroll of the memo does.
    void PaintNow();

    // The width the numbers need: the digits of the highest number shown,
    // with room either side and for the border. 0 without numbers.
    int NumberWidth() const;
    // Sets the width, never below what the numbers need.
    void SetWidthAtLeast(int pixels);
    // With BesideMemo on, the gutter stands beside the memo's text: while
    // shown (and given a parent), the memo keeps its width free at the left
    // and the gutter covers that strip, from the viewport's top to its
    // bottom. Off (the default), whoever owns the gutter places it.
    bool BesideMemo() const { return m_besideMemo; }
    void SetBesideMemo(bool value);
    void Arrange();

    // The memo's notifications. The base repaints when what it shows changed
    // and, with Bookmarks on, takes Ctrl+Shift+digit (set, move or clear
    // bookmark digit at the caret) and Ctrl+digit (go to it); digits of the
    // numeric pad do nothing.
    void EditorNotify(TCustomPlusMemo& memo, const TPlusEditorNote& note) override;

protected:
    // Paints the area (gutter coordinates): background, border, and for each
    // line its item. Records the painted state first.
    virtual void Paint(QPainter& painter, const QRect& area);
    // The colour fill and the border.
    void PaintBackground(QPainter& painter, const QRect& area) const;
    // One line as the base draws it.
    void PaintItem(QPainter& painter, const TPlusGutterItem& item);
    // A bookmark was set, moved or removed by the gutter itself.
    virtual void BookmarksChanged() {}
    void RecordPaintedState() { m_painted = CurrentState(); }

    // Bound to a memo that is still whole.
    bool MemoAlive() const { return bool(m_memo); }

    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void DocumentEdited(TPlusDocument& document, const TPlusEdit& edit) override;
    void DocumentReset(TPlusDocument& document) override;

private:
    void Bind(TCustomPlusMemo* memo);
    void Unbind();
    template <class T>
    void SetSetting(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        update();
    }
    void FireMouse(const TPlusGutterMouseEvent& handler, QMouseEvent* event);
    void FollowEdit(TPlusDocument& document, const TPlusEdit* edit);

    TPlusMemoLink m_memo;
    std::array<std::unique_ptr<TPlusAnchor>, kBookmarkCount> m_marks;
    // Where each bookmark was after the last edit, and its paragraph's length.
    std::array<TPlusPos, kBookmarkCount> m_markPos;
    std::array<qsizetype, kBookmarkCount> m_markLength{};
    TPlusGutterState m_painted;
    bool m_arranging = false;
    bool m_besideMemo = false;
    TPlusAlignment m_alignment = taLeftJustify;
    bool m_lineNumbers = true;
    bool m_paragraphNumbers = false;
    bool m_rightBorder = true;
    bool m_bookmarks = true;
    bool m_keepBookmarks = true;
    bool m_ignoreLastLineIfEmpty = false;
    TColor m_color = clBtnFace;
    TColor m_textColor = clWindowText;
};

class TPlusGutterU : public TCustomPlusGutter
{
public:
    using TCustomPlusGutter::TCustomPlusGutter;
};

class TPlusGutter : public TCustomPlusGutter
{
public:
    using TCustomPlusGutter::TCustomPlusGutter;
};
