#pragma once
// The memo widget: a scroll area that draws the paragraphs of its
// TPlusMemoCore and turns keys, the mouse, the clipboard and drops into edits.
//
// Only what is visible is laid out: each painted paragraph gets a QTextLayout
// kept in a small cache that follows edits; display lines come from a line
// map that is the identity until word wrap or folding needs counts (wrap
// counts are estimated first and refined as paragraphs are laid out, on
// screen or in idle time). Nothing walks the whole text on a keystroke or a
// repaint. Scrolling goes by whole lines; the view may scroll past the end.
//
// TPlusMemoU (Unicode) and TPlusMemo (ANSI) are this one class; the kind is
// chosen at construction.

#include "platform/memo/PlusLineMap.h"
#include "platform/memo/PlusMemoCore.h"
#include "platform/memo/PlusSearchMarks.h"
#include "platform/memo/PlusStyleSource.h"
#include "platform/memo/PlusViewTypes.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

class QTextLayout;
class QMimeData;

class TCustomPlusMemo : public QAbstractScrollArea, public TPlusMemoCore, public IPlusStyleSink
{
public:
    explicit TCustomPlusMemo(TPlusTextKind kind, QWidget* parent = nullptr, const TBlockLimits& limits = {});
    ~TCustomPlusMemo() override;

