#pragma once
// The compare frame: the main window's small two-line bar that shows the
// current line of each side of a compared page, and the owner of the
// difference search. It turns the search's runs into two rewritten editors
// whose rows are aligned one for one, each row with a line mark (colour,
// number in its document, notes), and draws an overview picture with one
// mark per marked row.
//
// It runs on the user-interface thread, and lets the events run all along:
// the lines are read, hashed, numbered and searched a part at a time, with a
// turn of the event loop (Pump) between the parts, and the rows are written
// on threads of their own while the pump turns. CancelCompare arrives
// through the pump and stops the work at the next part.

#include "core/constants/BrnConstU.h"
#include "platform/memo/BlockText.h"
#include "platform/memo/ParagraphBuffer.h"
#include "platform/ui/ColorValues.h"
#include "tools/compare/DiffUnit.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QLineEdit;
class QToolButton;
class TBrnCustomMemo;
class TBlockWriter;
class TParagraphBuffer;

// The row colours ($BBGGRR) of a compared page.
inline constexpr TColor CompareAddColor = 0xE0E0E0; // filler, or a line of an added run
inline constexpr TColor CompareModifyColor = 0xF7F3FF;
inline constexpr TColor CompareDeleteColor = 0xFFF3ED; // a line or filler of a deleted run
inline constexpr TColor CompareOverviewBlue = 0xFF0000;
inline constexpr TColor CompareOverviewRed = 0x0000FF;
inline constexpr TColor CompareBarFrameColor = 0xC0C0C0;

// Room for one side's rows, taken from the system while the search ran:
// empty marks with their capacity, and an arena with regions for the text.
struct TRowRoom
{
    std::vector<TLineObj> Marks;
    std::unique_ptr<TTextArena> Text;
};

// What the frame needs of an editor it rewrites.
class ICompareEditor
{
public:
    virtual ~ICompareEditor() = default;
    // 1 the Unicode editor, 2 the ANSI editor; anything else is not rewritten.
    virtual int Kind() const = 0;
    virtual bool IsSplit() const = 0;
    virtual int LineCount() const = 0;
    // The text now shown becomes the one leaving compare mode restores.
    virtual void StoreBackup() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // No lines and no line marks.
    virtual void ClearLines() = 0;
    // One more line, with its mark.
    virtual void AppendLine(const QString& text, TLineObj mark) = 0;
    virtual std::vector<TLineObj>& LineMarks() = 0;
    // Given after ClearLines, before the first line: room the editor may
    // keep its rows in.
    virtual void TakeRoom(TRowRoom&&) {}
    // Told before the first line how many will come.
    virtual void ReserveLines(qsizetype) {}
    // Told after the last line, on the thread that appended the lines.
    virtual void LinesDone() {}
    // An editor that keeps its rows aside until EndUpdate may be given them
    // before anything else of the compare happens to it (TCompareFrame::
    // PrepareRows): PrepareRows hands it the room and the count of rows
    // (in place of TakeRoom and ReserveLines), the rows follow, and
    // ShowDifferences then takes its lock and hands them over. Dropped
    // unshown, they change nothing of the editor.
    virtual bool PreparesRows() const { return false; }
    virtual void PrepareRows(TRowRoom&&, qsizetype /*rows*/) {}
    virtual bool RowsPrepared() const { return false; }
    // An editor that takes a line's text and its mark apart is given them
    // on two threads at once: AppendText (and then LinesDone) on one,
    // AppendMark on the other, each for every line in order, in place of
    // AppendLine. AppendText is given the colour the mark will have, and
    // whether it will carry notes.
    virtual bool TakesRowsApart() const { return false; }
    virtual void AppendText(const QString&, TColor /*markColor*/, bool /*noted*/) {}
    virtual void AppendMark(TLineObj) {}
};

// An editor of the program as the frame rewrites it. The rows are written
// into paragraph blocks while the update lock is held, coloured by their
// marks (the background, and the text of a changed row; in the ANSI editor
// only the text of one with notes), and become the editor's text and line
// marks in one step when it is released: the editor is not changed line by
// line, and not while its rows are written. The rows are lines of the
// editors' own texts, which meet the document's rules already (its code
// page, no NUL where one ends the text).
class TMemoCompareEditor : public ICompareEditor
{
public:
    explicit TMemoCompareEditor(TBrnCustomMemo& editor);
    ~TMemoCompareEditor() override;
    int Kind() const override;
    bool IsSplit() const override;
    int LineCount() const override;
    void StoreBackup() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void ClearLines() override;
    void AppendLine(const QString& text, TLineObj mark) override;
    std::vector<TLineObj>& LineMarks() override;
    void TakeRoom(TRowRoom&& room) override;
    void ReserveLines(qsizetype lines) override;
    void LinesDone() override;
    bool TakesRowsApart() const override { return true; }
    void AppendText(const QString& text, TColor markColor, bool noted) override;
    void AppendMark(TLineObj mark) override;
    bool PreparesRows() const override { return true; }
    void PrepareRows(TRowRoom&& room, qsizetype rows) override;
    bool RowsPrepared() const override { return m_prepared; }

private:
    void StartRows();

