// Large blocks on huge pages.
//
// An editor of large files moves whole texts around: the text of a document,
// its undo copy, its encoded bytes. Each such block is fresh memory from the
// kernel, which hands it out a 4 KiB page at a time, one fault per page; on
// virtual machines a fault can cost tens of microseconds, so that filling a
// fresh 40 MB block takes most of a second where copying into touched memory
// takes milliseconds. With transparent huge pages left to programs that ask
// for them (the usual "madvise" setting), the C library asks for them only
// when its tunable says so, and tunables are read once, as a process starts.
// So a process linked with this file restarts itself once, before main, with
// the tunable added; what the user had set is put back for the programs it
// starts in turn, and so is the process's name, which the kernel takes from
// the path started ("exe" for /proc/self/exe) and process lists show.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kTunable = "glibc.malloc.hugetlb=1";
// Set across the restart: the user's own tunables, or nothing when unset.
constexpr const char* kRestarted = "ORVANTA_LARGE_PAGES_RESTARTED";
constexpr const char* kSaved = "ORVANTA_SAVED_GLIBC_TUNABLES";
constexpr const char* kSavedName = "ORVANTA_SAVED_PROCESS_NAME";

bool HugePagesOnRequest()
{
    FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!file)
        return false;
    char mode[128] = {};
    const bool read = std::fgets(mode, sizeof mode, file) != nullptr;
    std::fclose(file);
    // "always" needs no request and "never" grants none.
    return read && std::strstr(mode, "[madvise]") != nullptr;
}

void RestoreTunables()
{
    if (const char* saved = std::getenv(kSaved))
        setenv(kTunables, saved, 1);
    else
        unsetenv(kTunables);
    unsetenv(kSaved);
    unsetenv(kRestarted);
    if (const char* name = std::getenv(kSavedName)) {
        if (*name)
            prctl(PR_SET_NAME, name, 0, 0, 0);
        unsetenv(kSavedName);
    }
}

void RestartWithLargePages(int /*argc*/, char** argv, char** /*envp*/)
{
    if (std::getenv(kRestarted)) {
        RestoreTunables();
        return;
    }
    if (std::getenv("ORVANTA_NO_LARGE_PAGES") || !argv || !HugePagesOnRequest())
        return;
    const char* current = std::getenv(kTunables);
    if (current && std::strstr(current, "glibc.malloc.hugetlb"))
        return; // the user's own choice stands
    std::string tunables = current && *current ? std::string(current) + ":" + kTunable : std::string(kTunable);
    if (current)
        setenv(kSaved, current, 1);
    char name[17] = {};
    if (prctl(PR_GET_NAME, name, 0, 0, 0) == 0)
        setenv(kSavedName, name, 1);
    setenv(kRestarted, "1", 1);
    setenv(kTunables, tunables.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not restarted (no /proc, the file replaced): run as it is.
    const int error = errno;
    RestoreTunables();
    errno = error;
}

} // namespace

// Run by the C library before main, with the program's arguments.
__attribute__((section(".init_array"), used)) static void (*const g_restartWithLargePages)(int, char**, char**) =
    &RestartWithLargePages;
