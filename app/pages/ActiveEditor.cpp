/*
 * Finds the page collection, the active editor and the focused editor, and spreads the overwrite
 * state over the open editors. The page lookups rest on a cast of the dispatcher's page service;
 * when that is another implementation, the list is null and the functions built on it return null
 * or stop.
 */
#include "app/pages/ActiveEditor.h"

#include "app/dispatch/OvEventHandlerU.h"
#include "app/pages/PageCollectionU.h"
#include "app/pages/PageManagerU.h"
#include "editor/BrnCustomMemo.h"

#include <QApplication>

TPageCollectionManager* PageList(TOvEventHandler& d)
{
    return dynamic_cast<TPageCollectionManager*>(&d.Pages());
}

TBrnCustomMemo* ActiveMemo(TOvEventHandler& d)
{
    TPageCollectionManager* pages = PageList(d);
    return pages ? pages->GetActiveMemo() : nullptr;
}

void SetOverwriteEverywhere(TOvEventHandler& d, bool overwrite)
{
    // Stored before the early return, so the state is kept without a page collection too.
    d.State().Overwrite = overwrite;
    TPageCollectionManager* pages = PageList(d);
    if (!pages)
        return;
    for (int i = 0; i < pages->Count(); ++i)
        if (auto* page = qobject_cast<TEditorParentFrm*>(pages->Page(i)))
            for (TBrnCustomMemo* editor : {page->MainEditor(), page->SplitEditor()})
                if (editor)
                    editor->Memo().SetOverwrite(overwrite);
}

bool MemoHasFocus(TBrnCustomMemo& editor)
{
    const QWidget* memo = EditorWidget(editor);
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, hence the separate comparison.
    return focus && (focus == memo || memo->isAncestorOf(focus));
}

TBrnCustomMemo* FocusedMemo()
{
    // The editor's text area has the focus, or the editor around it.
    for (QObject* object = QApplication::focusWidget(); object; object = object->parent())
        if (TBrnCustomMemo* editor = EditorOfObject(object))
            return editor;
    return nullptr;
}
