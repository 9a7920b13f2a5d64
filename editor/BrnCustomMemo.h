#pragma once
// What the two editor controls share: the Unicode editor TBrnMemo and the ANSI
// editor TBrnMemoAnsi (BrnMemo.h) are each a memo widget of their kind with
// this class beside it. It keeps the document's identity (file name, display
// name, document class, encoding, line break), loads and saves it, binds it to
// its document class and reports what happens through the events below.
//
// Everything here runs on the user-interface thread. A load or save of the
// Unicode editor waits for its worker in a local event loop; while it waits,
// the editor's input handlers do nothing and the editor cannot be deleted: a
// deleteLater() or a RunWhenIdle() action asked for meanwhile runs after the
// wait.

#include "editor/BracketMatch.h"
#include "editor/EditorParts.h"
#include "editor/SyntaxObjectCache.h"

#include "core/constants/BrnConstU.h"
#include "core/routines/DiskStamp.h"
#include "platform/memo/PlusMemo.h"
#include "platform/ui/LoopGuard.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TBrnCustomMemo;
class TTimeOutThread;
struct TStreamProgress;

// The caret-position history of an editor: a bounded list with a current
// index that the back and forward commands move.
class TUndo
{
public:
    using THistoryChangeEvent = std::function<void(TUndo* sender, bool canGoBack, bool canGoForward, bool canCenter,
                                                   bool updateBack, bool updateForward, bool updateCenter)>;

    explicit TUndo(TCustomPlusMemo& memo) : m_memo(memo) {}

    // Records a position unless it repeats the last one (or the current one).
    void Add(const TUndoItem& item);
    void Clear();
    // Move: put the caret at the position the index arrives at.
    bool GoBack(bool move);
    bool GoForward(bool move);

    int Index() const { return m_index; }
    int Count() const { return int(m_items.size()); }
    const std::vector<TUndoItem>& Items() const { return m_items; }

    int Capacity = 100;
    bool Navigating = false;
    THistoryChangeEvent OnHistoryChange;

private:
    void MoveTo(const TUndoItem& item);

    TCustomPlusMemo& m_memo;
    int m_index = 0;
    std::vector<TUndoItem> m_items;
};

// The background that marks the line a go-to moved to; in compare mode it
// also clears a line mark and marks the current difference.
inline constexpr TPlusColor GotoLineColor = 0xB1AFFE;

// The background of the two characters of a matched bracket pair (aqua).
inline constexpr TPlusColor BracketMarkColor = 0xFFFF00;

// The kinds of an editor, as the shared routines take them.
enum TBrnMemoKind : int {
    mkUnicode = 1,
    mkAnsi = 2,
};

// What OnFileProblem reports.
enum TBrnFileProblem : int {
    fpSaveFailed = 1,
    fpSyntaxVersion = 2, // a syntax file is not of version "3.0"
    fpNoSyntaxFile = 3, // neither the class's syntax file nor the template exists
};

