#include "editor/EditorPrefs.h"

#include <memory>

TBrnMemoPrefs& EditorPrefs()
{
    if (!MemoPrefs) {
        // Only when an editor is made while the program holds no preferences:
        // this one then becomes the single instance, until preferences are
        // made on purpose (a test's own, say).
        static std::unique_ptr<TBrnMemoPrefs> own;
        own = std::make_unique<TBrnMemoPrefs>();
        own->StandIn();
    }
    if (!MemoPrefs->Loaded)
        MemoPrefs->LoadFromRegistry();
    return *MemoPrefs;
}
