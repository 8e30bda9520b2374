// Stands in for VemtoraUpdate: notes its start in updater_starts.txt beside itself, waits
// until a file "release" appears there (at most a minute, and only while that folder is
// there), then notes its end.

#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/program_paths.h"

namespace {

void note(const std::string& path, const std::string& line) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (write(fd, line.data(), line.size()) < 0) {
            // else: the test sees no line and fails
        }
        close(fd);
    }
}

} // namespace

int main(int, char** argv) {
    const std::string dir = exe_dir();
    std::string name = argv[0];
    name = name.substr(name.rfind('/') + 1);
    const std::string starts = dir + "/updater_starts.txt";
    note(starts, "started " + name + " " + std::to_string(getpid()) + "\n");
    // Also ends when its test's folder is gone, so it never lingers as a running updater.
    for (int i = 0; i < 3000 && platform::dir_exists(dir) &&
                    !platform::file_exists(dir + "/release");
         ++i) {
        platform::sleep_ms(20);
    }
    note(starts, "ended " + name + " " + std::to_string(getpid()) + "\n");
    return 0;
}
