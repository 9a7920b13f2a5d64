/*
 * Runs one text editor around a memo widget held by reference: it sets the widget up from the
 * preferences, hooks its events and keeps encoding, line break, caret style and display name in
 * step with it. Create makes the highlighters and the fold handler before the memo's setup and the
 * gutter; Destroy resets the event handlers before it releases the parts. While a wait scope
 * lives, later actions and the widget's deletion are queued, and the last scope posts them. Code
 * that lets events run keeps a copy of the shared alive flag and tests it before touching members
 * again.
 */
#include "editor/BrnCustomMemo.h"

#include "editor/EditorPrefs.h"

#include "core/codec/TextEncoding.h"
#include "core/log/BrnLoggerU.h"
#include "core/settings/SettingsRowsU.h"
#include "core/settings/SharedUnitsBuild.h"
#include "platform/codepage/CodePage.h"
#include "platform/ui/Dialogs.h"

#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QTimer>

#include <array>

namespace {

// The option set of a new editor; the preferences hold no option set of their own.
constexpr TPlusMemoOptions kDefaultOptions = TPlusMemoOptions(
    pmoWrapCaret | pmoInsertKeyActive | pmoWideOverwriteCaret | pmoAutoScrollBars | pmoAutoIndent | pmoBackIndent |
    pmoWindowsSelColors | pmoFullLineSelect | pmoNoFineScroll | pmoBlockSelection | pmoAutoLineBreak);

// Indexed by the RightLineStyleIndex preference, so the order gives a stored index its meaning: 0
// is dashed, 4 is solid.
constexpr std::array<TPlusPenStyle, 5> kRightLineStyles = {psDash, psDashDot, psDashDotDot, psDot, psSolid};

// The marker mode's mouse cursor: an I-beam, whose middle is the hot spot,
// with a highlighter pen beside it, drawn here rather than loaded.
QCursor PaintMarkerCursor()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The I-beam, black on a white rim so that it shows on any background.
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(5, 3, 11, 3);
    painter.drawLine(8, 3, 8, 21);
    painter.drawLine(5, 21, 11, 21);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(5, 3, 11, 3);
    painter.drawLine(8, 3, 8, 21);
    painter.drawLine(5, 21, 11, 21);
    // The pen: a yellow body tilted up to the right, its felt tip by the foot
    // of the beam.
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Moves the origin to the pen's place and turns the axes by 45 degrees against the clock, so
    // the body, drawn along the local x axis from -3 to 10, points up to the right.
    painter.translate(20, 20);
    painter.rotate(-45);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(QColor(255, 230, 0));
    painter.drawRect(QRectF(-3, -4, 13, 8));
    painter.setBrush(QColor(255, 160, 0));
    painter.drawPolygon(QPolygonF{QPointF(-3, -4), QPointF(-8, -2), QPointF(-8, 2), QPointF(-3, 4)});
    // The painter has to let go of the pixmap before the cursor takes it over.
    painter.end();
    // The hot spot is the middle of the stem, which runs at x = 8 from y = 3 to y = 21.
    return QCursor(picture, 8, 12);
}

// Made once, on first use (a cursor needs the application), and kept for the
// run: it is never destroyed after the application is.
const QCursor& MarkerCursor()
{
    static const QCursor* cursor = new QCursor(PaintMarkerCursor());
    return *cursor;
}

} // namespace

// ---------------------------------------------------------------------------
// Free routines

int GutterWidthFor(qsizetype lineCount)
{
    // The first row that holds the count wins, so the rows must ascend. A count of 98 gives width
    // 20 and 99 already 25, so the gutter widens shortly before the numbers gain a digit; counts
    // beyond the last row get 73.
    static constexpr struct {
        qsizetype UpTo;
        int Width;
    } kWidths[] = {
        {8, 15},          {98, 20},          {998, 25},          {9998, 34},          {99998, 39},
        {999998, 46},     {9999998, 52},     {99999998, 59},     {999999998, 66},
    };
    for (const auto& row : kWidths)
        if (lineCount <= row.UpTo)
            return row.Width;
    return 73;
}

std::optional<int> CharsetOfCodePageIndex(int index)
{
    // The index is a place in this list and the result a charset number: index 3 gives 77.
    // Changing the order would change what a stored preference selects. An index outside the list
    // gives nothing, and CreateMemo then leaves FontCharset as it was.
    static constexpr std::array<int, 19> kCharsets = {0,   1,   2,   77,  128, 129, 130, 134, 136, 161,
                                                      162, 163, 177, 178, 186, 204, 222, 238, 255};
    if (index < 0 || index >= int(kCharsets.size()))
        return std::nullopt;
    return kCharsets[size_t(index)];
}

// ---------------------------------------------------------------------------
// Creation and destruction

TBrnCustomMemo::TBrnCustomMemo(TCustomPlusMemo& memo, TBrnMemoKind kind) : MemoKind(kind), m_memo(memo) {}

TBrnCustomMemo::~TBrnCustomMemo() = default;

// The steps share one handler, so a failure while making the highlighters or the fold handler
// skips the rest. CreateMemo and CreateGutter catch their own exceptions, so a memo setup that
// fails half way still gets its gutter and code completion.
void TBrnCustomMemo::Create()
{
    try {
        if (EditorServices().CreateHighlighters)
            EditorServices().CreateHighlighters(*this);
        // A fold handler that is already set, for instance by the step before, is kept.
        if (!CollapseHandler && EditorServices().CreateCollapseHandler)
            CollapseHandler = EditorServices().CreateCollapseHandler(*this);
        CreateMemo();
        CreateGutter();
        SetCodeCompletion(true);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("Create"));
    }
}

