/*
 * Passes the dispatcher's highlighting calls on to the highlighting manager, after finding the
 * concrete memo behind the editor interface's object.
 */
#include "app/dispatch/HighlightingAdapter.h"

#include "app/pages/PageManagerU.h"
#include "editor/BrnMemo.h"
#include "syntax/manager/BrnMemoHilitManager.h"

void TBrnHighlightingAdapter::ReplaceSyntaxDoc(const QString& className, const TXMLSyntaxDoc& doc)
{
    m_manager.ReplaceSyntaxDoc(className, doc);
}

void TBrnHighlightingAdapter::SetMemoHighlight(IEditorAccess& editor)
{
    TBrnCustomMemo* memo = EditorOfObject(editor.Object());
    // A failed cast gives null, as does a cast of a null memo, so an object that is neither kind
    // of memo leaves the manager uncalled.
    if (auto* unicode = dynamic_cast<TBrnMemo*>(memo))
        m_manager.SetMemoHighlight(unicode, nullptr);
    else if (auto* ansi = dynamic_cast<TBrnMemoAnsi*>(memo))
        m_manager.SetMemoHighlight(nullptr, ansi);
}

void TBrnHighlightingAdapter::RemoveMemoHighlight(IEditorAccess& editor, bool reapply)
{
    TBrnCustomMemo* memo = EditorOfObject(editor.Object());
    if (!memo)
        return;
    memo->ClearMainHighlighter();
    memo->ClearHTMLHighlighter();
    if (reapply && memo->Highlighting)
        memo->Highlighting->ReHighlightAll();
}
