/*
 * Stands in for the window, the popup, the bookmark store and the timers a page collection works
 * with, and keeps what the calls passed so that a test can look at it afterwards. Calls whose
 * arguments matter are appended to vectors, states keep their last value, and plain requests are
 * counted. TFakePageServices owns one of each and hands out a table of pointers to them, so it
 * must live longer than the collection built from that table.
 */
#pragma once

#include "app/dispatch/OneShotTimer.h"
#include "core/dispatch/PageServices.h"

#include <QStringList>

#include <vector>

// Recording stand-ins for the services of the pages, for tests.

class TFakePagesWindow : public IPagesWindow
{
public:
    struct TMenu
    {
        bool Compare = false;
        QPoint Pos;
    };
    struct TCompareLine
    {
        // Both sides go into one vector, told apart by this flag, so the order of left and right
        // calls stays visible.
        bool Left = true;
        QString Text;
        int Paragraph = 0;
    };

    void PopupEditorMenu(bool compareMenu, QPoint globalPos) override { Menus.push_back({compareMenu, globalPos}); }
    void EnableHistoryButton(THistoryButton button, bool enabled) override
    {
        // The enum's value is the array index, so it must stay within 0 to 2.
        HistoryButtons[static_cast<int>(button)] = enabled ? 1 : 0;
    }
    void SetBulletButtonDown(bool down) override { BulletDown = down; }
    void SetCancelAltFocus(bool cancel) override { CancelAltFocus = cancel; }
    void MarkProcedureListStale() override { ++StaleMarks; }
    void SetCompareLeftLine(const QString& text, int paragraph) override
    {
        CompareLines.push_back({true, text, paragraph});
    }
    void SetCompareRightLine(const QString& text, int paragraph) override
    {
        CompareLines.push_back({false, text, paragraph});
    }
    void RepaintCompareOverview() override { ++OverviewRepaints; }
    QIcon TabIcon(int imageIndex) const override
    {
        IconsAsked.push_back(imageIndex);
        return {};
    }

    std::vector<TMenu> Menus;
    // Back, forward, centre: -1 never set, 0 disabled, 1 enabled.
    int HistoryButtons[3] = {-1, -1, -1};
    bool BulletDown = false;
    bool CancelAltFocus = false;
    int StaleMarks = 0;
    std::vector<TCompareLine> CompareLines;
    int OverviewRepaints = 0;
    // Mutable because TabIcon is const and still has to record its calls.
    mutable std::vector<int> IconsAsked;
};

class TFakeSelectionPopup : public ISelectionPopup
{
public:
    bool Visible() const override { return Shown; }
    bool Blocked() const override { return IsBlocked; }
    void SetBlocked(bool blocked) override { IsBlocked = blocked; }
    bool Hover() const override { return IsHover; }
    void SetHover(bool hover) override { IsHover = hover; }
    void ShowAt(QPoint globalPos) override
    {
        // ShowAt and Hide both keep this flag, so the code under test sees through Visible() the
        // state its own calls led to.
        Shown = true;
        ShownAt.push_back(globalPos);
    }
    QSize Size() const override { return PopupSize; }
    void Hide() override
    {
        Shown = false;
        // Counts a call on a popup that is hidden already as well.
        ++Hides;
    }

    bool Shown = false;
    bool IsBlocked = false;
    bool IsHover = false;
    std::vector<QPoint> ShownAt;
    QSize PopupSize{200, 30};
    int Hides = 0;
};

class TFakeBookmarkHandler : public IBookmarkHandler
{
public:
    struct TStored
    {
        // A plain pointer to the editor that was passed in: compare it, but do not follow it once
        // that editor is gone.
        TBrnCustomMemo* Editor = nullptr;
        int Index = 0;
        int Paragraph = 0;
        int Position = 0;
        int Column = 0;
        bool RewriteAll = false;
    };

    void StoreBookmark(TBrnCustomMemo& editor, int index, int paragraph, int position, int column,
                       bool rewriteAll) override
    {
        Stored.push_back({&editor, index, paragraph, position, column, rewriteAll});
    }
    void SetActiveMemo(TBrnCustomMemo* editor) override { Active.push_back(editor); }
    void StoreMovedBookmarks(TBrnCustomMemo& editor) override { Moved.push_back(&editor); }

    std::vector<TStored> Stored;
    std::vector<TBrnCustomMemo*> Moved;
    std::vector<TBrnCustomMemo*> Active;
};

// Every fake at once, with the class selections recorded:
//
//   TFakePageServices fakes;
//   TPageCollectionManager pages(fakes.Services());
struct TFakePageServices
{
    struct TClassSelection
    {
        QString ClassName;
        int Tag = 0;
    };

    TManualTimerFactory Timers;
    TFakePagesWindow Window;
    TFakeSelectionPopup Popup;
    TFakeBookmarkHandler Bookmarks;
    std::vector<TClassSelection> ClassSelections;

    TPageServices Services()
    {
        // The pointers and the captured this refer to this very object, so a copy of the struct
        // does not receive the calls made through a table taken from the first one.
        return {.Timers = &Timers,
                .Window = &Window,
                .SelectionPopup = &Popup,
                .Bookmarks = &Bookmarks,
                .SelectDocClass = [this](const QString& className, int tag) {
                    ClassSelections.push_back({className, tag});
                }};
    }
};