void TBrnCustomMemo::CreateMemo()
{
    try {
        if (MemoKind == mkAnsi)
            m_memo.Document().OnOutsideCodePage = [this](QStringView text) { TextOutsideCodePage(text); };
        TBrnMemoPrefs& prefs = EditorPrefs();
        CompareBackup.clear();
        CompareBlockMarked = false;
        CompareBlockFirst = -1;
        m_memo.resize(0, 0);
        Created = QDateTime::currentDateTime();
        SyncHorizontal = SyncVertical = true;
        ModifiedMarkShown = false;
        // The syntax editor library's editors start with no encoding chosen.
        EncodingKind = MemoKind == mkAnsi || SyntaxEditorLibraryBuild() ? ekNone : ekAnsi;
        EncodingIndex = 0;
        History = std::make_unique<TUndo>(m_memo);
        ShowGutterFlag = PrefShowLineNrs = prefs.ShowLineNrs;
        m_memo.SetUndoMaxSpace(prefs.MaxUndoSpace);
        LineMarked = false;
        // Any value but 0 keeps NUL characters as they are: they are text, and
        // never become format codes that would change the file on a save.
        m_memo.SetNullReplacement(1);
        m_memo.SetColor(prefs.MemoColor);
        CurrentLineColor = prefs.LineColor;
        ClearLineColor = pcClNone;
        m_memo.SetAlignment(taLeftJustify);
        m_memo.SetWordWrap(false);

        m_memo.SetFontColor(prefs.MainFontColor);
        QFont font(prefs.DefaultFont);
        // QFont refuses a point size of 0 or less, so such a preference leaves the size the font
        // came with.
        if (prefs.DefaultFontSize > 0)
            font.setPointSize(prefs.DefaultFontSize);
        if (const std::optional<int> charset = CharsetOfCodePageIndex(prefs.DefaultCodePageIndex))
            FontCharset = *charset;
        m_memo.SetFont(font);
        m_memo.SetAltFontColor(prefs.AltFontColor);
        QFont altFont(prefs.AltFont);
        if (prefs.AltFontSize > 0)
            altFont.setPointSize(prefs.AltFontSize);
        m_memo.SetAltFont(altFont);
        m_memo.SetHideSelection(false);
        // OnChange is hooked further down, so emptying the text does not run OnMemoChange.
        m_memo.Lines().Clear();

        PrevLineBreakKind = prefs.DefaultLineBreak;
        SetLineBreakFormat(prefs.DefaultLineBreak);

        TPlusMemoOptions options = kDefaultOptions;
        // Virtual spacing takes the caret wrap out and puts two other options in; the remaining
        // defaults stay as they are.
        if (prefs.UseVirtualSpacing)
            options = (options & ~TPlusMemoOptions(pmoWrapCaret)) | pmoKeepColumnPos | pmoPutExtraSpaces;
        if (prefs.InternalCopy)
            options &= ~TPlusMemoOptions(pmoPlainClipboard);
        else
            options |= pmoPlainClipboard;
        m_memo.SetOptions(options);
        m_memo.SetShowEndParSelected(false);
        m_memo.SetSelBackColor(clActiveCaption);
        m_memo.SetWantTabs(true);
        m_memo.SetTabStops(prefs.TabStops);
        m_memo.SetStaticFormat(true);

        // The first editor of a first run stores the right margin of the
        // current version once; "Version" itself goes with the next save of
        // the preferences.
        if (prefs.Version == 0) {
            prefs.RightMarginLine = -600;
            prefs.WriteInteger(HKEY_CURRENT_USER, kProductKey + QStringLiteral("Application\\EditorPreferences"),
                               QStringLiteral("RightMarginLine"), prefs.RightMarginLine);
            // Set in the shared preferences, so later editors of this run skip the branch. The
            // whole step comes before SetRightLinePos, so this first editor already shows the new
            // margin.
            prefs.Version = 1;
        }
        m_memo.SetRightLinePos(prefs.RightMarginLine);
        // Reads the position back from the memo and so has to follow SetRightLinePos; 0 stands for
        // no wrapping at the margin.
        m_memo.SetColumnWrap(prefs.RightMarginWrap ? m_memo.RightLinePos() : 0);
        TPlusPen rightLine = m_memo.RightLinePen();
        // An index outside the table keeps the style of the pen just read from the memo.
        if (prefs.RightLineStyleIndex >= 0 && prefs.RightLineStyleIndex < int(kRightLineStyles.size()))
            rightLine.Style = kRightLineStyles[size_t(prefs.RightLineStyleIndex)];
        rightLine.Color = prefs.RightMarginLineColor;
        m_memo.SetRightLinePen(rightLine);
        if (prefs.ShowEndOfLine)
            m_memo.SetEndOfTextMark({rightLine.Color, rightLine.Style, rightLine.Width});
        else
            m_memo.SetEndOfTextMark({m_memo.Color(), psClear, 1});
        m_memo.SetHighlightColor(prefs.HighlightColorFG);
        m_memo.SetHighlightBackgnd(prefs.HighlightColorBG);
        m_memo.SetScrollTime(0);
        m_memo.SetMouseWheelFactor(3);

        // The handlers from here down to OnStyleChange capture this, while the memo lives on after
        // this object. Destroy resets them one by one, so a handler added here needs its reset
        // there.
        m_memo.OnMouseUp = [this](TPlusMemoCore* s, TMouseButton b, TShiftState sh, int x, int y) {
            OnMemoMouseUp(s, b, sh, x, y);
        };
        m_memo.OnMouseDown = [this](TPlusMemoCore* s, TMouseButton b, TShiftState sh, int x, int y) {
            OnMemoMouseDown(s, b, sh, x, y);
        };
        m_memo.OnMouseMove = [this](TPlusMemoCore* s, TShiftState sh, int x, int y) { OnMemoMouseMove(s, sh, x, y); };
        m_memo.OnKeyUp = [this](TPlusMemoCore* s, std::uint16_t& k, TShiftState sh) { OnMemoKeyUp(s, k, sh); };
        m_memo.OnKeyDown = [this](TPlusMemoCore* s, std::uint16_t& k, TShiftState sh) { OnMemoKeyDown(s, k, sh); };
        m_memo.OnVScroll = [this](TPlusMemoCore* s, int code, int pos) { OnMemoVScroll(s, code, pos); };
        m_memo.OnHScroll = [this](TPlusMemoCore* s, int code, int pos) { OnMemoHScroll(s, code, pos); };
        m_memo.OnProgress = [this](TPlusMemoCore*, int) { OnMemoProgress(); };
        // Text dropped from elsewhere goes in at the caret, as the program's
        // drop target puts it; the drop point only places text dragged within
        // the editor.
        m_memo.OnOutsideTextDrop = [this](TPlusMemoCore*, const QString& text) {
            InsertTextAtCursor(text);
            return true;
        };
        m_memo.OnBeforeChange = [this](TPlusMemoCore* s) { OnMemoBeforeChange(s); };
        m_memo.OnKeyPress = [this](TPlusMemoCore* s, char16_t& k) { OnMemoKeyPress(s, k); };
        EnableChangeEvent();
        m_memo.OnClick = [this](TPlusMemoCore* s) { OnMemoClick(s); };
        m_memo.OnDblClick = [this](TPlusMemoCore* s) { OnMemoDblClick(s); };
        m_memo.OnEnter = [this](TPlusMemoCore* s) { OnMemoEnter(s); };
        m_memo.OnExit = [this](TPlusMemoCore* s) { OnMemoExit(s); };
        m_memo.OnAfterMouseDown = [this](TPlusMemoCore* s, TMouseButton b, TShiftState sh, int x, int y) {
            OnMemoAfterMouseDown(s, b, sh, x, y);
        };
        m_memo.OnContextPopup = [this](TPlusMemoCore* s, QPoint pos, bool& handled) {
            OnMemoContextPopup(s, pos, handled);
        };
        m_memo.OnSelMove = [this](TPlusMemoCore* s) { OnMemoSelMove(s); };
        m_memo.OnStartDrag = [this](TPlusMemoCore* s) { OnMemoStartDrag(s); };
        m_memo.TCustomPlusMemo::OnStyleChange = [this](TPlusMemoCore* s) { OnMemoStyleChange(s); };

        MarkedParagraph = int(m_memo.CaretPar());
        m_memo.SetParBackground(MarkedParagraph, CurrentLineColor);
        SplitMemo = false;
        m_memo.SetLeftMargin(prefs.LeftMargin);
        NonPrintChars = {};
        if (prefs.ShowTrailingSpaces)
            NonPrintChars |= npSpace;
        if (prefs.ShowTabs)
            NonPrintChars |= npTab;
        if (prefs.ShowReturns)
            NonPrintChars |= npReturn;
        ShowWhiteSpace = prefs.ShowWhiteSpace;
        // NonPrintChars keeps the chosen marks even while white space is hidden, so they can be
        // shown later without reading the preferences again.
        m_memo.SetShowNonPrintChars(ShowWhiteSpace ? NonPrintChars : TPlusNonPrintChars());
        CalculateLineHeight();
        const QPoint caret = m_memo.CaretPoint();
        History->Add({0, int(m_memo.SelStart()), caret.x(), caret.y()});
        // With -1 the kind is read from the memo, which received its line break above, and nothing
        // is set there.
        CalculateLineBreakFormat(-1);
        // SetEncoding returns at once when the kind is unchanged. The ANSI editor still stands at
        // ekNone here, so the call does its work: name, index, code page limit and event.
        SetEncoding(MemoKind == mkAnsi ? ekAnsi : ekUTF8);
        // The caret blinks on the memo's own timer; no setting outside the
        // program is touched.
        if (!prefs.BackgroundBmpPath.isEmpty() && QFileInfo::exists(prefs.BackgroundBmpPath)) {
            const QImage background(prefs.BackgroundBmpPath);
            // A file that exists but cannot be read as a picture leaves the plain background and
            // the options as they were.
            if (!background.isNull()) {
                m_memo.SetBackgroundBmp(background);
                m_memo.SetOptions(m_memo.Options() | pmoKeepParBackgnd);
            }
        }
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("CreateMemo"));
    }
}