using TBrnNotifyEvent = std::function<void(TBrnCustomMemo* sender)>;
using TBrnErrorEvent = std::function<void(TBrnCustomMemo* sender, const std::exception& error)>;
using TBrnKeyEvent = std::function<void(TBrnCustomMemo* sender, std::uint16_t& key, TShiftState shift)>;
using TBrnMouseEvent = std::function<void(TBrnCustomMemo* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TBrnMouseMoveEvent = std::function<void(TBrnCustomMemo* sender, TShiftState shift, int x, int y)>;
using TBrnFontEvent = std::function<void(TBrnCustomMemo* sender, const QFont& font)>;
using TBrnFileProblemEvent = std::function<void(TBrnCustomMemo* sender, int kind)>;
using TBrnStatusTextEvent = std::function<void(TBrnCustomMemo* sender, const QString& position, const QString& count)>;
using TBrnQueryEvent = std::function<void(TBrnCustomMemo* sender, bool& allowed)>;
using TBrnProgressEvent = std::function<void(TBrnCustomMemo* sender, const QString& text, int position, int percent)>;
using TBrnMessageEvent = std::function<void(TBrnCustomMemo* sender, const QString& message)>;
using TBrnGutterPopupEvent = std::function<void(IBrnGutter* gutter, TMouseButton button)>;

// The gutter's width for a document of that many lines.
int GutterWidthFor(qsizetype lineCount);

// The font character set of a "DefaultCodePageIndex" value 0-18; nothing
// for the others.
std::optional<int> CharsetOfCodePageIndex(int index);

// The word-delimiter set of a delimiter text: characters stand for
// themselves; "#" and up to three digits give the character of that decimal
// code (taken modulo 256). A "#" without a digit after it is the character
// "#". In the Unicode kind a character above U+00FF is never a delimiter; in
// the ANSI kind a character counts by its code-page byte.
TPlusCharSet ParseDelimiters(QStringView text, TPlusTextKind kind);

class TBrnCustomMemo
{
public:
    virtual ~TBrnCustomMemo();
    TBrnCustomMemo(const TBrnCustomMemo&) = delete;
    TBrnCustomMemo& operator=(const TBrnCustomMemo&) = delete;

    TCustomPlusMemo& Memo() { return m_memo; }
    const TCustomPlusMemo& Memo() const { return m_memo; }

    // --- State --------------------------------------------------------------
    IBrnRuler* Ruler = nullptr; // made on first use, owned by the application
    bool BulletActive = false;
    bool BulletDeletePending = false;
    int BulletNextLine = 0;
    int BulletLastLine = 0;
    QString BulletText;
    QString BulletChoice;
    QStringList CompareBackup;
    // Whether the document counted as modified, and showed it, when compare
    // mode began: leaving it gives that state back with the text.
    bool CompareBackupModified = false;
    bool CompareBackupMarkShown = false;
    // The highlight level and document class the editor had when the
    // comparison began (-1: not comparing); leaving it gives them back.
    int CompareLevelBefore = -1;
    QString CompareClassBefore;
    // The progress of the running load or save, else null.
    std::shared_ptr<TStreamProgress> FileStream;
    // The watch of a running bracket match, else null.
    TTimeOutThread* BracketTimer = nullptr;
    QString DefaultName;
    int HighlightLevel = 0;
    bool CompareBlockMarked = false;
    int CompareBlockFirst = -1;
    int CompareBlockLast = -1;
    std::vector<TLineObj> ParseItems;
    bool CompareMode = false;
    bool LeavingCompare = false;
    // The text is being compared (the search for its differences runs): the
    // user's edits and saves are refused, as while the result shows.
    bool CompareRunning = false;
    bool StreamIsLoad = false;
    bool ProcedureBarShown = false;
    bool BracketFound = false;
    bool SkipNextKey = false;
    bool HasFocus = false;
    bool RightButtonDown = false;
    bool CaretBold = false;
    bool CaretItalic = false;
    bool CaretUnderline = false;
    bool CaretHighlight = false;
    bool CaretAltFont = false;
    bool MarkerMode = false;
    bool ColumnSelectionMode = false; // continuous column selection is on
    std::uint8_t MarkerFormats = 0; // $01 bold, $02 italic, $04 underline, $08 highlight, $10 alternative font
    int BracketOpen = 0;
    int BracketClose = 0;
    int BracketMarkA = 0;
    int BracketMarkB = 0;
    int CompareParagraph = 0;
    QStringList CCItems;
    std::optional<TXMLSyntaxDoc> SyntaxDoc;
    std::optional<TXMLSyntaxDoc> SubSyntaxDoc;
    bool Streaming = false;
    bool LineMarked = false;
    bool LiveSpelling = false;
    bool Busy = false;
    bool LeftButtonDown = false;
    int LastContext = 0;
    bool MouseIsDown = false;
    int MouseDownY = 0;
    bool SkipChangeRedraw = false;
    QString EncodingName;
    QString LineBreakName;
    int EncodingIndex = 0;
    int PrevLineBreakKind = 0;
    int LineBreakKind = 0;
    int SavedUndoSpace = 0;
    int SavedUndoLevel = 0;
    std::uint16_t LastKey = 0;
    QDateTime Created;
    const int MemoKind;
    int EncodingKind = 3;
    bool OpenedFromProject = false;
    bool ProjectFlag = false;
    bool ModifiedMarkShown = false;
    TPlusColor CurrentLineColor = 0;
    TPlusColor ClearLineColor = pcClNone;
    TPlusColor CompareBlockColor = pcClNone;
    QString DocClass = QStringLiteral("TXT");
    std::unique_ptr<IBrnMainHilit> Hilit;
    std::unique_ptr<IBrnMainHilit> RegExHilit;
    std::unique_ptr<IBrnHTMLHilit> HTMLHilit;
    std::unique_ptr<IBrnCollapseHandler> CollapseHandler;
    // The highlight engine with the chain the highlighting manager builds.
    std::unique_ptr<IBrnHighlighting> Highlighting;
    qint64 FileAge = 0; // modification time of the file when loaded, ms since the epoch
    qint64 SubSyntaxFileAge = 0;
    bool HighlightingApplied = false;
    bool ChangedOnDisk = false;
    bool MissingOnDisk = false;
    // The file as it was when the text was last loaded from it or saved to
    // it: a save over anything else would destroy another program's text.
    TDiskStamp DiskStamp;
    // The file as it was when the user declined to reload it: that change
    // is not asked about again, a later one is.
    TDiskStamp DeclinedStamp;
    // The file was found gone from disk: the text is now its only copy, so
    // the document counts as modified, whatever undo does to the text, until
    // it is saved or loaded again.
    bool FileGone = false;
    int MarkedParagraph = 0;
    int KeyDownColumn = 0;
    // The view's top line when the last key went down: a key that scrolled
    // the view brings the partner along when they scroll together.
    qsizetype KeyDownTopLine = -1;
    bool SwallowKeyPress = false;
    QString FileName;
    QString DisplayName;
    TBrnCustomMemo* PartnerMemo = nullptr;
    bool SuppressEnterEvent = false;
    bool SyncVertical = true;
    bool SyncHorizontal = true;
    bool ScrollSync = false;
    bool ForwardingVScroll = false;
    bool Loading = false;
    // The editor shows the first lines of the file it is loading.
    bool ShowingPreview = false;
    std::unique_ptr<TUndo> History;
    bool CodeCompletion = false;
    bool SelectionPopupEnabled = false;
    int WheelDelta = 0;
    QString LineCountUnit;
    bool CCPopupShown = false;
    bool SplitMemo = false;
    std::uint16_t CCLastKey = 0;
    bool ShowGutterFlag = false;
    // "Show line numbers" as this editor last took it from the preferences:
    // a change of the preference reaches the open editor, while the line
    // numbers the user switched for this document alone stay until then.
    bool PrefShowLineNrs = false;
    bool ShowWhiteSpace = false;
    bool SkipLineMarkPaint = false;
    bool RulerVisible = false;
    bool RulerLiveIndent = false;
    std::vector<TLineProcData> ParseObjects;
    TProjectRef Project;
    std::unique_ptr<IBrnGutter> Gutter;
    TPlusNonPrintChars NonPrintChars;
    std::unique_ptr<IBrnLinkHilit> URLHilit;
    // The image-link highlighter: the ANSI editor's only.
    std::unique_ptr<IBrnLinkHilit> ImgHilit;
    QStringList Triggers; // sorted without regard to case

    // Not of the editor's own making: the font's character set from
    // "DefaultCodePageIndex" (kept for the font dialog; fonts need none here),
    // the spell-check underline colour of the class, which the live
    // spelling takes, and the page's tag.
    int FontCharset = 1;
    TPlusColor SpellCheckColor = 0x0000FF;
    int Tag = 0;
    // The highlighter context at a text offset, from the highlighter engine;
    // unset: 0 everywhere.
    std::function<int(qsizetype offset)> HighlightContextAt;
    // The characters a save could not write in its encoding (replaced by "?").
    qsizetype LastSaveReplaced = 0;
    // The last load found bytes that are not valid in the encoding: the text is empty.
    bool LastLoadUndecodable = false;
    // The last load's file began with its encoding's byte-order mark.
    bool LastLoadBOM = false;
    // The kinds of line break the last load's file held (TBreakKindBits): the
    // document keeps one, so a file with several is not written back as it was.
    int LastLoadBreakKinds = 0;
    // The last load's file was UTF-16 of an odd length: its last byte, half a
    // character, is not in the text, so a save writes the file one byte shorter.
    bool LastLoadOddByte = false;
    // A UTF-8 save writes the byte-order mark: only when the UTF-8 file this
    // document was read from had one. UTF-8 is the native text here and a mark
    // breaks scripts and most tools, so a new document, and any document that
    // is given UTF-8 as a new encoding, is written without it.
    bool Utf8BOM = false;
    // The limit, clock and search that bracket matches run with.
    TBracketMatchSetup BracketMatching;

    // --- Events -------------------------------------------------------------
    TBrnNotifyEvent OnStyleChange;
    TBrnNotifyEvent OnTextChange;
    TBrnNotifyEvent OnZoom;
    TBrnNotifyEvent OnEncodingChange;
    TBrnNotifyEvent OnFileLoaded;
    TBrnNotifyEvent OnDocClassChange;
    TBrnNotifyEvent OnLineBreakChange;
    TBrnNotifyEvent OnEnterMemo;
    TBrnNotifyEvent OnStreamStart;
    TBrnNotifyEvent OnStreamEnd;
    TBrnErrorEvent OnStreamError;
    TBrnNotifyEvent OnSelectMemo;
    TBrnNotifyEvent OnEditActivity; // sender nullptr
    TBrnNotifyEvent OnSourceChange;
    TBrnGutterPopupEvent OnGutterPopup;
    TBrnNotifyEvent OnEditorVScroll;
    TBrnMouseMoveEvent OnEditorMouseMove;
    TBrnMouseEvent OnEditorMouseDown;
    TBrnFontEvent OnFontChange;
    TBrnFileProblemEvent OnFileProblem;
    TBrnStatusTextEvent OnStatusText;
    TBrnQueryEvent OnQuerySelectionPopup;
    TBrnKeyEvent OnEditorKeyDown;
    TBrnKeyEvent OnEditorKeyUp;
    TBrnMouseEvent OnEditorAfterMouseDown;
    TBrnMouseEvent OnEditorMouseUp;
    TBrnProgressEvent OnStreamProgress;
    // A short message for the status bar about what became of text put in.
    TBrnMessageEvent OnStatusMessage;
    TBrnKeyEvent OnCCKeyDown;
    TBrnKeyEvent OnCCKeyUp;
    // In a comparison the caret went to another row by a key or a command:
    // the compare bar shows the new row.
    TBrnNotifyEvent OnCompareCaretMove;

    // --- Small state operations -----------------------------------------------
    void SetFileName(const QString& name) { FileName = name; }
    void CalculateDisplayName(bool force);
    void SetLineCounts();
    void CalculateLineHeight();
    void CheckGutterIndent();
    void ShowGutter(bool value);
    void UpdateLeftMargin();
    // -4 the I-beam (the marker cursor in marker mode), -11 the hourglass, 0 the arrow.
    void SetMemoCursor(int cursor);
    void SetMarkerMode(bool value);
    void DisableChangeEvent();
    void EnableChangeEvent();
    void SetPartnerMemo(TBrnCustomMemo* memo);
    void SetProject(TProjectRef project);
    void ClearParseItems();
    void SetCodeCompletion(bool value);
    void HideCodeCompletion();
    void RefreshCaret();
    qsizetype Line() const;
    TPlusColor GetCurrentLineColor() const { return CurrentLineColor; }
    TPlusColor GetClearLineColor() const;
    QString GetLineBreakText() const { return m_memo.LineBreakText(); }
    void ReApplyKeywords();
    // The current-line mark moves to the caret's paragraph (MarkedParagraph
    // loses it). In a comparison the compare marker follows the caret
    // instead (FollowCompareCaret).
    void MarkCaretParagraph();
    // The same in a colour of the caller's (a jump's landing line): the
    // line counts as coloured (LineMarked) until the mark moves on.
    void MarkCaretParagraph(TPlusColor color);
    // The caret's paragraph and the marked one lose the current-line mark:
    // both take the clear-line colour (a selection shows without it).
    void ClearCurrentLineMark();
    // Whether the document differs from its file (or, never saved, from
    // nothing): its text is not the one last loaded or saved, which undo and
    // redo can lead back to, or it was marked modified for a reason no undo
    // takes back, or its file is gone from the disk.
    bool IsModified() const { return FileGone || m_memo.Modified(); }
    // The document as it stands is its file's (loaded, saved, or a text that
    // counts as unchanged): the save point is here and marks set apart from
    // the text go.
    void MarkSaved() { m_memo.SetModified(false); }
    // Modified for a reason outside the text (a new encoding or line break):
    // no undo clears it, only MarkSaved.
    void MarkModified() { m_memo.SetModified(true); }
    // The text now is the file's as stamped (just loaded or saved): no change
    // on disk is outstanding, and the file is there.
    void NoteDiskFile(const TDiskStamp& stamp);

    // --- Encoding and line break ----------------------------------------------
    // A change of kind drops the UTF-8 mark (see Utf8BOM). The ANSI editor
    // holds only what its code page can while its encoding is ANSI; with a
    // UTF encoding it holds every character, as the file will.
    void SetEncoding(int kind);
    // Whether a save in the encoding kind writes its byte-order mark: always
    // for UTF-16, for UTF-8 only when the document is UTF-8 with a mark.
    bool SaveWithBOM(int kind) const;
    // The 0-based index of the encoding menus: 0 ANSI, 1 UTF-8, 2 UTF-16LE, 3 UTF-16BE.
    void SetEncodingByIndex(int index);
    void SetLineBreakFormat(int kind);
    void CalculateLineBreakFormat(int kind);
    void SetLineBreakByName(const QString& name);

    // --- Files ----------------------------------------------------------------
    // kind: an encoding kind 0-3, or 5 to detect it.
    bool LoadFile(const QString& fileName, int kind);
    // encodingIndex 1-4 (any other keeps the encoding); message receives the
    // reason of a failed ANSI save.
    bool SaveFile(const QString& fileName, QString& message, int encodingIndex, int lineBreakKind);
    // Writes the document in its encoding and line break; the editor's state stays.
    bool SaveToFile(const QString& fileName);
    // The characters a save in the encoding kind would write as "?": asked
    // before the save, so that nothing is written that the user did not want.
    // A long text is read on a worker while the window goes on answering,
    // the editor taking no input meanwhile.
    qsizetype UnencodableCount(int encodingKind);
    // The length from which UnencodableCount reads on a worker.
    static void SetUnencodableCountOnWorkerFrom(qsizetype length);

    // --- Waits ------------------------------------------------------------------
    // A load or save is running; the editor must not be destroyed now.
    bool Waiting() const { return m_waits > 0; }
    // Runs action now, or after the running load or save has returned.
    void RunWhenIdle(std::function<void()> action);
    // Counts a wait of the caller's (one that hands the event loop a turn
    // while it works on this editor) until the result is let go: the editor
    // and its page stay until then. A second load or save is not refused.
    [[nodiscard]] std::shared_ptr<void> HoldDuringWait();
    // Lets the pending events run, as a long change does between its parts:
    // the editor, busy meanwhile, takes no keys or clicks.
    void LetEventsThroughBusy(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    // --- Document class -------------------------------------------------------
    void SetDocClass(const QString& className);
    void SetSubHighlighter();
    void ClearMainHighlighter();
    void ClearHTMLHighlighter();
    void SetDelimiters(const QString& text);
    void ApplySyntaxStyling();
    void ApplyMiscStyling();
    void UpdateCollapseHandler();
    bool HasCodeFolding() const;
    bool HasURLHighlighting() const;
    bool UsesRegularExpressions() const;
    void LoadCodeCompletionTriggers();
    void PrepareCodeCompletion();
    bool IsCodeCompletionContext(char16_t key, bool triggerFound) const;
    bool IsMemberAccessKey(char16_t key) const;
    void CCPopupShow() { CCPopupShown = true; }
    void CCPopupHide() { CCPopupShown = false; }

    // --- Bracket matching (BrnMemoBrackets.cpp) ----------------------------------
    // Looks for the partner of the bracket after the caret on a worker while
    // this thread goes on processing events; marks both when found. True when
    // a search ran. A newer request (made from an event handled meanwhile)
    // stops an older one, which then ends without touching anything.
    bool TryMatchBracket();

    // --- Current-line marker and position history (BrnMemoInput.cpp) ------------
    // Moves the current-line mark as the key is about to move the caret (a
    // key code, or the "no key" value after a change).
    void drawParagraphLine(std::uint16_t key);
    void whiteLine();
    void ClearLineMarker();
    // Back and forward in the caret-position history; move: put the caret there.
    void HistoryBack(bool move);
    void HistoryForward(bool move);
    void UpdateHistoryState();
    // The caret to bookmark number (0-9) at the column it had.
    void OnBookMarkClick(int number);

    // --- Scrolling, partner and compare view (BrnMemoScroll.cpp) -----------------
    // Scrolls the caret away from the bottom and the top of the view, one line
    // at a time, and brings the partner to the same place.
    void ScrollToMiddle();
    // The partner's top line := this one's; false without sync or partner.
    bool SyncPartnerScroll();
    // Read-only compare view: entering keeps the lines, leaving restores them.
    // ownLines, when given, are the lines the editor holds (the compare has
    // taken them already): they are kept instead of a copy made again.
    void SetCompareMode(bool value, const QStringList* ownLines = nullptr);
    // The document's own text: while it is compared, the text from before the
    // comparison, without the rows that line the two sides up; else the
    // text shown. Whatever writes the document (a save, a copy, a mail)
    // takes it from here.
    TPlusSnapshot OwnTextSnapshot() const;
    const TParagraphBuffer& OwnTextBuffer() const;
    QString OwnText() const;
    // Whether the document's own text differs from its file, and shows it:
    // while it is compared, as it was when the comparison began (or since
    // its own text was saved), not the aligned rows.
    bool OwnTextModified() const { return CompareMode ? CompareBackupModified || FileGone : IsModified(); }
    bool OwnModifiedMarkShown() const { return CompareMode ? CompareBackupMarkShown : ModifiedMarkShown; }
    // The caret to the next or previous block of lines that differs, in both editors.
    void NextDifference();
    void PreviousDifference();
    // After a key or a command moved the caret in a comparison: the compare
    // marker goes to the caret's row in both editors, the partner scrolls
    // to this editor's place and OnCompareCaretMove reports the row, as a
    // click on the row does. Nothing outside compare mode.
    void FollowCompareCaret();

    // --- Editing commands and the ruler (BrnMemoEditing.cpp) ------------------
    // Indent: a tab in front of each selected paragraph (the caret's alone
    // without a selection); one undo step. Given a progress hook, a long run
    // goes in parts of ShiftPart paragraphs and calls it between them with
    // the work done and the work in all (the events go through there); its
    // false stops the run, and the text, the selection and the undo history
    // stay exactly as they were. False when the run was stopped.
    bool RightIndent(const std::function<bool(qint64 done, qint64 total)>& carryOn = {});
    // Un-indent: one leading tab, or up to TabStops leading blanks, less.
    bool LeftIndent(const std::function<bool(qint64 done, qint64 total)>& carryOn = {});
    // The paragraphs an indent changes between two looks at its progress;
    // tests make it small.
    qsizetype ShiftPart = 32768;
    // Text inserted at the caret, the caret after it; one undo step.
    void InsertTextAtCursor(const QString& text);
    // Pastes the clipboard's text followed by the "PastePLUSText" preference;
    // the clipboard is left as it is.
    void SuperPaste();
    // Wraps every non-empty line of the block selection in the format's code
    // (0 bold ... 4 alternative font), as one undo step.
    void ApplyStaticFormatToLines(int format);
    void CreateRuler();
    void ToggleRuler();
    // The ruler's margins where the memo's left margin and right line stand,
    // as when it is shown: after the preferences moved them.
    void UpdateRulerMargins();
    // The ruler's left and right indents to the selected paragraphs (all of
    // them without a selection).
    void ApplyRulerIndents();

    // --- Handlers of the memo's events ----------------------------------------
    void OnGutterMouseDown(TMouseButton button, TShiftState shift, int x, int y);
    void OnMemoMouseUp(TPlusMemoCore*, TMouseButton button, TShiftState shift, int x, int y);
    void OnMemoMouseDown(TPlusMemoCore*, TMouseButton button, TShiftState shift, int x, int y);
    void OnMemoMouseMove(TPlusMemoCore*, TShiftState shift, int x, int y);
    void OnMemoKeyUp(TPlusMemoCore*, std::uint16_t& key, TShiftState shift);
    void OnMemoKeyDown(TPlusMemoCore*, std::uint16_t& key, TShiftState shift);
    void OnMemoVScroll(TPlusMemoCore*, int code, int pos);
    void OnMemoHScroll(TPlusMemoCore*, int code, int pos);
    // The stream progress, on the user-interface thread.
    void OnMemoProgress();
    void OnMemoParse() {}
    void OnMemoContext(int context) { LastContext = context; }
    void OnMemoBeforeChange(TPlusMemoCore*);
    void OnMemoKeyPress(TPlusMemoCore*, char16_t& key);
    void OnMemoChange(TPlusMemoCore*);
    void OnMemoClick(TPlusMemoCore*) {}
    void OnMemoDblClick(TPlusMemoCore*);
    void OnMemoEnter(TPlusMemoCore*);
    void OnMemoExit(TPlusMemoCore*);
    void OnMemoAfterMouseDown(TPlusMemoCore*, TMouseButton button, TShiftState shift, int x, int y);
    void OnMemoContextPopup(TPlusMemoCore*, QPoint pos, bool& handled);
    void OnMemoSelMove(TPlusMemoCore*);
    void OnMemoStartDrag(TPlusMemoCore*) {}
    void OnMemoStyleChange(TPlusMemoCore*);

    // What a page's removal of an editor that waits must not do: the
    // deferred delete of the widget is held back until the wait is over.
    bool HoldBackDelete();

protected:
    TBrnCustomMemo(TCustomPlusMemo& memo, TBrnMemoKind kind);

    // The construction steps, run by the final classes once the memo exists.
    void Create();
    void CreateMemo();
    void CreateGutter();
    // The destruction steps (the syntax write-back first), run by the final
    // classes while the memo still exists.
    void Destroy();

    // The common routine behind LoadFile, SaveFile and SaveToFile.
    virtual bool StreamThreadedFile(const QString& fileName, int& kind, QString& message, bool save) = 0;
    // Loads (save false) or saves the file on a worker thread while this
    // thread waits in a local event loop, painting held during a load. A load
    // given kind 5 writes the detected kind back.
    bool StreamOnWorker(const QString& fileName, int& kind, bool save);
    // Shows the first lines of a large file while the whole loads, in an
    // empty editor; false when there is nothing to show.
    bool ShowLoadPreview(const QString& fileName, int kind);
    bool m_unmodifiedBeforePreview = false;

    // Hooks of the memo widget.
    bool RightPress();
    void Moved();
    // A wheel notch's share (delta: 120 a notch up) with the keyboard state;
    // handled: the memo does not scroll by itself. WheelDone follows the
    // memo's own handling.
    void MouseWheel(int delta, TShiftState shift, bool& handled);
    void WheelDone();
    void FontChanged();
    // After the memo painted.
    void Painted();
    // A scroll request of either bar (a scroll message to the editor): the
    // partner is told, then the memo scrolls.
    void ScrollMessage(Qt::Orientation orientation, int code, int pos);

    // Fires an event, catching and logging what its handler throws.
    template <class Event, class... Args>
    void Fire(const Event& event, const char* name, Args&&... args);
    void LogError(const std::exception& error, const QString& method) const;
    void LogError(const QString& message, const QString& method) const;
    // Fires OnStreamError and logs, for a failed stream operation.
    void ReportStreamError(const std::exception& error, const QString& method);
    // The end of a streaming routine that failed: the stream goes, Busy is
    // cleared, OnStreamEnd fires unless it did, then the error. False.
    bool StreamFailed(const std::exception& error, bool endFired);
    // A second load or save while one runs (reachable through the event loop
    // of the wait) leaves the running one alone: true, and logged.
    bool RefuseWhileBusy(const char* operation, const QString& fileName);

    // Painting held from here to the end of the scope (one undo step for the
    // changes made meanwhile); it always resumes.
    class TPaintingHeld
    {
    public:
        explicit TPaintingHeld(TPlusMemoCore& memo) : m_memo(memo) { m_memo.BeginUpdate(); }
        ~TPaintingHeld() { m_memo.EndUpdate(); }
        TPaintingHeld(const TPaintingHeld&) = delete;
        TPaintingHeld& operator=(const TPaintingHeld&) = delete;

    private:
        TPlusMemoCore& m_memo;
    };

    // The memo's line break as the codec numbers it (pbLFCR writes CR LF).
    int CodecLineBreakKind() const;
    // Counts a wait; the editor is not deleted while any runs, nor the
    // window closed. A wait for a file (streaming) also refuses a second
    // load or save meanwhile; the short wait of a bracket match does not.
    class TWaitScope
    {
    public:
        explicit TWaitScope(TBrnCustomMemo& editor, bool streaming = true);
        ~TWaitScope();

    private:
        TBrnCustomMemo& m_editor;
        std::shared_ptr<bool> m_alive;
        bool m_streaming;
        TLoopGuard m_guard;
    };

    // True while the editor lives; copies are checked after a wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // SaveToFile runs: the save leaves the editor's state as it is.
    bool m_savingCopy = false;
    // The caret's position is to be shown once the moves in hand are over.
    bool m_lineCountsPending = false;

private:
    // The steps of a styling operation: a value the definition lacks spoils
    // only its own step. What was missing is logged once, and only for a
    // definition read from a file.
    class TStylingSteps
    {
    public:
        TStylingSteps(TBrnCustomMemo& editor, QString method) : m_editor(editor), m_method(std::move(method)) {}
        ~TStylingSteps();
        template <class Apply>
        void operator()(Apply&& apply)
        {
            try {
                apply();
            } catch (const ESyntaxValue& error) {
                m_missing << QString::fromLocal8Bit(error.what());
            }
        }

    private:
        TBrnCustomMemo& m_editor;
        QString m_method;
        QStringList m_missing;
    };

    // Text that the code page of an ANSI document cannot hold is about to go
    // in: the first time, the user chooses between UTF-8 (the text goes in
    // whole) and the code page (its characters become "?"); after that they
    // become "?". Either way the status bar says what happened.
    void TextOutsideCodePage(QStringView text);
    // The question above was asked for the document loaded (or begun).
    bool m_codePageAsked = false;
    // The text may hold characters the code page cannot: it was not
    // restricted for a while since it was loaded.
    bool m_beyondCodePage = false;

    // The current-line mark. One paragraph carries it: marking another takes it
    // from the one marked before, unless something else coloured that since.
    bool ValidParagraph(qsizetype par) const { return par >= 0 && par < m_memo.ParagraphCount(); }
    void MarkLine(qsizetype par, TPlusColor color);
    void MarkLine(qsizetype par) { MarkLine(par, CurrentLineColor); }
    void ClearLine(qsizetype par, TPlusColor color);
    void ClearLine(qsizetype par) { ClearLine(par, ClearLineColor); }
    void KeyUpBullets(std::uint16_t key);
    void KeyUpLineMark(std::uint16_t key, TShiftState shift);
    void AddHistoryItem();
    void FireHistoryChange(bool updateBack, bool updateForward, bool updateCenter, bool centerFlag);
    // One step through the position history (back or forward).
    void HistoryStep(bool (TUndo::*step)(bool move), bool move);
    void SetMemoFontSize(int points);

    // A scroll the partner forwarded (it is the sender): done here with the
    // sender's sync off, so that it does not come back.
    void PartnerScrolled(TBrnCustomMemo& sender, Qt::Orientation orientation, int code, int pos);
    void CompareMouseDown(int y);
    // The compare marker leaves the marked row (and a marked block) in both
    // editors and, with atCaret, goes to the caret's row in both.
    void MarkCompareRow(bool atCaret);
    // The paragraph of the current difference gets its own colour back in
    // both editors (or none at the end of the text).
    void RestoreMarkedDifference();
    void GoToDifference(bool forward);
    // This editor's marked difference block gets the colour it had.
    void RestoreCompareBlock();
    bool ShiftParagraphs(bool indent, const std::function<bool(qint64, qint64)>& carryOn);
    void RulerItemReleased(TBrnRulerItem item);

    void ReportMissingSyntax(const QString& className, const QString& fileName);
    void BindEmptySyntaxDoc(const QString& className);
    void FinishDocClass(const QString& className);
    void WriteBackSyntaxDoc();
    // Hides the completion popup whichever editor it shows for.
    void HideShownPopup();
    bool FindTrigger(QChar key) const;
    void CCKeyDown(std::uint16_t& key, TShiftState shift);
    void CCKeyPress(char16_t& key);
    void ShowCodeCompletion(bool showAll);
    void BindCCPopup();

    TCustomPlusMemo& m_memo;
    // The cache record of SyntaxDoc, or the editor's own for a definition made
    // from the template; null for one that is never written back.
    TXMLSyntaxObjectPtr m_syntaxObject;
    int m_waits = 0;
    int m_streamWaits = 0; // of m_waits, those for a file
    std::vector<std::function<void()>> m_afterWait;
    bool m_deleteHeld = false;
    // The paragraph the current-line mark was last put on, -1: none.
    qsizetype m_lineMarkPar = -1;
    // Counts bracket match requests: only the newest may leave its result.
    quint64 m_bracketRequest = 0;
    // The memo scrolls by itself after a wheel turn this editor left to it.
    bool m_wheelPassedOn = false;
    // The colour of the difference block a double click marked.
    TPlusColor m_compareBlockRunColor = pcNoColor;
    // The undo history from before the comparison: its rewrite of the text
    // and the restore are never undoable.
    std::optional<TPlusUndoHistory> m_compareUndo;
    // The paragraphs from before the comparison (shared with the document
    // until the rewrite): what a save made meanwhile writes.
    std::optional<TParagraphBuffer> m_compareText;
};

template <class Event, class... Args>
void TBrnCustomMemo::Fire(const Event& event, const char* name, Args&&... args)
{
    if (!event)
        return;
    try {
        event(std::forward<Args>(args)...);
    } catch (const std::exception& error) {
        LogError(error, QString::fromLatin1(name));
    }
}

// The three routines of both kinds; kind is the editor's MemoKind and a kind
// other than 1 or 2 does nothing.

// The paragraphs of the selection's two ends (first the upper one), or the
// first and last line of a column block; without a selection first and last
// stay as the caller set them.
void GetSelectionLines(TBrnCustomMemo& memo, int kind, qsizetype& first, qsizetype& last);
// Forgets the bracket marks and repaints, unless no pair is marked.
void ResetBracketMatch(TBrnCustomMemo& memo, int kind);
// The editor's own shortcuts; true when a static format was applied. Sets key
// to 0 for every key it consumes.
bool HandleEditorShortcut(TBrnCustomMemo& memo, std::uint16_t& key, TShiftState shift, int kind);
