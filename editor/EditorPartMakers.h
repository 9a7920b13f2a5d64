#pragma once
// The program's gutters, folding handlers, rulers and its one completion
// popup, made for the editors through EditorServices().
//
//   InstallEditorParts();      // at start-up, once the application exists
//   ... editors made now get a gutter and a folding handler of their kind,
//       a ruler on their first ToggleRuler, and share the popup ...
//   RemoveEditorParts();       // at shutdown: the popup keeps its size and goes
//
// An editor's gutter is made in the editor's parent widget (the page panel):
// the page places it at the editor's left, and its ruler above the editor.

class QWidget;
class TBrnCustomMemo;
class TBrnCustomPlusGutter;
class TBrnMemoCCPopup;
class TbrnCustomMemoRuler;

void InstallEditorParts();
void RemoveEditorParts();

// The completion popup; nullptr outside InstallEditorParts..RemoveEditorParts.
// Its missing-file question (OnCCFileMissing) is CCMissingDocument unless the
// program binds another.
TBrnMemoCCPopup* CCPopup();

// An editor's own gutter and ruler, nullptr when it has none (yet).
TBrnCustomPlusGutter* GutterOf(const TBrnCustomMemo& editor);
TbrnCustomMemoRuler* RulerOf(const TBrnCustomMemo& editor);
