// A process that runs beside the updater in a test's program folder: copied there as
// "VemtoraConsole" it is a console that still runs; with --map LIB it is a program that has
// a shared object of that folder mapped and keeps calling into it. It notes "<name>.ready"
// beside itself once it runs (and has LIB loaded), and ends when a file "release" appears
// there, when the folder is gone, or after a minute. Exit code 0; 3 when the mapped library
// changed under it or could not be used.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

} // namespace

int main(int argc, char** argv) {
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) {
        return 3;
    }
    const std::string self(buffer, static_cast<size_t>(n));
    const std::string dir = self.substr(0, self.rfind('/'));
    const std::string name = self.substr(self.rfind('/') + 1);

    using ValueFn = int (*)();
    ValueFn value = nullptr;
    int first = 0;
    if (argc == 3 && std::string(argv[1]) == "--map") {
        void* library = dlopen(argv[2], RTLD_NOW);
        value = library ? reinterpret_cast<ValueFn>(dlsym(library, "plugin_value")) : nullptr;
        if (!value) {
            return 3;
        }
        first = value();
    }
    const int fd =
        open((dir + "/" + name + ".ready").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        close(fd);
    }
    for (int i = 0; i < 6000 && exists(dir) && !exists(dir + "/release"); ++i) {
        // Runs the library's code all the while: its pages must stay what they were.
        if (value && value() != first) {
            return 3;
        }
        usleep(10000);
    }
    return value && value() != first ? 3 : 0;
}