void TBrnCustomMemo::CreateGutter()
{
    try {
        if (!EditorServices().CreateGutter)
            return;
        Gutter = EditorServices().CreateGutter(*this);
        if (!Gutter)
            return;
        const TBrnMemoPrefs& prefs = EditorPrefs();
        Gutter->SetVisible(prefs.ShowLineNrs);
        // Only a first width; CheckGutterIndent replaces it with one that fits the line count.
        Gutter->SetWidth(10);
        Gutter->SetColors(prefs.GutterColor, prefs.GutterTextColor);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("CreateGutter"));
    }
}

// After a standard exception the remaining releases are skipped, but the alive flag still turns
// false at the end. Wait scopes, open questions and posted callbacks test that flag before they
// touch the editor.
void TBrnCustomMemo::Destroy()
{
    // Tells the log how far the teardown got: 3 means the gutter was released and the triggers or
    // completion items were being cleared.
    int step = 0;
    try {
        ClearParseItems();
        HideCodeCompletion();
        // The popup belongs to the shared services, so it is unbound only when it is bound to this
        // editor and not to another.
        if (ICodeCompletionPopup* popup = EditorServices().CCPopup; popup && popup->Editor() == this)
            popup->Bind(nullptr);
        WriteBackSyntaxDoc();
        // The memo outlives this part of the editor by a little: nothing of it
        // may call back here any more.
        m_memo.OnMouseUp = nullptr;
        m_memo.OnMouseDown = nullptr;
        m_memo.OnMouseMove = nullptr;
        m_memo.OnOutsideTextDrop = nullptr;
        m_memo.OnKeyUp = nullptr;
        m_memo.OnKeyDown = nullptr;
        m_memo.OnVScroll = nullptr;
        m_memo.OnHScroll = nullptr;
        m_memo.OnProgress = nullptr;
        m_memo.OnBeforeChange = nullptr;
        m_memo.OnKeyPress = nullptr;
        m_memo.OnChange = nullptr;
        m_memo.OnClick = nullptr;
        m_memo.OnDblClick = nullptr;
        m_memo.OnEnter = nullptr;
        m_memo.OnExit = nullptr;
        m_memo.OnAfterMouseDown = nullptr;
        m_memo.OnContextPopup = nullptr;
        m_memo.OnSelMove = nullptr;
        m_memo.OnStartDrag = nullptr;
        m_memo.TCustomPlusMemo::OnStyleChange = nullptr;
        History.reset();
        step = 1;
        // The engine first: the highlighters then leave no chain that scans.
        Highlighting.reset();
        URLHilit.reset();
        ImgHilit.reset();
        step = 2;
        Gutter.reset();
        step = 3;
        Triggers.clear();
        CCItems.clear();
        step = 4;
        Hilit.reset();
        RegExHilit.reset();
        step = 5;
        HTMLHilit.reset();
        step = 6;
        Project.reset();
        ParseItems.clear();
        step = 7;
        CompareBackup.clear();
        SubSyntaxDoc.reset();
        SyntaxDoc.reset();
        m_syntaxObject.reset();
        step = 8;
        // The memo was given this handler's address, so it has to drop the handler before the
        // object goes.
        if (CollapseHandler)
            m_memo.RemoveCollapseHandler(&CollapseHandler->Handler());
        CollapseHandler.reset();
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("Destroy, ErrorIndex: %1").arg(step));
    }
    *m_alive = false;
}

