#include "platform/program_paths.h"

#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"
#include "platform/owners/dir.h"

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
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) {
        platform::make_dir(path);
    }
    // Its own entries only: never those of a folder elsewhere that a link leads to.
    const int fd = platform::open_folder_inside(path, exe_dir());
    DirPtr dir(fd >= 0 ? fdopendir(fd) : nullptr);
    if (!dir) {
        if (fd >= 0) {
            close(fd);
        }
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir.get())) {
        const std::string entry_name = entry->d_name;
        if (entry_name != "." && entry_name != "..") {
            names.push_back(entry_name);
        }
    }
    for (const std::string& entry_name : names) {
        // A link goes as a link, whatever it leads to; a sub-folder stays.
        if (fstatat(dirfd(dir.get()), entry_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            !S_ISDIR(st.st_mode)) {
            unlinkat(dirfd(dir.get()), entry_name.c_str(), 0);
        }
    }
    return 1;
}