    TBrnCustomMemo& m_editor;
    // While the lock is held: the rows, coloured, then the text they make,
    // and their marks; the editor's once it is released (they are written
    // away from the editor, and from its thread).
    std::unique_ptr<TBlockWriter> m_rows;
    std::unique_ptr<TTextArena> m_room; // prepared for the rows' text
    std::unique_ptr<TParagraphBuffer> m_text;
    std::vector<TLineObj> m_marks;
    TBlockLimits m_limits;
    qsizetype m_rowCount = 0;
    bool m_ansi = false;
    bool m_building = false;
    bool m_prepared = false; // the rows were written before the lock
};

class TComparePaintBox;

// Room for both sides' rows, made ready on threads of its own while the
// search runs. On a long comparison most of what writing the rows costs is
// the kernel handing out fresh pages, and the search leaves the other cores
// idle meanwhile.
class TRowRooms
{
public:
    TRowRooms() = default;
    ~TRowRooms();
    TRowRooms(const TRowRooms&) = delete;
    TRowRooms& operator=(const TRowRooms&) = delete;

    // For these lists, unless both are shorter than fromLines: room for a
    // mark for every line of both (no more rows can come), of which as much
    // as the longer list needs (no fewer can) is touched now, and for a
    // side whose text fills two regions or more, regions for its text (the
    // rows are its lines and empty fillers). A side whose room cannot be
    // had, or whose thread cannot start, gets none or less.
    void Start(const QStringList& left, const QStringList& right, qsizetype fromLines);
    // Whether a side's threads are over, so that Take waits for nothing.
    bool Ready(int side) const;
    // A side's room (0 the left one); waits for its thread.
    TRowRoom Take(int side);
    // Stops the threads at once and lets the room go.
    void Drop();

private:
    // Marks touched by a thread between two looks at Drop.
    static constexpr qsizetype kStep = 1 << 16;

    std::atomic<bool> m_stop{false};
    std::array<TRowRoom, 2> m_rooms;
    std::array<std::thread, 4> m_threads; // each side's marks and text
    std::array<std::atomic<bool>, 4> m_over{{{true}, {true}, {true}, {true}}}; // each thread is over
};

class TCompareFrame : public QWidget
{
    Q_OBJECT

public:
    explicit TCompareFrame(QWidget* parent = nullptr);
    ~TCompareFrame() override;

    // The search, the line lists, the overview strips and picture: made by
    // the first compare, kept for the next.
    void InitCompare();
    bool Initialized() const { return m_diff != nullptr; }
    // Hashes both lists and runs the search. False for a side without lines,
    // a cancelled run, or while a run is already under way (a compare
    // started from inside the pump). Given textsUnchanged, it is asked after
    // every turn the run hands the event loop: false, a text the lists
    // were taken from has changed meanwhile, and the run is cancelled
    // (its result would show lines that are no longer there).
    bool CompareLists(const QStringList& left, const QStringList& right,
                      std::function<bool()> textsUnchanged = {});
    // The same for two texts, whose lines are taken a part at a time (a copy
    // of a text shares its blocks: the editors may go on meanwhile).
    bool CompareTexts(TParagraphBuffer left, TParagraphBuffer right, std::function<bool()> textsUnchanged = {});
    // From the first line taken to the last row written, and while a search
    // runs.
    bool Comparing() const { return m_running || (m_diff && m_diff->Running()); }
    // What the run on the stack is at; its turns of the pump come in this
    // order.
    enum TRunPhase
    {
        rpIdle,
        rpTakingLines,
        rpNumbering, // hashing and numbering the lines
        rpSearching, // setting aside, searching, building the runs
        rpWritingRows,
    };
    TRunPhase RunPhase() const { return m_phase; }
    // Writes the rows of both editors from the runs while the event loop has
    // its turns, when both keep them aside until their lock goes
    // (ICompareEditor::PreparesRows); nothing, and true, otherwise. False
    // when the run was stopped meanwhile (CancelCompare, textsUnchanged,
    // DoneCompare): nothing of the editors has changed, and the rows written
    // go with them.
    bool PrepareRows(ICompareEditor& left, ICompareEditor& right, std::function<bool()> textsUnchanged = {});
    // Rewrites both editors from the runs, row for row (or with the rows
    // PrepareRows wrote). An exception while rewriting still draws the
    // overview and releases both update locks.
    // The editors' rows are appended on several threads at once: one for
    // each editor, or, for editors that take them apart
    // (ICompareEditor::TakesRowsApart), one for each one's texts and one for
    // the marks of both. What appends them may touch nothing the editors,
    // or parts, share.
    void ShowDifferences(ICompareEditor& left, ICompareEditor& right);
    void AddLineNote(ICompareEditor& editor, const QString& leftText, const QString& rightText, TColor color);
    void DrawOverview(ICompareEditor& left, ICompareEditor& right);
    // Stops a running comparison at its next part and tells the dispatcher
    // (OnCancelled).
    void CancelCompare();
    // Lets go the room made ready for the rows of a search whose rows will
    // not be written (ShowDifferences takes it, a cancel lets it go).
    void DropRowRoom() { m_rooms.Drop(); }
    void SetCompareBarVisible(bool visible);
    // The bar belongs to one page, named by its owner (the page's main
    // editor): ShowBarFor shows it for that page, HideBar hides it for good,
    // and FollowPage, told the page now shown, hides the bar away from its
    // own page and shows it again on the way back. A bar whose page went
    // stays hidden.
    void ShowBarFor(QObject* owner);
    void HideBar();
    void FollowPage(QObject* current);
    void SetLeftLine(const QString& text, int lineNumber);
    void SetRightLine(const QString& text, int lineNumber);
    // Frees what InitCompare made; during a run, once the run is over.
    void DoneCompare();
    // The search's progress handler: it shows nothing.
    void DiffProgress(TDiff* sender, int percent);