// ---------------------------------------------------------------------------
// Small state operations

void TBrnCustomMemo::NoteDiskFile(const TDiskStamp& stamp)
{
    FileAge = stamp.AgeMs();
    DiskStamp = stamp;
    // The refusal and the missing file were noted for an earlier state of the disk, so a new stamp
    // clears both.
    DeclinedStamp = TDiskStamp();
    FileGone = false;
}

void TBrnCustomMemo::CalculateDisplayName(bool force)
{
    try {
        const QString name = FileName.isEmpty() ? DefaultName : FileName;
        // Without force the name is rebuilt only when the text's state and the mark differ. A
        // modified "a.txt" whose mark is off becomes "a.txt *" and the mark is noted as shown; the
        // next call then changes nothing.
        if (IsModified() != ModifiedMarkShown || force) {
            DisplayName = ModifiedMarkShown ? name : name + QStringLiteral(" *");
            if (!force)
                ModifiedMarkShown = !ModifiedMarkShown;
        }
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("CalculateDisplayName"));
    }
}

void TBrnCustomMemo::SetLineCounts()
{
    try {
        const qsizetype paragraphs = m_memo.ParagraphCount();
        // One paragraph gives " Line", 2 to 9998 give " Lines" and 9999 or more " Lns". With the
        // caret at the start of a text of 12 paragraphs the event carries "1:  1" and " 12 Lines".
        LineCountUnit = paragraphs == 1     ? QStringLiteral(" Line")
                        : paragraphs > 9998 ? QStringLiteral(" Lns")
                                            : QStringLiteral(" Lines");
        // The line of the file and the column in it, as the count beside it
        // counts lines: word wrap only changes how a line is shown, and a
        // display line's number would point nowhere in the file.
        const QString position = QStringLiteral("%1:  %2").arg(m_memo.CaretPar() + 1).arg(m_memo.CaretCol() + 1);
        const QString count = QStringLiteral(" %1").arg(paragraphs) + LineCountUnit;
        Fire(OnStatusText, "OnStatusText", this, position, count);
        if (Gutter && Gutter->Visible())
            Gutter->Repaint();
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("SetLineCounts"));
    }
}

