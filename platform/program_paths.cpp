/*
 * Finds the folder of the running executable and builds paths below it. The folder is worked out
 * on first use and then kept, so the path helpers and the folder clearing all start from the same
 * cached string.
 */
#include "platform/program_paths.h"

#include <climits>
#include <unistd.h>
#include <vector>

#include "platform/files.h"

FileUtil g_fileUtil;

namespace {

std::string read_program_dir() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return ".";
    }
    // readlink writes no terminating zero, so the string takes its length from n.
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/usr/bin/app" gives "/usr/bin"; "/app" has its slash at 0 and gives "/" instead of an empty
    // string.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

std::string exe_dir() {
    // Reading the link once keeps a system call off every log line. Never destroyed: exit
    // handlers may still log.
    static const std::string* const dir = new std::string(read_program_dir());
    return *dir;
}

std::string exe_path(std::string_view name) {
    return exe_dir() + "/" + std::string(name);
}

std::string log_dir() {
    return exe_dir() + "/Log";
}

int FileUtil::clear_folder(std::string_view name) const {
    const std::string path = ::exe_path(name);
    if (!platform::dir_exists(path) && !platform::file_exists(path)) {
        platform::make_dir(path);
    }
    std::vector<std::string> files, folders;
    if (!platform::list_dir(path, files, folders)) {
        return 0;
    }
    for (const auto& file : files) {
        platform::remove_file(path + "/" + file);
    }
    return 1;
}
