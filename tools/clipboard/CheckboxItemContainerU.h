#pragma once

#include "tools/clipboard/brnClipboardItem.h"

#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QScrollArea>
#include <QString>

#include <functional>
#include <vector>

// The clipboard history's list: one TbrnClipboardItem per copied text or
// picture, the newest on top, 49 pixels apart (45 high and 4 between).
// Entries are never removed one by one and their number is not limited; the
// history lives in memory only.
//
// Wiring in the main window (CLipboardContainer in dxClipboardDockPanel):
// - On a clipboard change that DecideClipboardCapture accepts, AddItem(ckText,
//   the text, {}, ClipboardItemImageList's image 0) or AddItem(ckPicture, {},
//   the clipboard's picture, image 1). Errors there are swallowed: the list
//   keeps the entries made before.
// - OnHintPress(entry, text, picture): with no picture, evInsertText (134)
//   with S the text, then evFocusEditor (99); with a picture,
//   evShowBottomPanel (206) with I1 1, J1 3, J2 3, then evPasteImage (30)
//   with the entry as Sender.
// - OnImageEnter(entry): evShowImagePreview (91) with the entry as Sender;
//   OnImageLeave: evHideImagePreview (92).
// A picture entry carries its full picture as the QObject property "picture",
// which is what 30 and 91 read from their Sender.
class TCheckboxItemContainer : public QScrollArea
{
    Q_OBJECT

public:
    explicit TCheckboxItemContainer(QWidget* parent = nullptr);
    ~TCheckboxItemContainer() override;

    // A new entry on top of the list, every older one 49 pixels further down;
    // the list scrolls to the top. A picture entry needs a picture: with none
    // (or an unknown kind) nothing is added and the answer is none.
    TbrnClipboardItem* AddItem(TClipItemKind kind, const QString& text, const QImage& picture,
                               const QIcon& glyph);
    // Frees every entry; the next one is placed at the top again.
    void ClearItems();
    void RepaintItems();

    int Count() const { return int(m_items.size()); }
    // The entries in the order added (the newest last).
    const std::vector<TbrnClipboardItem*>& Items() const { return m_items; }
    TbrnClipboardItem* SelectedItem() const { return m_selected; }
    void SetSelectedItem(TbrnClipboardItem* item);
    // The top of the newest entry.
    int NextTop() const { return m_nextTop; }
    // Where an entry's top is in the list's content (its own y() is within an
    // inner holder).
    int TopOf(const TbrnClipboardItem* entry) const;

    // An entry's button was pressed: its Text, and for a picture entry its
    // picture (none for a text entry).
    std::function<void(TbrnClipboardItem* entry, const QString& text, const QImage* picture)>
        OnHintPress;
    // The mouse entered or left a picture entry's thumbnail.
    std::function<void(TbrnClipboardItem* entry)> OnImageEnter;
    std::function<void(TbrnClipboardItem* entry)> OnImageLeave;

    // Where entries take their time stamp from; the current local time
    // unless a test fixes it.
    std::function<QDateTime()> Clock;

protected:
    void resizeEvent(QResizeEvent* event) override;

    // Held while an entry's handler runs: entries cleared meanwhile are freed
    // once it returns, not under the entry's own feet.
    struct TBusy
    {
        explicit TBusy(TCheckboxItemContainer& list) : List(list) { ++List.m_busy; }
        ~TBusy() { --List.m_busy; }
        TCheckboxItemContainer& List;
    };

private:
    friend class TbrnClipboardItem;
    int EntryWidth() const;
    bool ScrollBarShows() const;
    void PlaceItems();
    void FitContent();

    void Grow();
    void ShowVisibleItems();

    QWidget* m_content;
    // Holds the entries, each at a fixed place counted from its bottom, and
    // moves down one place per new entry: an addition then moves one widget
    // instead of every older entry. Its room doubles when full.
    QWidget* m_stack;
    int m_capacity = 0;
    // Only the entries in view (and a few around) are shown: every shown
    // widget costs each repaint of the list, hidden ones next to nothing.
    size_t m_shownFrom = 0; // indices into m_items, the range shown
    size_t m_shownTo = 0;
    std::vector<TbrnClipboardItem*> m_items;
    TbrnClipboardItem* m_selected = nullptr;
    int m_nextTop = 0;
    int m_busy = 0;
    bool m_scrollBarShown = false; // when the entries were last given their width
    int m_height = 0; // of the entries, from the top of the newest to the bottom of the oldest
};