void TBrnCustomMemo::CalculateLineHeight()
{
    try {
        const TBrnMemoPrefs& prefs = EditorPrefs();
        const QFont& font = m_memo.Font();
        // A custom height wins over the fixed values for two fonts; otherwise 12 points give 24.
        // QFont reports -1 points for a font sized in pixels, which the inner maximum turns into 1
        // and so a height of 2. The outer maximum raises a custom height of 0 or less to 1.
        int height;
        if (prefs.UseCustomLineHeight)
            height = prefs.CustomLineHeight;
        else if (font.family() == QLatin1String("Terminal") && font.pointSize() == 9)
            height = 12;
        else if (font.family() == QLatin1String("Courier New") && font.pointSize() == 10)
            height = 14;
        else
            height = 2 * std::max(font.pointSize(), 1);
        m_memo.SetLineHeight(std::max(height, 1));
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("CalculateLineHeight"));
    }
}

void TBrnCustomMemo::CheckGutterIndent()
{
    try {
        if (!Gutter || !Gutter->Visible())
            return;
        Gutter->SetWidth(GutterWidthFor(m_memo.ParagraphCount()));
        // The ruler's inset follows the gutter's new width, so that its scale still begins where
        // the text does.
        if (Ruler && Ruler->Visible())
            Ruler->SetInset(Gutter->Width());
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("CheckGutterIndent"));
    }
}

// SetVisible has to come before CheckGutterIndent, which returns early for a hidden gutter. The
// flag is kept even when there is no gutter to show.
void TBrnCustomMemo::ShowGutter(bool value)
{
    ShowGutterFlag = value;
    if (Gutter)
        Gutter->SetVisible(value);
    m_memo.viewport()->update();
    if (value)
        CheckGutterIndent();
    else if (Ruler && Ruler->Visible())
        Ruler->SetInset(0);
}

void TBrnCustomMemo::UpdateLeftMargin()
{
    int margin = EditorPrefs().LeftMargin;
    // The fold bar needs at least 18 of margin: a preference of 5 becomes 18, one of 30 stays.
    // With word wrap on, or without a fold handler, the preference is used as it is.
    if (HasCodeFolding() && !m_memo.WordWrap() && CollapseHandler)
        margin = std::max(margin, 18);
    m_memo.SetLeftMargin(margin);
}

void TBrnCustomMemo::SetMemoCursor(int cursor)
{
    // In marker mode the I-beam gives way to the marker cursor.
    if (cursor == -4 && MarkerMode) {
        m_memo.viewport()->setCursor(MarkerCursor());
        return;
    }
    Qt::CursorShape shape;
    switch (cursor) {
    case -4: shape = Qt::IBeamCursor; break;
    case -11: shape = Qt::WaitCursor; break;
    case -12: shape = Qt::DragMoveCursor; break;
    case -21: shape = Qt::PointingHandCursor; break;
    // Any number not listed, 0 among them, shows the arrow.
    default: shape = Qt::ArrowCursor; break;
    }
    m_memo.viewport()->setCursor(shape);
}

void TBrnCustomMemo::SetMarkerMode(bool value)
{
    // Set first, because SetMemoCursor reads the flag to choose between the I-beam and the marker.
    // In compare mode the cursor on show is left alone.
    MarkerMode = value;
    if (!CompareMode)
        SetMemoCursor(-4);
}

// Calls do not nest: a single EnableChangeEvent brings the event back after any number of these.
void TBrnCustomMemo::DisableChangeEvent()
{
    m_memo.OnChange = nullptr;
}

void TBrnCustomMemo::EnableChangeEvent()
{
    m_memo.OnChange = [this](TPlusMemoCore* sender) { OnMemoChange(sender); };
}

// An editor cannot become its own partner. Null is accepted and ends the link on this side only;
// the other editor keeps its PartnerMemo until it is told as well.
void TBrnCustomMemo::SetPartnerMemo(TBrnCustomMemo* memo)
{
    if (memo != PartnerMemo && memo != this)
        PartnerMemo = memo;
}

void TBrnCustomMemo::SetProject(TProjectRef project)
{
    Project = std::move(project);
}

void TBrnCustomMemo::ClearParseItems()
{
    ParseObjects.clear();
    // Clearing alone may keep the memory, so it is asked for back here. ParseItems is a separate
    // list that Destroy empties.
    ParseObjects.shrink_to_fit();
}

void TBrnCustomMemo::SetCodeCompletion(bool value)
{
    CodeCompletion = value;
    // Each call with true empties both lists, even when completion was already on; turning it off
    // leaves them filled.
    if (value) {
        Triggers.clear();
        CCItems.clear();
    }
}

void TBrnCustomMemo::HideCodeCompletion()
{
    ICodeCompletionPopup* popup = EditorServices().CCPopup;
    // The popup is shared, so one that is open for another editor stays open. HideShownPopup, in
    // contrast, closes it whichever editor it serves.
    if (popup && popup->IsShown() && popup->Editor() == this)
        popup->Hide();
}

void TBrnCustomMemo::RefreshCaret()
{
    if (!m_memo.HasSelection())
        m_memo.RefreshCaretStyle();
}

qsizetype TBrnCustomMemo::Line() const
{
    try {
        return m_memo.LineOfOffset(m_memo.SelStart());
    } catch (const std::exception& error) {
        // A failure is logged and answered with 0, so the caller gets a line number in any case.
        LogError(error, QStringLiteral("Line"));
        return 0;
    }
}

