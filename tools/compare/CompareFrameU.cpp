#include "tools/compare/CompareFrameU.h"

#include "editor/BrnCustomMemo.h"
#include "platform/memo/ParagraphBlock.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/Colors.h"
#include "tools/compare/HashUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <system_error>
#include <thread>

namespace {

// Lines equal but for the case of ASCII letters carry no note.
bool SameIgnoringAsciiCase(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// The colour of a row of a run: the split side shows the other colour of a
// one-sided run (its added lines are the main side's deleted ones).
TColor RowColor(bool split, TColor color)
{
    if (split && (color == CompareAddColor || color == CompareDeleteColor))
        return color == CompareAddColor ? CompareDeleteColor : CompareAddColor;
    return color;
}

// Lines that differ but for the case of ASCII letters get the note
// "this side <> the other, ".
bool RowNoted(const QString& leftText, const QString& rightText)
{
    return !SameIgnoringAsciiCase(leftText, rightText);
}

// The mark of a row of a run, with its note.
void NoteRow(TLineObj& mark, bool split, const QString& leftText, const QString& rightText, TColor color)
{
    mark.MarkColor = std::uint32_t(RowColor(split, color));
    if (!RowNoted(leftText, rightText))
        return;
    if (split)
        mark.Notes.Append(rightText, leftText);
    else
        mark.Notes.Append(leftText, rightText);
    mark.KindColor = std::uint32_t(color);
}

// The overview's pixel row of a row: i times the scale, rounded half to
// even. For fewer than 2^29 rows the product is exact in a double (29 bits
// of i, 24 of the scale), which rint rounds as nearbyint does, at a small
// part of the cost of the long double one a million rows would take.
int OverviewY(int i, float scale)
{
    if (i < (1 << 29))
        return int(std::rint(double(i) * double(scale)));
    return int(std::nearbyint(static_cast<long double>(i) * scale));
}

// What the threads that write the rows read: the lines and the runs of a
// search. The one that waits for them holds it, not the frame, which may go
// while the events run.
struct TCompareRowSource
{
    QStringList Left;
    QStringList Right;
    std::vector<TDiffChange> Changes;
    // Rows a thread writes between two looks at Stop.
    qsizetype PartRows = 1;
    // Read now and then by each thread: the rows are not wanted any more.
    std::atomic<bool> Stop{false};
};

// Thrown by a thread that writes rows once they are not wanted any more.
struct TCompareRowsStopped
{
};

// The text colour of each row colour the frame writes; none for a row
// that is the same on both sides.
std::optional<TColor> RowTextColor(TColor rowColor)
{
    switch (rowColor) {
    case CompareAddColor:
    case CompareDeleteColor:
        return CompareOverviewBlue;
    case CompareModifyColor:
        return CompareOverviewRed;
    default:
        return std::nullopt;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// TMemoCompareEditor

TMemoCompareEditor::TMemoCompareEditor(TBrnCustomMemo& editor) : m_editor(editor) {}

TMemoCompareEditor::~TMemoCompareEditor() = default;

int TMemoCompareEditor::Kind() const
{
    return m_editor.MemoKind;
}

bool TMemoCompareEditor::IsSplit() const
{
    return m_editor.SplitMemo;
}

int TMemoCompareEditor::LineCount() const
{
    if (m_building)
        return int(m_rowCount);
    return int(m_editor.Memo().Lines().Count());
}

void TMemoCompareEditor::StoreBackup()
{
    // Entering compare mode has kept the text already; this is the text it
    // shows, so the copy is only made for an editor outside compare mode.
    if (!m_editor.CompareMode || m_editor.CompareBackup.isEmpty())
        m_editor.CompareBackup = m_editor.Memo().Lines().ToStringList();
}

void TMemoCompareEditor::StartRows()
{
    // Blocks as the document writes them; the rows are about as long as the
    // text shown, and a long text goes into large pages as a loaded one does.
    const TPlusDocument& document = m_editor.Memo().Document();
    m_limits = document.Buffer().Limits();
    m_rows = std::make_unique<TBlockWriter>(m_limits.TargetUnits, m_limits.TargetPars);
    // Regions prepared for the rows are taken for a smaller text as well:
    // it fills most of them.
    if (m_room || document.Buffer().TextLength(1) >= TTextArena::kLargeTextUnits)
        m_rows->UseArena(std::move(m_room));
    m_text.reset();
    m_rowCount = 0;
    m_ansi = m_editor.MemoKind == mkAnsi;
}

void TMemoCompareEditor::BeginUpdate()
{
    m_editor.Memo().BeginUpdate();
    if (!m_prepared)
        StartRows();
    m_building = true;
}

void TMemoCompareEditor::LinesDone()
{
    if (!m_rows)
        return;
    m_text = std::make_unique<TParagraphBuffer>(m_rows->Finish(), m_limits);
    m_rows.reset();
}

void TMemoCompareEditor::EndUpdate()
{
    // The rows written so far become the text, even after a failure, and
    // the lock goes in any case.
    try {
        if (m_building) {
            m_building = false;
            LinesDone();
            m_editor.ParseItems = std::move(m_marks);
            m_marks.clear();
            const std::unique_ptr<TParagraphBuffer> text = std::move(m_text);
            m_editor.Memo().Document().SetText(std::move(*text), true);
        }
    } catch (...) {
        m_rows.reset();
        m_text.reset();
        m_editor.Memo().EndUpdate();
        throw;
    }
    m_editor.Memo().EndUpdate();
}

void TMemoCompareEditor::ClearLines()
{
    if (m_building)
        StartRows();
    m_prepared = false;
    m_marks.clear();
    m_editor.ParseItems.clear();
}

void TMemoCompareEditor::AppendLine(const QString& text, TLineObj mark)
{
    AppendText(text, TColor(mark.MarkColor), !mark.Notes.isEmpty());
    AppendMark(std::move(mark));
}

void TMemoCompareEditor::AppendText(const QString& text, TColor markColor, bool noted)
{
    m_rows->Append(text);
    TParSlots paragraph;
    if (const std::optional<TColor> textColor = RowTextColor(markColor)) {
        paragraph.Attributes.Background = TPlusColor(markColor);
        if (!m_ansi || noted)
            paragraph.Attributes.Foreground = TPlusColor(*textColor);
    }
    m_rows->EndParagraph(paragraph);
    ++m_rowCount;
}

void TMemoCompareEditor::AppendMark(TLineObj mark)
{
    m_marks.push_back(std::move(mark));
}

std::vector<TLineObj>& TMemoCompareEditor::LineMarks()
{
    return m_building ? m_marks : m_editor.ParseItems;
}

void TMemoCompareEditor::TakeRoom(TRowRoom&& room)
{
    if (room.Marks.capacity() > m_marks.capacity())
        m_marks = std::move(room.Marks);
    if (room.Text && m_building && m_rowCount == 0) {
        m_room = std::move(room.Text);
        StartRows();
    }
}

void TMemoCompareEditor::ReserveLines(qsizetype lines)
{
    m_marks.reserve(std::size_t(lines));
}

void TMemoCompareEditor::PrepareRows(TRowRoom&& room, qsizetype rows)
{
    // As BeginUpdate, ClearLines, TakeRoom and ReserveLines leave them,
    // without the editor's lock: its text stays as it is until EndUpdate.
    m_room = std::move(room.Text);
    StartRows();
    m_marks.clear();
    if (room.Marks.capacity() > m_marks.capacity())
        m_marks = std::move(room.Marks);
    m_marks.reserve(std::size_t(rows));
    m_building = true;
    m_prepared = true;
}

// ---------------------------------------------------------------------------
// TRowRooms

TRowRooms::~TRowRooms()
{
    Drop();
}

void TRowRooms::Start(const QStringList& left, const QStringList& right, qsizetype fromLines)
{
    Drop();
    m_stop = false;
    const qsizetype most = left.size() + right.size();
    const qsizetype least = std::max(left.size(), right.size());
    if (least < fromLines)
        return;
    const auto start = [this](std::size_t thread, auto&& work) {
        m_over.at(thread) = false;
        try {
            m_threads.at(thread) = std::thread([this, thread, work = std::forward<decltype(work)>(work)]() mutable {
                work();
                m_over[thread] = true;
            });
        } catch (const std::system_error&) {
            // Written without it: the rows take their room as they go.
            m_over[thread] = true;
        }
    };
    // Each side's marks and text on threads of their own: the kernel hands
    // out pages to a few threads at once faster than to one.
    for (std::size_t side = 0; side < m_rooms.size(); ++side) {
        TRowRoom& room = m_rooms[side];
        start(2 * side, [this, &room, most, least] {
            try {
                room.Marks.reserve(std::size_t(most));
                // Constructed marks are the pages touched; the rows are
                // written over them once the marks are cleared.
                while (qsizetype(room.Marks.size()) < least && !m_stop.load(std::memory_order_relaxed))
                    room.Marks.resize(std::size_t(std::min(least, qsizetype(room.Marks.size()) + kStep)));
            } catch (...) {
                room.Marks = {}; // the rows take their room as they go
            }
        });
        start(2 * side + 1, [this, &room, lines = side == 0 ? left : right] {
            try {
                // The side's text with its line breaks, and a little for the
                // room blocks leave at their ends. A text of two regions or
                // more fills most of them.
                qsizetype units = lines.size();
                for (const QString& line : lines)
                    units += line.size();
                if (units >= 2 * TTextArena::kRegionUnits && !m_stop.load(std::memory_order_relaxed)) {
                    auto text = std::make_unique<TTextArena>();
                    text->Prepare(units + units / 32, m_stop);
                    room.Text = std::move(text);
                }
            } catch (...) {
                room.Text.reset(); // the rows take their room as they go
            }
        });
    }
}

bool TRowRooms::Ready(int side) const
{
    return m_over.at(2 * std::size_t(side)) && m_over.at(2 * std::size_t(side) + 1);
}

TRowRoom TRowRooms::Take(int side)
{
    for (std::size_t thread = 2 * std::size_t(side); thread < 2 * std::size_t(side) + 2; ++thread)
        if (m_threads.at(thread).joinable())
            m_threads[thread].join();
    TRowRoom room = std::move(m_rooms[std::size_t(side)]);
    m_rooms[std::size_t(side)] = {};
    room.Marks.clear();
    return room;
}

void TRowRooms::Drop()
{
    m_stop = true;
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    for (TRowRoom& room : m_rooms)
        room = {};
}

// ---------------------------------------------------------------------------
// TCompareFrame

TCompareFrame::TCompareFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CompareFrame_"));
    resize(763, 58);
    setMinimumHeight(58);
    setMaximumHeight(58);
    cxGroupBox1 = new QWidget(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setGeometry(0, 0, 763, 58);
    LeftPaintBox = new TComparePaintBox(*this, true, cxGroupBox1);
    LeftPaintBox->setObjectName(QStringLiteral("LeftPaintBox"));
    LeftPaintBox->setGeometry(6, 8, 724, 21);
    RightPaintBox = new TComparePaintBox(*this, false, cxGroupBox1);
    RightPaintBox->setObjectName(QStringLiteral("RightPaintBox"));
    RightPaintBox->setGeometry(6, 33, 724, 21);
    FEdit = new QLineEdit(cxGroupBox1);
    FEdit->setObjectName(QStringLiteral("FEdit"));
    FEdit->setGeometry(3, 16, 121, 21);
    FEdit->hide();
    FEdit->installEventFilter(this);
    CloseBarBtn = new QToolButton(cxGroupBox1);
    CloseBarBtn->setObjectName(QStringLiteral("CloseCompareBarBtn"));
    CloseBarBtn->setAutoRaise(true);
    CloseBarBtn->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    CloseBarBtn->setToolTip(QStringLiteral("Close the compare bar"));
    CloseBarBtn->setGeometry(763 - 25, 8, 20, 20);
    connect(CloseBarBtn, &QToolButton::clicked, this, [this] {
        HideBar();
        if (OnBarClosed)
            OnBarClosed();
    });
    Pump = [this] { DefaultPump(); };
}

TCompareFrame::~TCompareFrame()
{
    // A run still under way (the window closes from inside its pump) stops
    // at its next step; the search object must outlive it, so it is let go.
    if (m_diff && m_diff->Running()) {
        m_diff->CancelRun();
        m_diff->Pump = nullptr;
        m_diff->OnDiffProgress = nullptr;
        (void)m_diff.release();
    }
}

void TCompareFrame::DefaultPump()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    if (now - m_lastPump < 30 && m_lastPump != 0)
        return;
    m_lastPump = now;
    QCoreApplication::processEvents();
}

void TCompareFrame::InitCompare()
{
    if (m_diff)
        return;
    m_diff = std::make_unique<TDiff>();
    m_diff->OnDiffProgress = [this](TDiff* sender, int percent) { DiffProgress(sender, percent); };
    m_diff->Pump = [this] { Step(); };
    m_leftLines.clear();
    m_rightLines.clear();
    // The strips have nowhere to show yet: they stay hidden.
    if (QWidget* host = parentWidget()) {
        m_strip3 = new QWidget(host);
        m_strip3->setObjectName(QStringLiteral("CompareStrip3"));
        m_strip3->setFixedWidth(3);
        m_strip3->hide();
        m_strip7 = new QWidget(host);
        m_strip7->setObjectName(QStringLiteral("CompareStrip7"));
        m_strip7->setFixedWidth(7);
        m_strip7->hide();
    }
    m_overview = QImage();
}

void TCompareFrame::DiffProgress(TDiff*, int) {}

// ---------------------------------------------------------------------------
// A run of the frame's own work: while it is on the stack the frame is
// comparing, CancelCompare and DoneCompare stop it, and textsUnchanged is
// asked at every turn. A frame that went inside the pump is not touched.

class TCompareFrame::TRun
{
public:
    TRun(TCompareFrame& frame, std::function<bool()> textsUnchanged) : m_frame(&frame)
    {
        frame.m_running = true;
        frame.m_stopped = false;
        frame.m_phase = rpIdle;
        frame.m_textsUnchanged = std::move(textsUnchanged);
        frame.m_lastPump = 0;
    }
    ~TRun()
    {
        if (!m_frame)
            return;
        m_frame->m_running = false;
        m_frame->m_phase = rpIdle;
        m_frame->m_textsUnchanged = nullptr;
        if (m_frame->m_doneAfterRun)
            m_frame->FreeCompareObjects();
    }
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

private:
    QPointer<TCompareFrame> m_frame;
};

bool TCompareFrame::Step()
{
    const QPointer<TCompareFrame> alive(this);
    if (Pump)
        Pump();
    if (!alive)
        return false;
    if (!m_stopped && m_textsUnchanged && !m_textsUnchanged())
        CancelCompare();
    return !m_stopped;
}

bool TCompareFrame::WaitWithTurns(const std::function<bool()>& done)
{
    while (!done()) {
        if (!Step())
            return false;
        // The threads end on their own; a look every few milliseconds
        // costs them nothing.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool TCompareFrame::CompareLists(const QStringList& left, const QStringList& right,
                                 std::function<bool()> textsUnchanged)
{
    InitCompare();
    if (Comparing())
        return false;
    m_diff->ClearChanges();
    m_leftLines = left;
    m_rightLines = right;
    const TRun run(*this, std::move(textsUnchanged));
    return Search();
}

bool TCompareFrame::CompareTexts(TParagraphBuffer left, TParagraphBuffer right, std::function<bool()> textsUnchanged)
{
    InitCompare();
    if (Comparing())
        return false;
    m_diff->ClearChanges();
    m_leftLines.clear();
    m_rightLines.clear();
    const TRun run(*this, std::move(textsUnchanged));
    // Taken into lists of their own first: a frame that goes inside the
    // pump leaves them to this call.
    QStringList leftLines;
    QStringList rightLines;
    m_phase = rpTakingLines;
    if (!TakeLines(left, leftLines) || !TakeLines(right, rightLines))
        return false;
    m_leftLines = std::move(leftLines);
    m_rightLines = std::move(rightLines);
    return Search();
}

bool TCompareFrame::TakeLines(const TParagraphBuffer& text, QStringList& lines)
{
    const qsizetype count = text.ParagraphCount();
    const qsizetype part = std::max<qsizetype>(PartLines, 1);
    const qsizetype partUnits = part * kComparePartUnitsALine;
    lines.reserve(count);
    while (lines.size() < count) {
        const qsizetype to = std::min(count, lines.size() + part);
        qsizetype units = 0;
        text.VisitForward(lines.size(), [&](qsizetype par, QStringView paragraph) {
            lines.append(paragraph.toString());
            units += paragraph.size();
            return par + 1 < to && units < partUnits;
        });
        if (!Step())
            return false;
    }
    return true;
}

bool TCompareFrame::Search()
{
    if (m_leftLines.isEmpty() || m_rightLines.isEmpty())
        return false;
    m_rooms.Start(m_leftLines, m_rightLines, RoomFromLines);
    // A frame deleted from inside the pump has let the search go on its own
    // (see the destructor): then nothing of it is touched afterwards.
    const QPointer<TCompareFrame> alive(this);
    // The search compares numbers that stand for the lines' texts: two
    // different lines never count as the same because their hashes agree.
    m_phase = rpNumbering;
    const TNumberedLines numbered =
        NumberLines(m_leftLines, m_rightLines, false, false, {}, [this] { return Step(); }, PartLines);
    if (!alive)
        return false;
    bool result = false;
    if (!numbered.Stopped) {
        m_diff->PartLines = std::int32_t(std::clamp<qsizetype>(PartLines, 1, INT32_MAX));
        m_phase = rpSearching;
        try {
            result = m_diff->FindChanges(std::span(numbered.Left), std::span(numbered.Right));
        } catch (...) {
            if (alive)
                m_rooms.Drop();
            throw;
        }
        if (!alive)
            return false;
    }
    if (!result || m_doneAfterRun) {
        m_rooms.Drop();
        return false;
    }
    return true;
}

qsizetype TCompareFrame::RowCount() const
{
    // As many rows as the left lines and the lines added to them.
    qsizetype rows = m_leftLines.size();
    for (const TDiffChange& change : m_diff->Changes())
        if (change.Kind == dkAdd)
            rows += change.Count;
    return rows;
}

bool TCompareFrame::PrepareRows(ICompareEditor& e1, ICompareEditor& e2, std::function<bool()> textsUnchanged)
{
    const int kind = e1.Kind();
    if ((kind != 1 && kind != 2) || e2.Kind() != kind || !m_diff || !e1.PreparesRows() || !e2.PreparesRows())
        return true;
    if (Comparing())
        return false;
    const TRun run(*this, std::move(textsUnchanged));
    m_phase = rpWritingRows;
    // The room made ready for the rows: its threads may be at work still.
    if (!WaitWithTurns([this] { return m_rooms.Ready(0) && m_rooms.Ready(1); }))
        return false;
    const qsizetype rows = RowCount();
    e1.PrepareRows(m_rooms.Take(0), rows);
    e2.PrepareRows(m_rooms.Take(1), rows);
    return WriteParts(e1, e2, true) && !m_doneAfterRun;
}

void TCompareFrame::ShowDifferences(ICompareEditor& e1, ICompareEditor& e2)
{
    const int kind = e1.Kind();
    if ((kind != 1 && kind != 2) || e2.Kind() != kind || !m_diff)
        return;
    m_lastLeft = &e1;

    // Whatever happens from here on: the overview is drawn, the locks that
    // were taken are released and the strip repainted.
    struct TRelease
    {
        TCompareFrame& Frame;
        ICompareEditor& Left;
        ICompareEditor& Right;
        int Locked = 0;
        ~TRelease()
        {
            try {
                Frame.DrawOverview(Left, Right);
            } catch (...) {
            }
            if (Locked >= 1)
                try {
                    Left.EndUpdate();
                } catch (...) {
                }
            if (Locked >= 2)
                try {
                    Right.EndUpdate();
                } catch (...) {
                }
            if (Frame.m_strip3)
                Frame.m_strip3->update();
        }
    } release{*this, e1, e2};

    // Rows written before the locks become the texts as the locks go.
    const bool prepared = e1.RowsPrepared() && e2.RowsPrepared();
    e1.StoreBackup();
    e1.BeginUpdate();
    release.Locked = 1;
    if (!prepared)
        e1.ClearLines();
    e2.StoreBackup();
    e2.BeginUpdate();
    release.Locked = 2;
    if (!prepared)
        e2.ClearLines();
    if (prepared)
        return;

    const qsizetype rows = RowCount();
    e1.TakeRoom(m_rooms.Take(0));
    e2.TakeRoom(m_rooms.Take(1));
    e1.ReserveLines(rows);
    e2.ReserveLines(rows);
    WriteParts(e1, e2, false);
}

namespace {

// Which of a row a thread writes: the whole row, or its text or its mark
// only.
enum class TCompareRowPart
{
    Whole,
    Text,
    Marks,
};

// Appends rows from the runs to the sides given (the other is null).
void WriteCompareRows(const TCompareRowSource& source, ICompareEditor* left, ICompareEditor* right,
                      TCompareRowPart part)
{
    // The lines are read in place, not copied: the other threads read them
    // as well, and a copy would write to the line.
    const QStringList& leftLines = source.Left;
    const QStringList& rightLines = source.Right;
    const QString none;
    const auto leftAt = [&](qsizetype i) -> const QString& {
        return i >= 0 && i < leftLines.size() ? leftLines[i] : none;
    };
    const auto rightAt = [&](qsizetype i) -> const QString& {
        return i >= 0 && i < rightLines.size() ? rightLines[i] : none;
    };
    struct TSide
    {
        ICompareEditor* Editor;
        bool Left;
        bool Split;
    };
    std::vector<TSide> sides;
    for (const auto& [editor, leftSide] : {std::pair{left, true}, std::pair{right, false}})
        if (editor)
            sides.push_back({editor, leftSide, editor->IsSplit()});

    // Now and then a look whether the rows are still wanted.
    qsizetype beforeLook = source.PartRows;
    const auto look = [&] {
        if (--beforeLook > 0)
            return;
        beforeLook = source.PartRows;
        if (source.Stop.load(std::memory_order_relaxed))
            throw TCompareRowsStopped{};
    };
    // A row with its mark, whole or the mark alone.
    const auto put = [part](const TSide& side, const QString& text, TLineObj&& mark) {
        if (part == TCompareRowPart::Whole)
            side.Editor->AppendLine(text, std::move(mark));
        else
            side.Editor->AppendMark(std::move(mark));
    };
    // A row the two sides share.
    const auto same = [&](int l, int r) {
        look();
        for (const TSide& side : sides) {
            const QString& text = side.Left ? leftAt(l) : rightAt(r);
            if (part == TCompareRowPart::Text)
                side.Editor->AppendText(text, clWindow, false);
            else
                put(side, text, TLineObj{.MarkColor = std::uint32_t(clWindow), .LineNumber = (side.Left ? l : r) + 1});
        }
    };
    // A row of a run, its mark with its note: the left text or the right
    // one (either may be a filler's nothing) and the side's line number.
    // The text alone needs no note, only whether there is one: a note
    // holds on to both lines, which every thread would then count at once.
    const auto noted = [&](const QString& leftText, const QString& rightText, TColor color, int leftNumber,
                           int rightNumber) {
        look();
        for (const TSide& side : sides) {
            const QString& text = side.Left ? leftText : rightText;
            if (part == TCompareRowPart::Text) {
                side.Editor->AppendText(text, RowColor(side.Split, color), RowNoted(leftText, rightText));
                continue;
            }
            TLineObj mark{.MarkColor = std::uint32_t(color), .LineNumber = side.Left ? leftNumber : rightNumber};
            NoteRow(mark, side.Split, leftText, rightText, color);
            put(side, text, std::move(mark));
        }
    };

    int l = 0;
    int r = 0;
    for (const TDiffChange& change : source.Changes) {
        while (l < change.LeftIndex)
            same(l++, r++);
        switch (change.Kind) {
        case dkAdd:
            for (int i = 0; i < change.Count; ++i, ++r)
                noted(none, rightAt(r), CompareAddColor, 0, r + 1);
            l = change.LeftIndex;
            r = change.RightIndex + change.Count;
            break;
        case dkModify:
            for (int i = 0; i < change.Count; ++i)
                noted(leftAt(change.LeftIndex + i), rightAt(r + i), CompareModifyColor, change.LeftIndex + i + 1,
                      r + i + 1);
            l = change.LeftIndex + change.Count;
            r = change.RightIndex + change.Count;
            break;
        case dkDelete:
            for (int x = change.LeftIndex; x < change.LeftIndex + change.Count; ++x)
                noted(leftAt(x), none, CompareDeleteColor, x + 1, 0);
            l = change.LeftIndex + change.Count;
            break;
        }
    }
    while (l < leftLines.size())
        same(l++, r++);
    if (part != TCompareRowPart::Marks)
        for (const TSide& side : sides)
            side.Editor->LinesDone();
}

} // namespace

bool TCompareFrame::WriteParts(ICompareEditor& e1, ICompareEditor& e2, bool withTurns)
{
    // The rows are written on several threads at once: for each side its
    // texts (or its whole rows, for an editor that does not take them
    // apart), and the marks of both sides on one more. Most of what a
    // million rows cost is memory the kernel hands out page by page, which
    // several threads get about as many times as fast. The marks of both
    // sides are written together because each side's notes hold on to the
    // lines of both: counted by one thread, a line's count is not fought
    // over. Each thread touches its own editors' rows (or parts of them)
    // only; all have ended before this returns.
    auto source = std::make_shared<TCompareRowSource>();
    source->Left = m_leftLines;
    source->Right = m_rightLines;
    source->Changes = m_diff->Changes();
    source->PartRows = std::max<qsizetype>(PartLines, 1);
    std::vector<std::function<void()>> parts;
    ICompareEditor* marksOf[2] = {nullptr, nullptr};
    for (const auto& [editor, leftSide] : {std::pair{&e1, true}, std::pair{&e2, false}}) {
        ICompareEditor* const target = editor;
        ICompareEditor* const left = leftSide ? target : nullptr;
        ICompareEditor* const right = leftSide ? nullptr : target;
        if (target->TakesRowsApart()) {
            parts.push_back([source, left, right] { WriteCompareRows(*source, left, right, TCompareRowPart::Text); });
            marksOf[leftSide ? 0 : 1] = target;
        } else {
            parts.push_back([source, left, right] { WriteCompareRows(*source, left, right, TCompareRowPart::Whole); });
        }
    }
    if (marksOf[0] || marksOf[1])
        parts.push_back(
            [source, marksOf] { WriteCompareRows(*source, marksOf[0], marksOf[1], TCompareRowPart::Marks); });
    std::vector<std::exception_ptr> failures(parts.size());
    std::atomic<std::size_t> over{0};
    std::vector<std::thread> threads;
    struct TJoin
    {
        std::vector<std::thread>& Threads;
        std::atomic<bool>& Stop;
        ~TJoin()
        {
            // Whatever way this ends, no thread is left writing.
            if (std::uncaught_exceptions() > 0)
                Stop = true;
            for (std::thread& thread : Threads)
                thread.join();
        }
    };
    bool stopped = false;
    {
        const TJoin join{threads, source->Stop};
        const auto run = [&parts, &failures, &over](std::size_t i) {
            try {
                parts[i]();
            } catch (const TCompareRowsStopped&) {
            } catch (...) {
                failures[i] = std::current_exception();
            }
            ++over;
        };
        // Without turns, the first part is written here; a part whose
        // thread cannot start is written here too.
        std::vector<std::size_t> here;
        if (!withTurns)
            here.push_back(0);
        for (std::size_t i = withTurns ? 0 : 1; i < parts.size(); ++i) {
            try {
                threads.emplace_back(run, i);
            } catch (const std::system_error&) {
                here.push_back(i);
            }
        }
        for (const std::size_t i : here)
            run(i);
        if (withTurns && !WaitWithTurns([&over, &parts] { return over == parts.size(); })) {
            stopped = true;
            source->Stop = true;
        }
    }
    if (stopped)
        return false;
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    // A last look at a cancel that came as the rows were done.
    return !withTurns || Step();
}

void TCompareFrame::AddLineNote(ICompareEditor& editor, const QString& leftText, const QString& rightText, TColor color)
{
    std::vector<TLineObj>& marks = editor.LineMarks();
    if (!marks.empty())
        NoteRow(marks.back(), editor.IsSplit(), leftText, rightText, color);
}

void TCompareFrame::DrawOverview(ICompareEditor& e1, ICompareEditor& e2)
{
    const int lines = e1.LineCount();
    if (lines <= 0 || e2.LineCount() <= 0)
        return;
    int height = OverviewHeight;
    if (height <= 0) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        height = screen ? screen->geometry().height() : 768;
    }
    const float scale = float(height) / float(lines);
    const int width = m_strip7 ? std::max(m_strip7->contentsRect().width(), 1) : 7;
    m_overview = QImage(width, height, QImage::Format_RGB32);
    m_overview.fill(ColorToQColor(clWindow, palette()));
    m_marks.clear();
    m_marks.reserve(std::size_t(lines));
    QPainter painter(&m_overview);
    const std::vector<TLineObj>& marks = e1.LineMarks();
    // A million rows fall on a thousand pixels: a mark the one before has
    // drawn already is not drawn again.
    int drawnY = -1;
    TColor drawnColor = clWindow;
    TColor penColor = clWindow;
    for (int i = 0; i < lines; ++i) {
        TColor color = CompareOverviewBlue;
        if (std::size_t(i) < marks.size()) {
            const TColor mark = TColor(marks[std::size_t(i)].MarkColor);
            if (mark == CompareAddColor || mark == CompareDeleteColor)
                color = CompareOverviewBlue;
            else if (mark == CompareModifyColor)
                color = CompareOverviewRed;
            else
                color = mark;
        }
        if (color == clWindow)
            continue;
        const int y = OverviewY(i, scale);
        m_marks.push_back({y, color});
        if (y == drawnY && color == drawnColor)
            continue;
        if (color != penColor) {
            painter.setPen(QPen(ColorToQColor(color, palette()), 2));
            penColor = color;
        }
        painter.drawLine(0, y, width, y);
        drawnY = y;
        drawnColor = color;
    }
    painter.end();
    if (m_strip7)
        m_strip7->update();
}

void TCompareFrame::CancelCompare()
{
    if (!m_diff)
        return;
    m_stopped = true;
    m_diff->CancelRun();
    m_rooms.Drop();
    if (OnCancelled)
        OnCancelled();
}

void TCompareFrame::SetCompareBarVisible(bool visible)
{
    SetLeftLine(QString(), 0);
    SetRightLine(QString(), 0);
    setVisible(visible);
}

void TCompareFrame::ShowBarFor(QObject* owner)
{
    m_barOwner = owner;
    m_awayFromOwner = false;
    SetCompareBarVisible(true);
}

void TCompareFrame::HideBar()
{
    m_barOwner = nullptr;
    m_awayFromOwner = false;
    SetCompareBarVisible(false);
}

void TCompareFrame::FollowPage(QObject* current)
{
    if (!m_barOwner) {
        // Its page went: the bar has nothing left to show.
        if (m_awayFromOwner || !isHidden())
            HideBar();
        return;
    }
    if (current != m_barOwner) {
        if (!isHidden()) {
            SetCompareBarVisible(false);
            m_awayFromOwner = true;
        }
    } else if (m_awayFromOwner) {
        m_awayFromOwner = false;
        SetCompareBarVisible(true);
    }
}

void TCompareFrame::SetLeftLine(const QString& text, int lineNumber)
{
    m_leftText = text;
    m_leftNumber = lineNumber;
    LeftPaintBox->update();
}

void TCompareFrame::SetRightLine(const QString& text, int lineNumber)
{
    m_rightText = text;
    m_rightNumber = lineNumber;
    RightPaintBox->update();
}

void TCompareFrame::DoneCompare()
{
    if (!m_diff)
        return;
    if (Comparing()) {
        // Freed once the run has stopped, by the compare that runs it.
        m_doneAfterRun = true;
        m_stopped = true;
        m_diff->CancelRun();
        return;
    }
    FreeCompareObjects();
}

void TCompareFrame::FreeCompareObjects()
{
    m_doneAfterRun = false;
    m_rooms.Drop();
    m_diff.reset();
    m_leftLines.clear();
    m_rightLines.clear();
    delete m_strip3.data();
    delete m_strip7.data();
    m_overview = QImage();
    m_marks.clear();
    m_lastLeft = nullptr;
}

void TCompareFrame::PaintBoxDblClick(TComparePaintBox* box)
{
    if (!box)
        return;
    m_editingLeft = box->IsLeft();
    FEdit->setGeometry(box->geometry());
    FEdit->setText(m_editingLeft ? m_leftText : m_rightText);
    FEdit->show();
    FEdit->raise();
    FEdit->setFocus();
}

void TCompareFrame::FEditExit()
{
    if (m_editingLeft) {
        m_leftText = FEdit->text();
        LeftPaintBox->update();
    } else {
        m_rightText = FEdit->text();
        RightPaintBox->update();
    }
    FEdit->hide();
}

void TCompareFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The two lines follow the frame's width.
    cxGroupBox1->setGeometry(rect());
    const int boxWidth = std::max(width() - 13 - 26, 10);
    LeftPaintBox->setGeometry(6, 8, boxWidth, 21);
    RightPaintBox->setGeometry(6, 33, boxWidth, 21);
    CloseBarBtn->setGeometry(width() - 27, 8, 20, 20);
}

bool TCompareFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FEdit && event->type() == QEvent::FocusOut && FEdit->isVisible())
        FEditExit();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// TComparePaintBox

TComparePaintBox::TComparePaintBox(TCompareFrame& frame, bool left, QWidget* parent)
    : QWidget(parent), m_frame(frame), m_left(left)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TComparePaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ColorToQColor(clWindow, palette()));
    painter.setPen(ColorToQColor(CompareBarFrameColor));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(ColorToQColor(clWindowText, palette()));
    const QString text = m_left ? m_frame.m_leftText : m_frame.m_rightText;
    painter.drawText(rect().adjusted(4, 4, -4, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

void TComparePaintBox::mouseDoubleClickEvent(QMouseEvent*)
{
    m_frame.PaintBoxDblClick(this);
}
