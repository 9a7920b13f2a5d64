#include "core/settings/SharedUnitsBuild.h"

#include <atomic>

namespace {

// Read from the bracket watch's thread as well.
std::atomic<bool> g_libraryBuild{false};

} // namespace

bool SyntaxEditorLibraryBuild()
{
    return g_libraryBuild.load(std::memory_order_relaxed);
}

void SetSyntaxEditorLibraryBuild(bool on)
{
    g_libraryBuild.store(on, std::memory_order_relaxed);
}
