/*
 * Builds the highlighting of one editor and hands its parts back by class. CreateBrnHighlighters
 * first makes the TBrnEditorHighlighting, whose constructor ties engine and memo together in both
 * directions, then stores the ANSI or the Unicode highlighters in the editor. They do not run yet:
 * that starts when a chain head is given to the engine. The destructor undoes the ties before the
 * engine goes.
 */
#include "syntax/manager/BrnEditorHighlighting.h"

#include "syntax/hilite/BrnHTMLHilit.h"
#include "syntax/hilite/BrnHilit.h"
#include "syntax/hilite/BrnRegExHilit.h"
#include "syntax/hilite/BrnURLHilit.h"

#include "editor/BrnCustomMemo.h"
#include "editor/EditorPrefs.h"

TBrnEditorHighlighting::TBrnEditorHighlighting(TBrnCustomMemo& editor)
    : Engine(editor.Memo()), m_editor(editor), m_mouse(editor.Memo(), Engine)
{
    TCustomPlusMemo& memo = editor.Memo();
    Engine.SetStyleSink(&memo);
    memo.SetStyleSource(&Engine);
    Engine.RightPressPending = [&editor] { return editor.RightButtonDown; };
    Engine.OnContext = [&editor](TPlusHighlightEngine*, int kind) { editor.OnMemoContext(kind); };
    // The editor now holds a callback into this object, so the destructor has to clear it.
    editor.HighlightContextAt = [this](qsizetype offset) { return Engine.ContextAt(offset); };
    Engine.SetUpdateMode(EditorPrefs().UpdateMode);
}

TBrnEditorHighlighting::~TBrnEditorHighlighting()
{
    // The memo outlives this by a little: it must not ask the engine for runs.
    TCustomPlusMemo& memo = m_editor.Memo();
    // Another style source may have been set since; only the engine's own registration is taken
    // back.
    if (memo.StyleSource() == &Engine)
        memo.SetStyleSource(nullptr);
    Engine.SetStyleSink(nullptr);
    Engine.OnContext = nullptr;
    m_editor.HighlightContextAt = nullptr;
    Engine.SetHighlighter(nullptr);
}

void CreateBrnHighlighters(TBrnCustomMemo& editor)
{
    // MemoKind must be settled before this call, since it alone chooses between the two sets of
    // classes.
    const bool ansi = editor.MemoKind == mkAnsi;
    editor.Highlighting = std::make_unique<TBrnEditorHighlighting>(editor);
    if (ansi) {
        editor.Hilit = std::make_unique<TBrnHilitAnsi>();
        editor.RegExHilit = std::make_unique<TBrnRegExHilitAnsi>();
        editor.HTMLHilit = std::make_unique<TBrn_HTMLHilitAnsi>();
    } else {
        editor.Hilit = std::make_unique<TBrnHilit>();
        editor.RegExHilit = std::make_unique<TBrnRegExHilit>();
        editor.HTMLHilit = std::make_unique<TBrn_HTMLHilit>();
    }
    // The cast is not checked at run time: both classes made above have to be TBrnRegExHilit or
    // derive from it.
    static_cast<TBrnRegExHilit&>(*editor.RegExHilit).SetRegExStartStop(true);

    auto url = ansi ? std::make_unique<TBrnURLHilitAnsi>() : std::make_unique<TBrnURLHilit>();
    url->OnURL = [](TUrlHighlighterU*, QString&) {};
    // The page collection puts its own handler here; until then a link
    // may open unless the right button is down.
    url->OnURLLaunch = [&editor](TUrlHighlighterU*, QString&) { return !editor.RightButtonDown; };
    url->SetPriority(true);
    editor.URLHilit = std::move(url);

    if (ansi) {
        auto img = std::make_unique<TBrnImgHighlighter>();
        img->SetPriority(true);
        editor.ImgHilit = std::move(img);
    }
}

// Like the getters below, gives nullptr both for an empty slot and for an object of another class,
// so callers test the result.
TBrnEditorHighlighting* HighlightingOf(TBrnCustomMemo& editor)
{
    return dynamic_cast<TBrnEditorHighlighting*>(editor.Highlighting.get());
}

TBrnHilit* HilitOf(TBrnCustomMemo& editor)
{
    return dynamic_cast<TBrnHilit*>(editor.Hilit.get());
}

TBrnRegExHilit* RegExHilitOf(TBrnCustomMemo& editor)
{
    return dynamic_cast<TBrnRegExHilit*>(editor.RegExHilit.get());
}

TBrn_HTMLHilit* HTMLHilitOf(TBrnCustomMemo& editor)
{
    return dynamic_cast<TBrn_HTMLHilit*>(editor.HTMLHilit.get());
}

TBrnURLHilit* URLHilitOf(TBrnCustomMemo& editor)
{
    return dynamic_cast<TBrnURLHilit*>(editor.URLHilit.get());
}

TBrnImgHighlighter* ImgHilitOf(TBrnCustomMemo& editor)
{
    return dynamic_cast<TBrnImgHighlighter*>(editor.ImgHilit.get());
}
