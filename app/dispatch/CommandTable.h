#pragma once

#include "core/dispatch/EventArgs.h"
#include "core/dispatch/EventIds.h"

#include <array>
#include <functional>
#include <memory>

class IMessageHandlerTools;
class ISearchHost;
class QMenu;
class QObject;
class QWidget;
class TOvEventHandler;

// The handler of one command. It gets the dispatcher (for sub-steps and the
// shared state), the sender, the id (one function may serve several ids) and
// the entry point's own copy of the arguments, and returns the result:
// 0 done, found or go on; 2 failed, cancelled, declined or not found.
using TMainHandler = std::function<int(TOvEventHandler&, QObject* sender, TEventId id, TMainArgs& args)>;
using TViewHandler = std::function<int(TOvEventHandler&, QObject* sender, TEventId id, TViewArgs& args)>;
using TExtHandler =
    std::function<int(TOvEventHandler&, QObject* sender, TEventId id, QString& out, TExtArgs& args)>;
using TSearchHandler = std::function<int(TOvEventHandler&, QObject* sender, TEventId id, TSearchRequest& request)>;

// The command of every id, one slot per id and entry point. The command files
// of app/commands fill it when the dispatcher is made; an id whose command
// is not registered answers 0 and does nothing, like an id without a command.
//
// Adding refuses, with std::logic_error, an id served by another entry point
// and an id that already has a handler, so two files can never both take one
// command and a command can never sit behind the wrong entry point.
class TCommandTable
{
public:
    void AddMain(TEventId id, TMainHandler handler);
    void AddView(TEventId id, TViewHandler handler);
    void AddExt(TEventId id, TExtHandler handler);
    void AddSearch(TEventId id, TSearchHandler handler);

    // Puts a handler in place of the one an id has (tests put spies in) and
    // returns the old one, which may be empty. The entry point must match.
    TMainHandler ReplaceMain(TEventId id, TMainHandler handler);
    TViewHandler ReplaceView(TEventId id, TViewHandler handler);
    TExtHandler ReplaceExt(TEventId id, TExtHandler handler);
    TSearchHandler ReplaceSearch(TEventId id, TSearchHandler handler);

    // The handler of an id for that entry point; nullptr when it has none or
    // the id belongs to another entry point.
    const TMainHandler* FindMain(TEventId id) const;
    const TViewHandler* FindView(TEventId id) const;
    const TExtHandler* FindExt(TEventId id) const;
    const TSearchHandler* FindSearch(TEventId id) const;

    // Whether any entry point has a handler for the id.
    bool HasHandler(TEventId id) const;

    // What the main window asks of the commands outside the events, filled
    // by the command files like the slots above: the window reaches the
    // commands only through the table, and the commands never see the
    // window's own headers. An empty routine does nothing.
    struct TWindowRoutines
    {
        // The "Compare With" menu filled as it opens.
        std::function<void(TOvEventHandler&, QMenu&)> FillCompareWithMenu;
        // The document changed: the procedure bar no longer matches it.
        std::function<void(QWidget* window)> MarkProcedureBarStale;
        // The search tools' host, which the results panel is made with.
        std::function<ISearchHost&(TOvEventHandler&)> SearchHost;
        // The message filter's view of the search window, type-ahead search,
        // the capture frame, the tools and the macro recorder.
        std::function<std::unique_ptr<IMessageHandlerTools>(TOvEventHandler&)> MessageTools;
        // Opens a panel of the right or bottom dock site that its command
        // fills, by the panel's name, as the panels of the last run are
        // shown again at a start: its content is made, nothing is loaded
        // into it.
        std::function<void(TOvEventHandler&, const QString& panel)> OpenToolPanel;
    };
    TWindowRoutines Window;

private:
    template <typename H>
    using TSlots = std::array<H, EventIdCount>;

    template <typename H>
    static void Add(TSlots<H>& entries, TEventEntry entry, TEventId id, H handler);
    template <typename H>
    static H Replace(TSlots<H>& entries, TEventEntry entry, TEventId id, H handler);
    template <typename H>
    static const H* Find(const TSlots<H>& entries, TEventEntry entry, TEventId id);

    TSlots<TMainHandler> m_main;
    TSlots<TViewHandler> m_view;
    TSlots<TExtHandler> m_ext;
    TSlots<TSearchHandler> m_search;
};
