#pragma once
// The search hooks of the key filter, and what program end and new pages
// ask of the search tools.

#include "app/shared/MessageTools.h"

class ISearchHost;
class TOvEventHandler;

// How the search tools reach the program: the one host, bound to the
// dispatcher (the main window hands it to the results panel).
ISearchHost& SearchHostOf(TOvEventHandler& dispatcher);

// The key filter's view of the search dialog, the last search texts,
// type-ahead search and the capture frame.
class TSearchMessageTools : public IMessageHandlerTools
{
public:
    explicit TSearchMessageTools(TOvEventHandler* dispatcher = nullptr) : m_dispatcher(dispatcher) {}

    bool SearchWindowVisible() const override;
    void CloseSearchWindow() override;
    void EnsureSearchWindow() override;
    TSearchWindowOptions SearchOptions() const override;
    QString LastSearchText() const override;
    QString LastSearchTextAnsi() const override;
    bool FastSearchActive() const override;
    bool FastSearchProcessKey(int msg, int key, TShiftState shift) override;
    void FastSearchEnd() override;
    // The capture frame is the active window: its keys are its own.
    bool CaptureEditFocused() const override;
    std::unique_ptr<IToolRunner> CreateToolRunner(const TToolRunRequest& request) override;
    // Passed on to the macro recorder.
    void MacroKey(const TKeyInput& key, bool& handled) override;

private:
    TOvEventHandler* m_dispatcher;
};

// A new document or page ends type-ahead search.
void EndTypeAheadSearch();
// Ends type-ahead search and frees the search dialog (program end).
void FreeSearchTools();
