#pragma once

#include "app/dispatch/FakeServices.h"
#include "app/dispatch/OvEventHandlerU.h"
#include "core/routines/BrnRoutines.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FakeDialogService.h"
#include "support/TempFolders.h"

#include <memory>
#include <vector>

// A dispatcher on fake services and scripted dialogs, in a fresh data folder,
// with spies that stand in for the commands a test watches.
class DispatcherTest : public TempFoldersTest
{
protected:
    // One command that reached a spy.
    struct TCall
    {
        TEventEntry Entry = TEventEntry::None;
        TEventId Id{};
        QObject* Sender = nullptr;
        QString S; // S, or S1 of a view event
        int J1 = 0;
        int J2 = 0;
        int J3 = 0;
    };

    // Puts a spy in place of the command of id (whatever entry point serves
    // it); the spy records the call and returns result.
    void Spy(TEventId id, int result = 0)
    {
        auto& calls = m_calls;
        switch (EventEntry(id)) {
        case TEventEntry::Main:
            D->Commands().ReplaceMain(id, [&calls, result](TOvEventHandler&, QObject* s, TEventId i, TMainArgs& a) {
                calls.push_back({TEventEntry::Main, i, s, a.S, a.J1, a.J2, a.J3});
                return result;
            });
            break;
        case TEventEntry::View:
            D->Commands().ReplaceView(id, [&calls, result](TOvEventHandler&, QObject* s, TEventId i, TViewArgs& a) {
                calls.push_back({TEventEntry::View, i, s, a.S1, a.J1, a.J2, 0});
                return result;
            });
            break;
        case TEventEntry::Ext:
            D->Commands().ReplaceExt(id,
                                     [&calls, result](TOvEventHandler&, QObject* s, TEventId i, QString&, TExtArgs& a) {
                                         calls.push_back({TEventEntry::Ext, i, s, a.S, a.J1, a.J2, a.J3});
                                         return result;
                                     });
            break;
        case TEventEntry::Search:
            D->Commands().ReplaceSearch(id, [&calls, result](TOvEventHandler&, QObject* s, TEventId i, TSearchRequest&) {
                calls.push_back({TEventEntry::Search, i, s});
                return result;
            });
            break;
        case TEventEntry::None:
            break;
        }
    }

    const std::vector<TCall>& Calls() const { return m_calls; }
    std::vector<TEventId> CalledIds() const
    {
        std::vector<TEventId> ids;
        for (const TCall& call : m_calls)
            ids.push_back(call.Id);
        return ids;
    }
    void ClearCalls() { m_calls.clear(); }

private:
    // The data folder is kept once worked out; each test has its own.
    struct TFreshDataFolder
    {
        TFreshDataFolder() { ClearDataFolderCache(); }
        ~TFreshDataFolder() { ClearDataFolderCache(); }
    };
    TFreshDataFolder m_freshDataFolder;
    std::vector<TCall> m_calls;

protected:
    TFakeServices Fakes;
    TFakeDialogService Dialogs;
    TScopedDialogService UseDialogs{&Dialogs};
    std::unique_ptr<TOvEventHandler> D = std::make_unique<TOvEventHandler>(Fakes.Services());
};