void TBrnCustomMemo::HideShownPopup()
{
    ICodeCompletionPopup* popup = EditorServices().CCPopup;
    if (popup && popup->IsShown())
        popup->Hide();
}

TPlusColor TBrnCustomMemo::GetClearLineColor() const
{
    return CompareMode ? GotoLineColor : ClearLineColor;
}

void TBrnCustomMemo::ReApplyKeywords()
{
    if (Highlighting)
        Highlighting->ReHighlightAll();
    m_memo.StylesChanged(0, -1);
}

// ---------------------------------------------------------------------------
// Encoding and line break

void TBrnCustomMemo::SetEncoding(int kind)
{
    if (kind == EncodingKind)
        return;
    EncodingKind = kind;
    // A new kind starts without a byte-order mark, so a caller that wants one sets Utf8BOM after
    // this call. Setting the same kind again returns above and leaves the flag alone.
    Utf8BOM = false;
    // A kind outside this range keeps the former name and index, though the event is still fired.
    if (kind >= ekUTF8 && kind <= ekAnsi) {
        EncodingName = ::EncodingName(kind);
        EncodingIndex = EncodingIndexFromKind(kind);
    }
    if (MemoKind == mkAnsi) {
        const bool holdsAll = kind >= ekUTF8 && kind <= ekUTF16BE;
        m_memo.SetCodePageRestricted(!holdsAll);
        // Once true this stays true: text put in while a Unicode encoding was set may hold
        // characters the code page lacks, even after a change back to ANSI.
        m_beyondCodePage = m_beyondCodePage || holdsAll;
    }
    Fire(OnEncodingChange, "OnEncodingChange", this);
}

void TBrnCustomMemo::TextOutsideCodePage(QStringView text)
{
    const TCodePage& codePage = TCodePage::System();
    // The characters the code page lacks, a surrogate pair as one: how many,
    // and the first few of them to show.
    qsizetype count = 0;
    QStringList shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (codePage.FromUnicode(text[i].unicode()) >= 0)
            continue;
        // For a letter followed by a surrogate pair, the pair at index 1 has length 2, the index
        // moves to 2 and the loop goes on at 3, so the count rises by one. A lone surrogate counts
        // as one character.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length).toString();
        i += length - 1;
        ++count;
        // At most eight different characters are listed, while count includes every occurrence.
        if (shown.size() < 8 && !shown.contains(character))
            shown << character;
    }
    const QString pageName = QStringLiteral("ANSI (code page %1)").arg(codePage.Number());
    if (!m_codePageAsked) {
        // Set before the dialog opens, since events run while it waits and more such text could
        // otherwise ask a second time. Later texts in this editor go straight to the status
        // message below.
        m_codePageAsked = true;
        TTaskDialogRequest request;
        request.Caption = QStringLiteral("Encoding");
        request.Instruction = QStringLiteral("Switch this document to UTF-8?");
        request.Content = QStringLiteral("%1 cannot hold %2 (%3 character(s) of the text put in).\n\n"
                                         "As UTF-8 the document keeps every character. If it stays ANSI, each of "
                                         "these becomes \"?\".")
                              .arg(pageName, shown.join(u' ') + (count > shown.size() ? QStringLiteral(" ...") : QString()),
                                   QString::number(count));
        request.Buttons = {QStringLiteral("Switch to UTF-8"), QStringLiteral("Keep ANSI")};
        request.DefaultButton = 0;
        request.Icon = tiWarning;
        // The copy keeps the flag itself alive, so it can be read after the dialog even if the
        // editor was destroyed meanwhile; no member may be touched before that test.
        const std::shared_ptr<bool> alive = m_alive;
        int answer = TaskDialogDismissed;
        {
            // The editor stays while the question waits: its text is being put in.
            const TWaitScope wait(*this, false);
            answer = ShowTaskDialog(request).Result;
        }
        if (!*alive)
            return;
        // Only the first button switches. Keeping ANSI or closing the dialog falls through to the
        // message about the replaced characters.
        if (answer == 0) {
            SetEncoding(ekUTF8);
            // A new encoding is a change to save, as when it is chosen from the menu.
            MarkModified();
            Fire(OnStatusMessage, "OnStatusMessage", this, QStringLiteral("Switched to UTF-8"));
            return;
        }
    }
    Fire(OnStatusMessage, "OnStatusMessage", this,
         QStringLiteral("%1 character(s) became \"?\": not in code page %2").arg(count).arg(codePage.Number()));
}

// Both UTF-16 forms get a mark in every case. UTF-8 gets one only when the document already is
// UTF-8 with Utf8BOM set, so saving an ANSI document as UTF-8 writes none.
bool TBrnCustomMemo::SaveWithBOM(int kind) const
{
    if (kind == ekUTF16LE || kind == ekUTF16BE)
        return true;
    return kind == ekUTF8 && EncodingKind == ekUTF8 && Utf8BOM;
}

void TBrnCustomMemo::SetEncodingByIndex(int index)
{
    static constexpr std::array<int, 4> kKinds = {ekAnsi, ekUTF8, ekUTF16LE, ekUTF16BE};
    // Index 1 gives ekUTF8; an index outside the list, such as -1 for no choice, gives ekNone.
    SetEncoding(index >= 0 && index < int(kKinds.size()) ? kKinds[size_t(index)] : ekNone);
}