    // --- Look ---------------------------------------------------------------
    const QFont& Font() const { return m_font; }
    void SetFont(const QFont& font);
    // The text colour of the font.
    TPlusColor FontColor() const { return m_fontColor; }
    void SetFontColor(TPlusColor color);
    // The alternative font ($20 style bit, code 4) with its own colour.
    const QFont& AltFont() const { return m_altFont; }
    void SetAltFont(const QFont& font);
    TPlusColor AltFontColor() const { return m_altFontColor; }
    void SetAltFontColor(TPlusColor color);
    // Pixels; every display line has this height. The font's line spacing
    // until the owner sets one.
    int LineHeight() const { return m_lineHeight; }
    void SetLineHeight(int pixels);
    int AvgCharWidth() const { return m_avgCharWidth; }
    // The width of "W", the unit of paragraph indents.
    int IndentUnit() const { return m_indentUnit; }
    // In characters; tabs stand at multiples of TabStops times the width of a blank.
    void SetTabStops(int tabStops);
    // Pixels between the left edge and the text.
    int LeftMargin() const { return m_leftMargin; }
    void SetLeftMargin(int pixels);
    // Pixels at the left of the widget kept for a gutter that stands beside
    // the text: the viewport starts after them, so the gutter never covers it.
    int GutterInset() const { return m_gutterInset; }
    void SetGutterInset(int pixels);
    // Pixels kept free at the right of the text area.
    int RightMargin() const { return m_rightMargin; }
    void SetRightMargin(int pixels);
    // The formatting rectangle from the ruler: the text starts at left (the
    // left margin) and its area ends at right (client pixels; < 0: the window).
    void SetTextRect(int left, int right);
    int TextRectRight() const { return m_textRight; }
    TPlusAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TPlusAlignment alignment);

    TPlusColor Color() const { return m_color; }
    void SetColor(TPlusColor color);
    TPlusColor SelBackColor() const { return m_selBackColor; }
    void SetSelBackColor(TPlusColor color);
    TPlusColor SelTextColor() const { return m_selTextColor; }
    void SetSelTextColor(TPlusColor color);
    TPlusColor HighlightColor() const { return m_highlightColor; }
    void SetHighlightColor(TPlusColor color);
    TPlusColor HighlightBackgnd() const { return m_highlightBackgnd; }
    void SetHighlightBackgnd(TPlusColor color);

    // The right margin line stands at LeftMargin + |RightLinePos| in text
    // coordinates and is drawn while the value is positive.
    int RightLinePos() const { return m_rightLinePos; }
    void SetRightLinePos(int pixels);
    const TPlusPen& RightLinePen() const { return m_rightLinePen; }
    void SetRightLinePen(const TPlusPen& pen);
    // A line below the last paragraph across the text width; psClear: none.
    const TPlusPen& EndOfTextMark() const { return m_endOfTextMark; }
    void SetEndOfTextMark(const TPlusPen& pen);
    TPlusNonPrintChars ShowNonPrintChars() const { return m_nonPrintChars; }
    void SetShowNonPrintChars(TPlusNonPrintChars chars);
    // Tiled under the text; paragraph colours are painted over it only with
    // pmoKeepParBackgnd.
    const QImage& BackgroundBmp() const { return m_background; }
    void SetBackgroundBmp(const QImage& image);
    bool HideSelection() const { return m_hideSelection; }
    void SetHideSelection(bool value);
    // Accepted for the editors' settings; the selection is never drawn past a
    // paragraph end.
    bool ShowEndParSelected() const { return false; }
    void SetShowEndParSelected(bool) {}

    // Off by default. Wraps at LeftMargin + |ColumnWrap| when that is not 0,
    // else at the text area's right edge.
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool value);
    int ColumnWrap() const { return m_columnWrap; }
    void SetColumnWrap(int pixels);

    void SetOptions(TPlusMemoOptions options);
    void SetOverwrite(bool value);
    bool WantTabs() const { return m_wantTabs; }
    void SetWantTabs(bool value) { m_wantTabs = value; }
    int MouseWheelFactor() const { return m_wheelFactor; }
    void SetMouseWheelFactor(int lines) { m_wheelFactor = std::max(lines, 1); }
    // Kept for the settings: scrolling is never animated.
    int ScrollTime() const { return m_scrollTime; }
    void SetScrollTime(int ms) { m_scrollTime = ms; }

    // Characters drawn on a background of their own (the editors' matched
    // bracket pair), over the paragraph colour and under the selection. They
    // do not follow edits: their owner takes them away.
    const std::vector<TPlusCharMark>& CharMarks() const { return m_charMarks; }
    void SetCharMarks(std::vector<TPlusCharMark> marks);

    // The hits of a search, drawn in the highlight colours (HighlightColor
    // on HighlightBackgnd) under the bracket marks and the selection. They
    // are the view's alone: the document, its undo, the clipboard, printing
    // and export never see them. They follow edits (a hit an edit reaches
    // into loses its mark), go when the whole text is replaced, and Esc
    // takes them away. Only those in the window are painted. The tag is the
    // owner's, to tell which search they came from; an edit clears it, as
    // the marks then no longer stand for every hit of that search.
    void SetSearchMarks(std::vector<TPlusSearchMark> marks, QString tag = {});
    void ClearSearchMarks();
    const TPlusSearchMarks& SearchMarks() const { return m_searchMarks; }
    const QString& SearchMarksTag() const { return m_searchMarksTag; }

    // --- Static formats -----------------------------------------------------
    // On: the codes of PlusStaticFormat.h format the text and are not drawn;
    // off: they show as placeholders.
    bool StaticFormat() const { return m_staticFormat; }
    void SetStaticFormat(bool value);
    // On the selection (format 0 bold ... 4 alternative font): codes on both
    // sides of it are removed, else it is enclosed in the code; without a
    // selection one code goes in at the caret. Nothing while StaticFormat is off.
    void ToggleStaticFormat(int format);
    // The static style bits in force at the caret ($01 $02 $04 $10 $20).
    std::uint8_t CaretStyle() const;
    // Fires OnStyleChange whatever it fired last.
    void RefreshCaretStyle();
    // The static state at the start of a paragraph.
    std::uint8_t StaticStateAt(qsizetype par) const;

    // The highlighter engine that gives painted paragraphs their runs; none:
    // plain text. Not owned.
    void SetStyleSource(IPlusStyleSource* source);
    IPlusStyleSource* StyleSource() const { return m_styleSource; }
    void StylesChanged(qsizetype first, qsizetype last) override;

    // --- Geometry -----------------------------------------------------------
    // Display lines: paragraphs, or wrapped lines, without folded paragraphs.
    qsizetype LineCount() const { return m_lines.Lines(); }
    qsizetype TopLine() const;
    void SetTopLine(qsizetype line);
    // The client y of a display line's top.
    int LineTop(qsizetype line) const;
    // The display line at a client y (may lie past the last line).
    qsizetype LineAtY(int y) const;
    int VScrollOffset() const { return int(TopLine() * m_lineHeight); }
    int HScrollOffset() const { return m_hOffset; }
    void SetHScrollOffset(int pixels);
    // Whole lines that fit in the window.
    int VisibleLines() const;
    // From a line's top to the base line of its text.
    int BaseLineOffset() const { return m_baseLine; }
    qsizetype ParagraphOfLine(qsizetype line) const;
    // The first display line of a paragraph.
    qsizetype LineOfParagraph(qsizetype par) const;
    // Whether a display line continues a wrapped paragraph.
    bool IsContinuation(qsizetype line) const;
    qsizetype LineOfPos(TPlusPos pos) const;
    qsizetype LineOfOffset(qsizetype offset) const;
    // The offset where a display line starts.
    qsizetype LineStart(qsizetype line) const;
    qsizetype CaretLine() const { return LineOfPos(Document().Caret()); }
    // To the start of a 0-based display line.
    void SetCaretLine(qsizetype line);
    // The caret's top-left in client pixels.
    QPoint CaretPoint() const;
    QPoint PointOfPos(TPlusPos pos) const;
    // The text position at a client point; past a line's end in virtual
    // space when virtual space is on.
    TPlusPos PosAtPoint(QPoint point) const;
    qsizetype OffsetAtPoint(QPoint point) const;
    int TextAreaRight() const;

    // --- Scrolling ----------------------------------------------------------
    void ScrollInView();
    void ScrollParagraphInView(qsizetype par);
    // The caret's line to the middle of the window.
    void ScrollCaretToMiddle();
    // A scroll request as the scroll bars make it; the editor classes
    // override it to keep a partner in step.
    virtual void ScrollBy(Qt::Orientation orientation, int code, int pos);

    // --- Clipboard, mouse ---------------------------------------------------
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    bool CanPasteText() const;
    // The press and release handling of a left click at a client point.
    void ClickAt(QPoint point);
    // The MIME type that keeps the inline format codes on the clipboard.
    static QString FormattedMimeType();

    // --- Keys ---------------------------------------------------------------
    // Whether the memo has its own handling for a key: the program's bindings
    // of other keys are not taken by it (see event()).
    bool HandlesKey(std::uint16_t vk, TShiftState shift) const;

    // --- Hooks --------------------------------------------------------------
    void AddEditorListener(IPlusEditorListener* listener);
    void RemoveEditorListener(IPlusEditorListener* listener);
    void AddMouseHook(IPlusMouseHook* hook);
    void RemoveMouseHook(IPlusMouseHook* hook);
    void AddCollapseHandler(IpmCollapseHandlerU* handler);
    void RemoveCollapseHandler(IpmCollapseHandlerU* handler);
    const std::vector<IpmCollapseHandlerU*>& CollapseHandlers() const { return m_collapseHandlers; }

    // --- Events -------------------------------------------------------------
    TPlusNotifyEvent OnStyleChange;
    TPlusNotifyEvent OnEnter;
    TPlusNotifyEvent OnExit;
    TPlusNotifyEvent OnClick;
    TPlusNotifyEvent OnDblClick;
    TPlusNotifyEvent OnStartDrag;
    TPlusKeyEvent OnKeyDown;
    TPlusKeyPressEvent OnKeyPress;
    TPlusKeyEvent OnKeyUp;
    TPlusMouseEvent OnMouseDown;
    TPlusMouseEvent OnAfterMouseDown;
    TPlusMouseEvent OnMouseUp;
    TPlusMouseMoveEvent OnMouseMove;
    TPlusContextPopupEvent OnContextPopup;
    TPlusScrollEvent OnVScroll;
    TPlusScrollEvent OnHScroll;
    // The share (0-100) of wrapped paragraphs whose lines are counted exactly,
    // as idle time works through them.
    TPlusProgressEvent OnProgress;
    // Text dropped from outside this memo (another program, another editor):
    // when set and it answers true, it has taken the text, and the memo
    // inserts nothing at the drop point. Text dragged within the memo moves
    // as ever.
    std::function<bool(TPlusMemoCore* sender, const QString& text)> OnOutsideTextDrop;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    // Overridable hooks.
    virtual void AfterPaint(QPainter&) {}
    virtual void FontChanged() {}
    // A wheel turn; set handled to skip the memo's own scrolling.
    virtual void MouseWheel(QWheelEvent*, bool& handled) { Q_UNUSED(handled) }
    // A right press before the memo handles it; false drops it.
    virtual bool RightPress(QMouseEvent*) { return true; }
    virtual void Moved() {}

    void Change() override;
    void UpdateEnded() override;
    void DocumentEdited(TPlusDocument&, const TPlusEdit&) override;
    void DocumentReset(TPlusDocument&) override;
    void DocumentSelectionMoved(TPlusDocument&) override;
    void DocumentAttributesChanged(TPlusDocument&, qsizetype first, qsizetype last) override;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct TParLayout;
    struct TSliced;
    struct TPaintState;

    // Layout.
    void LookChanged(bool relayout = true);
    template <class T>
    void SetLook(T& field, const T& value, bool relayout)
    {
        field = value;
        LookChanged(relayout);
    }
    void MeasureFont();
    TParLayout& Layout(qsizetype par) const;
    TParLayout& Layout(qsizetype par, std::uint8_t staticState) const;
    void BuildLayout(TParLayout& entry, qsizetype par, std::uint8_t staticState) const;
    // Lays out columns [from, to) of a paragraph; startState is the static
    // state at `from`. Counting skips the formats: only lines are wanted.
    void BuildLayoutOf(TParLayout& entry, qsizetype par, qsizetype from, qsizetype to, std::uint8_t startState,
                       bool counting) const;
    // Long paragraphs under word wrap go by slices: the layout holding a
    // column or a display line of the paragraph, its FirstSub up to date.
    bool Sliced(qsizetype par) const;
    TSliced& SlicesOf(qsizetype par) const;
    TParLayout& LayoutAtCol(qsizetype par, qsizetype col) const;
    TParLayout& LayoutAtSub(qsizetype par, qint64 sub) const;
    // parState: the static state at the paragraph's start.
    TParLayout& SliceLayout(qsizetype par, TSliced& sliced, size_t slice, std::uint8_t parState,
                            bool checkState) const;
    std::uint8_t SliceStartState(qsizetype par, TSliced& sliced, size_t slice, std::uint8_t parState) const;
    // A slice's count became known: the paragraph's count follows, and the
    // view keeps its text in place when the slice lies above its top.
    void SetSliceLines(qsizetype par, TSliced& sliced, size_t slice, int lines, bool exact) const;
    void SlicedEdited(qsizetype par, TSliced& sliced, qsizetype from, qsizetype oldEnd, qsizetype newEnd);
    void DropLayouts(qsizetype first, qsizetype last) const;
    void PruneLayouts() const;
    int WrapWidth() const;
    // The columns of a paragraph to lay out: all of them, or for a long one
    // without word wrap those around the horizontal range in view.
    std::pair<qsizetype, qsizetype> WindowFor(QStringView text) const;
    bool Fits(const TParLayout& entry, qsizetype par) const;
    void RebuildLineMap();
    void NoteLineCount(qsizetype par, int lines) const;
    void RefineWrapCounts();
    int EstimateLines(qsizetype length) const;

    // Painting.
    void Paint(QPainter& painter, const QRect& rect);
    // Paints a layout of paragraph par from its line firstSub at y; the lines
    // painted.
    int PaintParagraph(QPainter& painter, TPaintState& state, qsizetype par, TParLayout& entry, int firstSub, int y);
    void PaintNonPrinting(QPainter& painter, const TParLayout& entry, QStringView text, QPointF origin,
                          int firstSub, int lastSub, bool lastParagraph);
    void PaintCaret(QPainter& painter);
    QColor Resolve(TPlusColor color) const;
    QRect CaretRect() const;
    void UpdateCaret();

    // Scrolling.
    void SetTop(qsizetype par, int sub, int code);
    void UpdateScrollBars();
    void NotifyListeners(const TPlusEditorNote& note);
    void EnsureCaretVisible();
    void EnsureVisibleX(int x);

    // Caret moves.
    TPlusPos Anchor() const { return Document().Selection().Anchor; }
    void MoveCaret(TPlusPos pos, bool extend, bool keepDesiredX = false);
    TPlusPos LineMove(TPlusPos from, qsizetype lines) const;
    TPlusPos WordMove(TPlusPos from, bool forward) const;
    TPlusPos HomeOf(TPlusPos pos) const;
    TPlusPos EndOf(TPlusPos pos) const;
    bool VirtualSpace() const { return Options() & (pmoKeepColumnPos | pmoPutExtraSpaces); }
    qsizetype VisualColumnAtX(int x) const;
    int XOfVisualColumn(qsizetype visual) const;

    // Input.
    bool HandleKeyDown(std::uint16_t vk, TShiftState shift);
    void HandleChar(char16_t c);
    void BreakParagraph();
    void BackIndentOrDelete();
    void BlockMove(std::uint16_t vk);
    QMimeData* MimeForSelection() const;
    void InsertFromMime(const QMimeData* mime);
    TPlusMouseAnswers CallMouseHooks(TPlusMouseStage stage, TPlusMouseMessage message, QPoint pos,
                                     TShiftState shift);
    void PressAt(QPoint pos, Qt::MouseButton button, TShiftState shift, bool alt);
    void DragTo(QPoint pos);
    void StartTextDrag();
    void UpdateMouseCursor(QPoint pos);
    void FireStyleIfChanged(bool force);
    template <class... Args, class... Passed>
    void FireEvent(const std::function<void(TPlusMemoCore*, Args...)>& event, const char* name, Passed&&... args);

    // Look.
    QFont m_font;
    QFont m_altFont;
    TPlusColor m_fontColor;
    TPlusColor m_altFontColor;
    int m_lineHeight = 16;
    bool m_lineHeightSet = false;
    int m_baseLine = 12;
    int m_avgCharWidth = 8;
    qreal m_spaceWidth = 8; // the advance of a blank: tabs, virtual space, block columns
    int m_indentUnit = 8;
    int m_leftMargin = 2;
    int m_gutterInset = 0;
    int m_rightMargin = 0;
    int m_textRight = -1;
    TPlusAlignment m_alignment = taLeftJustify;
    TPlusColor m_color;
    TPlusColor m_selBackColor;
    TPlusColor m_selTextColor;
    TPlusColor m_highlightColor;
    TPlusColor m_highlightBackgnd;
    int m_rightLinePos = 0;
    TPlusPen m_rightLinePen{0x808080, psDot, 1};
    TPlusPen m_endOfTextMark{0, psClear, 1};
    TPlusNonPrintChars m_nonPrintChars;
    QImage m_background;
    QPixmap m_backgroundPixmap;
    bool m_hideSelection = false;
    std::vector<TPlusCharMark> m_charMarks;
    TPlusSearchMarks m_searchMarks;
    QString m_searchMarksTag;
    bool m_wordWrap = false;
    int m_columnWrap = 0;
    bool m_wantTabs = true;
    int m_wheelFactor = 3;
    int m_scrollTime = 0;
    bool m_staticFormat = false;
    IPlusStyleSource* m_styleSource = nullptr;

    // Layout and lines.
    mutable std::map<qsizetype, std::unique_ptr<TParLayout>> m_layouts;
    mutable std::map<qsizetype, std::unique_ptr<TSliced>> m_sliced;
    mutable TPlusLineMap m_lines;
    mutable int m_maxWidth = 0; // the widest line laid out, for the horizontal range
    QTimer m_refineTimer;
    qsizetype m_refineFrom = 0;
    int m_layoutWidth = -1; // the wrap width the layouts were made for

    // View position: the top display line as a paragraph and a line in it, so
    // refined counts above it do not move the view.
    qsizetype m_topPar = 0;
    mutable int m_topSub = 0; // moved when a slice above it gets its count
    int m_hOffset = 0;
    bool m_settingBars = false;

    // Caret.
    int m_desiredX = -1; // kept across Up and Down
    bool m_caretOn = true;
    int m_blinkTimer = 0;
    std::uint8_t m_lastStyle = 0xFF;
    QString m_preedit;

    // Mouse.
    bool m_mouseDown = false;
    bool m_blockDrag = false;
    bool m_ignoreMouse = false;
    bool m_dragPending = false; // a press inside the selection that may start a drag
    bool m_dragging = false;
    QPoint m_pressPoint;
    TPlusPos m_blockStart; // where a block selection began: paragraph, visual column
    TPlusPos m_blockCorner; // its moving corner
    bool m_droppedHere = false;
    char16_t m_pendingHigh = 0; // the first half of a typed surrogate pair
    int m_autoScrollTimer = 0;
    QPoint m_lastMouse;
    bool m_dropCaretShown = false;
    TPlusPos m_dropPos;
    bool m_wordSelect = false;
    TPlusPos m_wordAnchorStart;
    TPlusPos m_wordAnchorEnd;

    // What an edit or a caret move leaves to redraw, so that typing repaints
    // its own line rather than the window: the paragraphs edited since the
    // last Change (m_editLast < 0: down to the bottom), and the selection as
    // last shown, whose paragraphs a move redraws with the new one's.
    void DamageParagraphs(qsizetype first, qsizetype last);
    qsizetype m_editFirst = -1;
    qsizetype m_editLast = -1;
    bool m_edited = false;
    TPlusPos m_shownFrom;
    TPlusPos m_shownTo;

    std::vector<IPlusEditorListener*> m_editorListeners;
    std::vector<IPlusMouseHook*> m_mouseHooks;
    std::vector<IpmCollapseHandlerU*> m_collapseHandlers;
    int m_wheelRemainder = 0;
};

// The memo of a Unicode editor.
class TPlusMemoU : public TCustomPlusMemo
{
public:
    explicit TPlusMemoU(QWidget* parent = nullptr, const TBlockLimits& limits = {})
        : TCustomPlusMemo(TPlusTextKind::Unicode, parent, limits)
    {
    }
};

// The memo of an ANSI editor: the text stays within the process code page.
class TPlusMemo : public TCustomPlusMemo
{
public:
    explicit TPlusMemo(QWidget* parent = nullptr, const TBlockLimits& limits = {})
        : TCustomPlusMemo(TPlusTextKind::Ansi, parent, limits)
    {
    }
};
