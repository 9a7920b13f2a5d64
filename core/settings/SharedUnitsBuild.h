#pragma once

// The syntax editor library runs its own copy of the shared editor units, and
// that copy keeps a few behaviours of its own: a new Unicode editor has no
// encoding chosen, Alt with Shift is swallowed as Alt alone is, the bracket
// watch waits a plain number of milliseconds, a highlighter that cannot be
// cleared reports it, and the highlighting log counts its steps its own way.
// The library switches this on once when it starts; the program never does.
bool SyntaxEditorLibraryBuild();
void SetSyntaxEditorLibraryBuild(bool on);