void TBrnCustomMemo::SetLineBreakFormat(int kind)
{
    // The position is the line break kind, and 3 is the number CodecLineBreakKind returns for LF
    // CR. A kind outside the list leaves the memo's break unchanged.
    static constexpr std::array<TPlusLineBreak, 4> kBreaks = {pbCRLF, pbCR, pbLF, pbLFCR};
    if (kind >= 0 && kind < int(kBreaks.size()))
        m_memo.SetLineBreak(kBreaks[size_t(kind)]);
}

void TBrnCustomMemo::CalculateLineBreakFormat(int kind)
{
    try {
        PrevLineBreakKind = LineBreakKind;
        // With -1 the memo is the source and the fields follow it; with any other kind the memo is
        // set from the argument. The event is fired either way.
        if (kind == -1) {
            switch (m_memo.LineBreak()) {
            case pbCR: LineBreakKind = lbMacintosh; break;
            case pbLF: LineBreakKind = lbUnix; break;
            case pbCRLF: LineBreakKind = lbWindows; break;
            case pbLFCR: break;
            }
            // LF CR has no kind or name of its own here, so both fields keep their earlier values.
            if (m_memo.LineBreak() != pbLFCR)
                LineBreakName = ::LineBreakName(LineBreakKind);
        } else {
            m_memo.BeginUpdate();
            // A kind outside this range is stored in LineBreakKind below without changing the memo
            // or the name.
            if (kind >= lbWindows && kind <= lbUnix) {
                SetLineBreakFormat(kind);
                LineBreakName = ::LineBreakName(kind);
            }
            LineBreakKind = kind;
            m_memo.EndUpdate();
        }
        Fire(OnLineBreakChange, "OnLineBreakChange", this);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("CalculateLineBreakFormat"));
    }
}

void TBrnCustomMemo::SetLineBreakByName(const QString& name)
{
    // An unknown name matches no row and changes nothing. Only the memo is set here; LineBreakKind
    // and LineBreakName follow with CalculateLineBreakFormat(-1).
    static const struct {
        const char* Name;
        TPlusLineBreak Break;
    } kNames[] = {{"Windows", pbCRLF}, {"Unix", pbLF}, {"Macintosh", pbCR}};
    for (const auto& row : kNames)
        if (name.compare(QLatin1String(row.Name), Qt::CaseInsensitive) == 0)
            m_memo.SetLineBreak(row.Break);
}

int TBrnCustomMemo::CodecLineBreakKind() const
{
    switch (m_memo.LineBreak()) {
    case pbCR: return lbMacintosh;
    case pbLF: return lbUnix;
    case pbLFCR: return 3; // written as CR LF: LF CR would read back with an empty line after every line
    case pbCRLF: break;
    }
    return lbWindows;
}

// ---------------------------------------------------------------------------
// Waits

TBrnCustomMemo::TWaitScope::TWaitScope(TBrnCustomMemo& editor, bool streaming)
    : m_editor(editor), m_alive(editor.m_alive), m_streaming(streaming),
      m_guard(streaming ? QStringLiteral("Load or save") : QStringLiteral("Editor wait"))
{
    // m_waits counts every scope, m_streamWaits only loads and saves. RefuseWhileBusy looks at the
    // second, so a wait for a question does not by itself turn a load away.
    ++m_editor.m_waits;
    if (m_streaming)
        ++m_editor.m_streamWaits;
}

TBrnCustomMemo::TWaitScope::~TWaitScope()
{
    // The editor may have been destroyed during the wait; its counters and queue are then gone and
    // must not be touched.
    if (!*m_alive)
        return;
    if (m_streaming)
        --m_editor.m_streamWaits;
    // Scopes nest, and only the outermost one releases the queue.
    if (--m_editor.m_waits > 0)
        return;
    std::vector<std::function<void()>> actions;
    // The swap empties the member before anything runs, so an action that opens a new wait queues
    // into a fresh list.
    actions.swap(m_editor.m_afterWait);
    if (m_editor.m_deleteHeld) {
        m_editor.m_deleteHeld = false;
        // Added last, so the deletion is posted after the queued actions. It captures the widget
        // and not the editor, and the widget is also the timers' context: once it is gone, actions
        // still pending are dropped.
        actions.push_back([widget = &m_editor.m_memo] { widget->deleteLater(); });
    }
    // After the operation has returned to its caller, not in the middle of it.
    for (std::function<void()>& action : actions)
        QTimer::singleShot(0, &m_editor.m_memo, std::move(action));
}

std::shared_ptr<void> TBrnCustomMemo::HoldDuringWait()
{
    // The wait lasts until the last copy of the returned pointer is released, so a holder can
    // carry it beyond its own function.
    return std::make_shared<TWaitScope>(*this, false);
}

void TBrnCustomMemo::LetEventsThroughBusy(QEventLoop::ProcessEventsFlags flags)
{
    const TLoopGuard guard(QStringLiteral("Change of the text"));
    const std::shared_ptr<bool> alive = m_alive;
    // While this is set, RefuseWhileBusy turns loads and saves away and RightPress ignores the
    // button. The earlier value is put back, not false, so a call inside a running operation
    // leaves that operation busy.
    const bool busy = std::exchange(Busy, true);
    QCoreApplication::processEvents(flags);
    if (*alive)
        Busy = busy;
}

