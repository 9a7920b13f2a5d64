#include "editor/EditorPrefs.h"

#include <memory>

TBrnMemoPrefs& EditorPrefs()
{
    if (!MemoPrefs) {
        // Only when an editor is made while the program holds no preferences:
        // this one then becomes the single instance.
        static std::unique_ptr<TBrnMemoPrefs> own;
        own = std::make_unique<TBrnMemoPrefs>();
    }
    if (!MemoPrefs->Loaded)
        MemoPrefs->LoadFromRegistry();
    return *MemoPrefs;
}
