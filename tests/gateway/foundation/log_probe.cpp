// Writes one log line: log_probe <message> <level> [suffix]; prints exe_dir() and the result.
#include <cstdio>

#include "gateway/logger.h"
#include "platform/program_paths.h"

int main(int argc, char** argv) {
    if (argc > 3) {
        set_log_suffix(argv[3]);
    }
    int r = write_log(argc > 1 ? argv[1] : "", argc > 2 ? argv[2] : "");
    std::printf("%s\n%d\n", exe_dir().c_str(), r);
    return 0;
}
