#pragma once
// Type-ahead search: each typed character extends the search text and the
// editor jumps to the first hit after the point where the search started; a
// character that leads to no hit is refused. Fed with keys by the
// application's key filter while it is active.

#include "platform/ui/KeyTable.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class ISearchHost;
class TBrnCustomMemo;

class TFastSearch
{
public:
    // Message codes the key filter hands over.
    static constexpr unsigned KeyDown = 0x0100;
    static constexpr unsigned Char = 0x0102;
    static constexpr unsigned LeftButtonDown = 0x0201;
    static constexpr unsigned RightButtonDown = 0x0204;

    // Starts on the editor (either kind); ends the search when it runs.
    void StartSearch(ISearchHost& host, TBrnCustomMemo* memo);
    void EndSearch();
    // True: the key was consumed and must not reach the editor.
    bool ProcessKey(unsigned msg, unsigned key, TShiftState shift = {});

    bool Active() const { return m_active; }
    TBrnCustomMemo* Memo() const;
    const QString& SearchText() const { return m_searchText; }
    qint64 StartLine = 0;
    qint64 StartColumn = 0;

private:
    ISearchHost* m_host = nullptr;
    TBrnCustomMemo* m_memo = nullptr;
    QPointer<QWidget> m_widget; // the editor's widget, to see it go
    QString m_searchText;
    bool m_active = false;
};

extern TFastSearch FastSearch;