    TDiff* Diff() const { return m_diff.get(); }
    const QStringList& LeftLines() const { return m_leftLines; }
    const QStringList& RightLines() const { return m_rightLines; }

    // Called when CancelCompare runs (the dispatcher's cancelled flag).
    std::function<void()> OnCancelled;
    // Called after the bar's own close button hid it.
    std::function<void()> OnBarClosed;
    // Run at every step of the search, after every part of the lines, and
    // while the rows are written; the default hands the event loop a turn at
    // most every 30 ms.
    std::function<void()> Pump;
    // The lines taken, hashed, numbered, set aside or turned into runs
    // between two turns of the pump; the rows a thread writes between two
    // looks whether they are still wanted.
    qsizetype PartLines = 4096;
    // The height the overview is scaled to; 0: the screen's.
    int OverviewHeight = 0;
    // Lists shorter than this get no room for their rows made ready while
    // the search runs: not worth the threads.
    qsizetype RoomFromLines = 1 << 14;

    // The overview: the picture, and its marks (row y and colour) in order.
    const QImage& OverviewPicture() const { return m_overview; }
    struct TOverviewMark
    {
        int Y = 0;
        TColor Color = 0;
    };
    const std::vector<TOverviewMark>& OverviewMarks() const { return m_marks; }

    // The bar's state.
    QString LeftText() const { return m_leftText; }
    QString RightText() const { return m_rightText; }
    int LeftLineNumber() const { return m_leftNumber; }
    int RightLineNumber() const { return m_rightNumber; }

    QWidget* cxGroupBox1 = nullptr;
    TComparePaintBox* LeftPaintBox = nullptr;
    TComparePaintBox* RightPaintBox = nullptr;
    QLineEdit* FEdit = nullptr;
    // Hides the bar: the only way to once the Split Bar is hidden.
    QToolButton* CloseBarBtn = nullptr;

    // The bar's handlers.
    void PaintBoxDblClick(TComparePaintBox* box);
    void FEditExit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class TRun;

    void DefaultPump();
    void FreeCompareObjects();
    // The pump, then whether the run goes on: false once it was stopped, or
    // once the frame went inside the pump (then nothing of it is touched).
    bool Step();
    bool Search();
    bool TakeLines(const TParagraphBuffer& text, QStringList& lines);
    // Waits for done, with the pump's turns meanwhile; false once stopped.
    bool WaitWithTurns(const std::function<bool()>& done);
    qsizetype RowCount() const;
    // Writes the rows on threads, one for each part (a part whose thread
    // cannot start is written here). With turns of the pump while they run
    // when asked: then false once stopped, the threads told so and over.
    bool WriteParts(ICompareEditor& e1, ICompareEditor& e2, bool withTurns);

    std::unique_ptr<TDiff> m_diff;
    TRowRooms m_rooms; // from a search's start to its rows
    std::function<bool()> m_textsUnchanged; // during a run
    bool m_running = false; // a run of the frame's own is on the stack
    bool m_stopped = false; // the run on the stack was asked to stop
    TRunPhase m_phase = rpIdle;
    QStringList m_leftLines;
    QStringList m_rightLines;
    QPointer<QWidget> m_strip3;
    QPointer<QWidget> m_strip7;
    QImage m_overview;
    std::vector<TOverviewMark> m_marks;
    ICompareEditor* m_lastLeft = nullptr;
    bool m_doneAfterRun = false;
    qint64 m_lastPump = 0;

    QString m_leftText;
    QString m_rightText;
    int m_leftNumber = 0;
    int m_rightNumber = 0;
    bool m_editingLeft = true;
    QPointer<QObject> m_barOwner;
    bool m_awayFromOwner = false; // hidden while another page shows

    friend class TComparePaintBox;
};

// One line of the compare bar.
class TComparePaintBox : public QWidget
{
    Q_OBJECT

public:
    TComparePaintBox(TCompareFrame& frame, bool left, QWidget* parent);
    bool IsLeft() const { return m_left; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TCompareFrame& m_frame;
    bool m_left;
};
