#pragma once
// The editors' gutter: the strip at an editor's left with its numbers and the
// ten numbered bookmarks. It numbers sparsely so that a narrow gutter stays
// readable: the first line, every fifth line and the caret's line carry their
// number, every other line a dot. A bookmarked line shows the bookmark's
// image instead of its number.
//
// Ctrl+Shift+digit (main keyboard only) sets bookmark digit at the caret,
// moves it there from another line, or removes it on its own line; Ctrl+digit
// takes the caret to it. Every change is reported through three events, which
// the page collection binds to keep the bookmark store and panel in step:
//
//   gutter->OnBookmarkAdding = [](TBrnCustomPlusGutter*, int index, bool& accept, TPlusAnchor* at) { ... };
//   gutter->OnBookmarkRemoved = ...;     // the anchor is valid during the call only
//   gutter->OnBookmarksChange = ...;     // last, after any set, move or removal
//
// TBrnPlusGutter (Unicode editor) and TBrnPlusGutterAnsi (ANSI editor) are
// the same gutter; the base gutter serves both memo kinds alike.

#include "platform/memo/PlusGutter.h"

#include <functional>
#include <memory>

class TBrnCustomPlusGutter;

using TBrnBookmarksChangeEvent = std::function<void(TBrnCustomPlusGutter* sender)>;
// (sender, index, var accept, anchor): before bookmark index is set at the anchor.
using TBrnBookmarkAddingEvent =
    std::function<void(TBrnCustomPlusGutter* sender, int index, bool& accept, TPlusAnchor* anchor)>;
// (sender, index, var flag, anchor): bookmark index was removed; the anchor is
// freed after the call.
using TBrnBookmarkRemovedEvent =
    std::function<void(TBrnCustomPlusGutter* sender, int index, bool& flag, TPlusAnchor* anchor)>;

// What line n (counted from 0) shows when numbers are sparse: its number when
// it is the first line, every fifth, or the caret's; else ".".
QString SparseNumberText(qsizetype n, qsizetype caret);

class TBrnCustomPlusGutter : public TCustomPlusGutter
{
public:
    explicit TBrnCustomPlusGutter(QWidget* parent = nullptr);

    TBrnBookmarksChangeEvent OnBookmarksChange;
    TBrnBookmarkAddingEvent OnBookmarkAdding;
    TBrnBookmarkRemovedEvent OnBookmarkRemoved;
    // After Ctrl+digit took the caret to a bookmark: the editor moves its
    // current-line mark to the caret's paragraph.
    std::function<void()> OnCaretJumped;

    // Bookmark index set: removes it (false). When it was not on the caret's
    // line (a wrapped paragraph is one line) it is then set again at the
    // caret, which moves it there. Not set:
    // sets it at the display line and column within that line (at the text
    // offset position when the line does not exist) unless OnBookmarkAdding
    // refuses; true when it was set.
    bool ToggleBookmark(qsizetype line, qsizetype position, int index, qsizetype column);
    // ToggleBookmark on the caret's line and column.
    virtual bool ToggleBookmarkAtCaret(qsizetype position, int index);
    // Removes every set bookmark, each reported as removed.
    void ClearAllBookmarks();
    int BookmarkCount() const;
    // The text of the paragraph a bookmark stands in; empty when it is not set.
    QString BookmarkText(int index) const;

    // What the last paint showed.
    int ScrollOffset() const { return PaintedState().ScrollOffset; }
    qsizetype LineCount() const { return PaintedState().LineCount; }
    qsizetype ParagraphCount() const { return PaintedState().ParagraphCount; }
    bool WordWrapShown() const { return PaintedState().WordWrap; }
    const std::array<qsizetype, kBookmarkCount>& BookmarkLines() const { return PaintedState().BookmarkLines; }

    // The text a line shows: sparse line numbers, or with paragraph numbers
    // or under word wrap the paragraph's on its first display line and
    // nothing on the others.
    QString LabelOf(const TPlusGutterItem& item) const;
    // Where a text of that width and a bookmark image stand by the alignment.
    int TextX(int width) const;
    // The colour the numbers are painted in.
    QColor NumberColor() const;
    int BookmarkX() const;

    void EditorNotify(TCustomPlusMemo& memo, const TPlusEditorNote& note) override;

protected:
    void Paint(QPainter& painter, const QRect& area) override;
    void BookmarksChanged() override;

private:
    TPlusPos PosOfLine(qsizetype line, qsizetype position, qsizetype column) const;
    void JumpToBookmark(int index);
    void RemoveReported(int index);
    void FireChange();
    template <class Event, class... Args>
    void Fire(const Event& event, const char* name, Args&&... args);
};

class TBrnPlusGutter : public TBrnCustomPlusGutter
{
public:
    using TBrnCustomPlusGutter::TBrnCustomPlusGutter;
};

class TBrnPlusGutterAnsi : public TBrnCustomPlusGutter
{
public:
    using TBrnCustomPlusGutter::TBrnCustomPlusGutter;
};