void TBrnCustomMemo::RunWhenIdle(std::function<void()> action)
{
    // Calling an empty std::function would throw, possibly much later from the timer, so it is
    // dropped here.
    if (!action)
        return;
    // Without a wait the action runs before this call returns; during one it runs from the event
    // loop after the last scope has ended.
    if (Waiting())
        m_afterWait.push_back(std::move(action));
    else
        action();
}

// True means the caller must not delete the widget now: the last wait scope posts the deletion.
// False leaves the deletion to the caller.
bool TBrnCustomMemo::HoldBackDelete()
{
    if (!Waiting())
        return false;
    m_deleteHeld = true;
    return true;
}

// ---------------------------------------------------------------------------
// Logging

void TBrnCustomMemo::LogError(const std::exception& error, const QString& method) const
{
    const QString className = MemoKind == mkAnsi ? QStringLiteral("TBrnMemoAnsi") : QStringLiteral("TBrnMemo");
    if (BrnLogger)
        BrnLogger->LogException(error, className, method);
    else
        qWarning("%s.%s: %s", qPrintable(className), qPrintable(method), error.what());
}

void TBrnCustomMemo::LogError(const QString& message, const QString& method) const
{
    // Wrapped in an exception so that plain messages take the same way to the logger, or to
    // qWarning when there is none.
    LogError(std::runtime_error(message.toStdString()), method);
}

void TBrnCustomMemo::ReportStreamError(const std::exception& error, const QString& method)
{
    Fire(OnStreamError, "OnStreamError", this, error);
    LogError(error, method);
}

bool TBrnCustomMemo::StreamFailed(const std::exception& error, bool endFired)
{
    // The stream is closed and Busy cleared before the events, so their handlers find the file
    // released. endFired says whether the caller has already reported the end, so that listeners
    // do not hear it twice. The result is false, which the caller can hand on as its own.
    FileStream.reset();
    Busy = false;
    if (!endFired)
        Fire(OnStreamEnd, "OnStreamEnd", this);
    ReportStreamError(error, QStringLiteral("StreamThreadedFile, Error index: 0"));
    return false;
}

bool TBrnCustomMemo::RefuseWhileBusy(const char* operation, const QString& fileName)
{
    // Busy covers work in hand, and the stream count covers a load or save that is waiting while
    // events run. True tells the caller to give up; the refusal is logged with the file's name.
    if (!Busy && m_streamWaits == 0)
        return false;
    LogError(QStringLiteral("busy: a load or save of this editor runs; %1 was left alone").arg(fileName),
             QString::fromLatin1(operation));
    return true;
}

// ---------------------------------------------------------------------------
// Handlers

bool TBrnCustomMemo::RightPress()
{
    // A press during a load, a save or a busy change of the text is not noted, and false tells the
    // caller so.
    if (Busy)
        return false;
    RightButtonDown = true;
    return true;
}

void TBrnCustomMemo::Moved()
{
    HideCodeCompletion();
}

void TBrnCustomMemo::FontChanged()
{
    m_memo.viewport()->update();
}

void TBrnCustomMemo::OnMemoMouseMove(TPlusMemoCore*, TShiftState shift, int x, int y)
{
    Fire(OnEditorMouseMove, "OnEditorMouseMove", this, shift, x, y);
}

void TBrnCustomMemo::OnMemoContextPopup(TPlusMemoCore*, QPoint pos, bool&)
{
    try {
        // The caret goes where the menu opens, through the memo's own click
        // handling: no input is made up for the system. A selection, a
        // column block as much as a run of text, stays for the menu's
        // commands to work on (a click would drop it).
        if (!m_memo.HasSelection() && !m_memo.ColumnSelection())
            m_memo.ClickAt(pos);
    } catch (const std::exception& error) {
        LogError(error, QStringLiteral("richEditContextPopup"));
    }
}

void TBrnCustomMemo::OnMemoSelMove(TPlusMemoCore*)
{
    if (!m_memo.HasSelection()) {
        SetLineCounts();
        return;
    }
    // A selection (a find's hit, an undone text selected again) moves the
    // caret too, and the status bar follows it once the moves in hand are
    // over: a replace run over a long text shows where it ended, once.
    if (m_lineCountsPending)
        return;
    // Further selection moves before the timer fires return above, so a hundred moves in one run
    // cost one update.
    m_lineCountsPending = true;
    // The weak pointer does not prolong the flag's life. Both tests are needed: the flag may be
    // gone with the editor, or still held by a wait scope but already false after Destroy.
    QTimer::singleShot(0, &m_memo, [this, alive = std::weak_ptr<bool>(m_alive)] {
        const std::shared_ptr<bool> living = alive.lock();
        if (!living || !*living)
            return;
        // Cleared before the update, so a move that happens during it can post a new one.
        m_lineCountsPending = false;
        SetLineCounts();
    });
}

void TBrnCustomMemo::OnMemoStyleChange(TPlusMemoCore*)
{
    // Each flag is one bit of the style: 0x11 sets CaretBold and CaretHighlight and clears the
    // other three. Bit 0x08 is not read.
    const std::uint8_t style = m_memo.CaretStyle();
    CaretBold = style & 0x01;
    CaretItalic = style & 0x02;
    CaretUnderline = style & 0x04;
    CaretHighlight = style & 0x10;
    CaretAltFont = style & 0x20;
    Fire(OnStyleChange, "OnStyleChange", this);
}
