#pragma once
// What every editor gets for its highlighting when it is made: the highlight
// engine that runs its chain and is its memo's style source, the mouse
// adapter that hands clicks to the chain, and the editor's own live-spelling
// member, which reads the settings of the highlighting manager's shared one
// of its kind. Nothing of an editor's chain is shared with another editor.
//
// CreateBrnHighlighters is the program's maker for EditorServices(): it gives
// a new editor this and its highlighters (keyword, regular-expression,
// markup, link and, in the ANSI editor, image-link).

#include "editor/EditorParts.h"
#include "platform/memo/PlusHighlightEngine.h"
#include "platform/memo/PlusHilitMouse.h"
#include "platform/memo/PlusLiveSpell.h"

class TBrnCustomMemo;
class TBrnHilit;
class TBrnRegExHilit;
class TBrn_HTMLHilit;
class TBrnURLHilit;
class TBrnImgHighlighter;

class TBrnEditorHighlighting : public IBrnHighlighting
{
public:
    explicit TBrnEditorHighlighting(TBrnCustomMemo& editor);
    ~TBrnEditorHighlighting() override;
    TBrnEditorHighlighting(const TBrnEditorHighlighting&) = delete;
    TBrnEditorHighlighting& operator=(const TBrnEditorHighlighting&) = delete;

    void ReHighlightAll() override { Engine.ReHighlightAll(); }
    void SetUpdateMode(int mode) override { Engine.SetUpdateMode(mode); }

    TPlusHighlightEngine Engine;
    TLiveSpellHighlighterU LiveSpell;

private:
    TBrnCustomMemo& m_editor;
    TPlusHilitMouse m_mouse;
};

// Makes the highlighting and the highlighters of a new editor.
void CreateBrnHighlighters(TBrnCustomMemo& editor);

// The parts of an editor, as the classes the makers above gave it; nullptr
// for an editor made without them.
TBrnEditorHighlighting* HighlightingOf(TBrnCustomMemo& editor);
TBrnHilit* HilitOf(TBrnCustomMemo& editor);
TBrnRegExHilit* RegExHilitOf(TBrnCustomMemo& editor);
TBrn_HTMLHilit* HTMLHilitOf(TBrnCustomMemo& editor);
TBrnURLHilit* URLHilitOf(TBrnCustomMemo& editor);
TBrnImgHighlighter* ImgHilitOf(TBrnCustomMemo& editor);
