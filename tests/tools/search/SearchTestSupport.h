/*
 * Lets search tests run without the real program around the search code. A test fills in the
 * pages, result frame, owner and search answer it needs, hands the host to the search code and
 * then reads the recorded calls back. The fixture adds the texts of the messages shown, taken from
 * the scripted dialogs' log.
 */
#pragma once
// Editors of both kinds in a fresh config and data folder, scripted dialogs
// and a search host that records what the search code asks of the program.

#include "editor/EditorTestSupport.h"

#include "editor/BrnMemo.h"
#include "tools/search/BrnSearchManager.h"

#include <memory>

// Calls are logged in the order they arrive, but Caption keeps its last value alone. The pointers
// are plain ones that the host never deletes, so a test must keep their objects alive while it
// uses them.
class TRecordingSearchHost : public ISearchHost
{
public:
    void SetStatusText(const QString& text) override { Status << text; }
    void FocusEditor(TBrnCustomMemo* editor) override { Focused.push_back(editor); }
    int Find(TBrnCustomMemo* target, const TSearchRequest& request) override
    {
        // The call is logged before the answer is worked out, so FindAnswer already sees it in
        // Finds. Without a FindAnswer the result is 1.
        Finds.push_back({target, request});
        return FindAnswer ? FindAnswer(target, request) : 1;
    }
    TSearchPage CurrentPage() override { return Current; }
    std::vector<TSearchPage> AllPages() override { return Pages; }
    void ShowBottomPanel(int page) override { BottomPanel.push_back(page); }
    void SetSearchResultsCaption(const QString& caption) override { Caption = caption; }
    void AddTempFile(const QString& fileName) override { TempFiles << fileName; }
    TSearchResultFrame* ResultFrame() override { return Frame; }
    QWidget* OwnerWindow() override { return Owner; }

    struct TFindCall {
        TBrnCustomMemo* Target;
        TSearchRequest Request;
    };
    QStringList Status;
    std::vector<TBrnCustomMemo*> Focused;
    std::vector<TFindCall> Finds;
    std::function<int(TBrnCustomMemo*, const TSearchRequest&)> FindAnswer;
    TSearchPage Current;
    std::vector<TSearchPage> Pages;
    std::vector<int> BottomPanel;
    QString Caption;
    QStringList TempFiles;
    TSearchResultFrame* Frame = nullptr;
    QWidget* Owner = nullptr;
};

inline std::unique_ptr<TBrnCustomMemo> MakeEditor(TBrnMemoKind kind)
{
    if (kind == mkAnsi)
        return std::make_unique<TBrnMemoAnsi>();
    return std::make_unique<TBrnMemo>();
}

class SearchTest : public EditorTest
{
protected:
    // The messages shown so far.
    QStringList Messages() const
    {
        QStringList texts;
        // Entries of other kinds are skipped, so an index here can differ from one in
        // dialogs.Shown().
        for (const auto& shown : dialogs.Shown())
            if (shown.Kind == TFakeDialogService::dkMessage)
                texts << shown.Message.Message;
        return texts;
    }
};
