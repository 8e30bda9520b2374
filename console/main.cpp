// VemtoraConsole: one request from the command line through libvemtora.so. Prints the last
// JSON answer the library delivered (Base64, as delivered) and a line end, and exits with
// what vemtora_request returned. Starts the updater first unless one runs.

#include <cerrno>
#include <cstdio>
#include <malloc.h>
#include <string>
#include <system_error>
#include <thread>

#include "console/console.h"
#include "gateway/gateway.h"
#include "platform/platform.h"
#include "service/vemtora.h"

namespace {

constexpr const char* kLibraryName = "libvemtora.so";
constexpr const char* kUpdaterName = "VemtoraUpdate";
// The library or one of its entries is missing; 1 is the library's own failure result.
constexpr int kExitLibraryMissing = 2;
// glibc's own starting threshold, kept fixed.
constexpr int kMmapThreshold = 128 * 1024;

std::string gInputJson;
std::string g_responseJson;

// The library may answer several times during one request; the last answer wins.
int on_response_json(std::string answer) {
    g_responseJson = std::move(answer);
    return 1;
}

// Runs when the library goes out of use, on every path.
class KeepLoaded {
public:
    explicit KeepLoaded(platform::DynamicLibrary& library) : library_(library) {}
    ~KeepLoaded() { library_.keep_loaded(); }
    KeepLoaded(const KeepLoaded&) = delete;
    KeepLoaded& operator=(const KeepLoaded&) = delete;

private:
    platform::DynamicLibrary& library_;
};

void print_line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void start_updater(const std::string& program_dir) {
    if (is_process_running(kUpdaterName)) {
        return;
    }
    write_log(gbk_text("@@@@@@@@@@@@@@@@ VemtoraConsole.exe调用VemtoraUpdate.exe异步检查更新 "
                       "@@@@@@@@@@@@@@@@@@@@@@"),
              kLogInfo);
    // Detached, streams on /dev/null: a caller reading our output to its end never waits
    // for the updater. A failed start changes nothing.
    platform::start_detached(program_dir + "/" + kUpdaterName, {});
}

// The updater check walks every process of the machine (milliseconds on a busy till); it
// runs beside the library's load, which it does not depend on. Joined before the load is
// logged, so the log reads as it always did: the updater's line, then the load's.
class UpdaterStart {
public:
    explicit UpdaterStart(const std::string& program_dir) {
        try {
            worker_ = std::thread(start_updater, program_dir);
        } catch (const std::system_error&) {
            start_updater(program_dir);
        }
    }
    ~UpdaterStart() { join(); }
    UpdaterStart(const UpdaterStart&) = delete;
    UpdaterStart& operator=(const UpdaterStart&) = delete;
    void join() {
        if (worker_.joinable()) {
            worker_.join();
        }
    }

private:
    std::thread worker_;
};

int run_request(int argc, char** argv) {
    const std::string program_dir = exe_dir();
    write_log(gbk_text("@@@@@@@@@@@@@@@@ 启动VemToraConsole.exe @@@@@@@@@@@@@@@@@@@@@@"),
              kLogInfo);
    UpdaterStart updater(program_dir);
    platform::DynamicLibrary library;
    const bool loaded = library.open(kLibraryName);
    updater.join();
    write_log(std::string("Load ") + kLibraryName, kLogInfo);
    if (!loaded) {
        write_log(std::string("Can not load ") + kLibraryName + ": " + library.error(),
                  kLogError);
        return kExitLibraryMissing;
    }
    // Both entries are bound before either is called: a library that lacks one runs nothing.
    auto register_json = library.entry<VemtoraResponseJsonCallbackFn>(
        "vemtora_responseJson_callback");
    if (!register_json) {
        write_log("Can not find vemtora_responseJson_callback in " + std::string(kLibraryName) +
                      ": " + library.error(),
                  kLogError);
        return kExitLibraryMissing;
    }
    auto request = library.entry<VemtoraRequestFn>("vemtora_request");
    if (!request) {
        write_log("Can not find vemtora_request in " + std::string(kLibraryName) + ": " +
                      library.error(),
                  kLogError);
        return kExitLibraryMissing;
    }
    register_json(on_response_json);
    // From here library code has run: its windows and threads may still hold code of it, so
    // it stays loaded until the process ends.
    const KeepLoaded keep(library);

    if (argc < 2) {
        print_line("Should input at least one parameter");
        return 0;
    }
    gInputJson = argv[1];
    const int result = request(gInputJson);
    const int last_error = errno;
    write_log("after handler(gInputJson)", kLogConsoleDebug);
    write_log(g_responseJson, kLogConsoleDebug);
    write_log("GetLastError Error Code = " + std::to_string(last_error), kLogConsoleDebug);
    print_line(g_responseJson);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    // The Windows build starts its framework here; this one has none to start.
    //
    // A payment decodes and drops pictures of megabytes (the dialogs' backgrounds, logos).
    // glibc raises its mmap threshold to the size of the first such block freed and from then
    // on keeps blocks that size in the heap, where a freed one is not given back; a fixed
    // threshold returns each to the system when it goes, which keeps the console's peak low.
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    const int exit_code = run_request(argc, argv);
    write_log("VemToraConsole.exe main function's return code = " + std::to_string(exit_code),
              kLogInfo);
    write_log(gbk_text("@@@@@@@@@@@@@@@@ 退出VemToraConsole.exe @@@@@@@@@@@@@@@@@@@@@@"),
              kLogInfo);
    write_log("", "");
    return exit_code;
}
