// Fuzz targets that misbehave on purpose, one way each, for the test of scripts/fuzz.sh.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace {
// A store the compiler must keep, so the allocation cannot be optimised away.
[[maybe_unused]] void* volatile g_sink = nullptr;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)data;
#if defined(VEMTORA_PROBE_hang)
    (void)size;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1)); // an input that never ends
    }
#elif defined(VEMTORA_PROBE_leak)
    g_sink = std::malloc(size + 32); // lost at the next input
    g_sink = nullptr;
#else
    if (size > 0) {
        g_sink = std::malloc(size);
        std::free(g_sink);
        g_sink = nullptr;
    }
#endif
    return 0;
}
