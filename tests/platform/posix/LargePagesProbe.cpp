// Started by LargePagesTest: prints the tunables the process sees and how
// much of a large, touched block lies on huge pages, and its process name.

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    std::printf("tunables=%s\n", tunables ? tunables : "<unset>");
    const size_t size = size_t(8) << 20;
    auto* block = static_cast<volatile char*>(std::malloc(size));
    for (size_t i = 0; i < size; i += 4096)
        block[i] = char(i);
    long hugeKb = 0;
    if (FILE* file = std::fopen("/proc/self/smaps_rollup", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file))
            if (std::strncmp(line, "AnonHugePages:", 14) == 0)
                hugeKb = std::atol(line + 14);
        std::fclose(file);
    }
    std::printf("hugekb=%ld\n", hugeKb);
    char name[64] = {};
    if (FILE* file = std::fopen("/proc/self/comm", "r")) {
        if (std::fgets(name, sizeof name, file))
            name[std::strcspn(name, "\n")] = 0;
        std::fclose(file);
    }
    std::printf("name=%s\n", name);
    std::free(const_cast<char*>(block));
    return 0;
}
