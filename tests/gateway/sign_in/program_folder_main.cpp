// The test main: unless it already runs from its private program folder, the process
// hard-links (or copies) its executable into a fresh folder beside itself, runs that copy
// with the same arguments, and removes the folder when the copy passed. Test cases that
// CTest runs at the same time thus never share configuration, key, log or logo files.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrivateFolderVariable = "VEMTORA_TEST_PRIVATE_FOLDER";

bool only_lists_tests(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            return true;
        }
    }
    return false;
}

int run_from_private_folder(char** argv) {
    const fs::path self = fs::read_symlink("/proc/self/exe");
    std::string pattern = (self.parent_path() / (self.filename().string() + ".XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::cerr << "cannot create a private program folder beside " << self << "\n";
        return 1;
    }
    const fs::path folder = pattern;
    const fs::path copy = folder / self.filename();
    std::error_code error;
    fs::create_hard_link(self, copy, error);
    if (error) {
        fs::copy_file(self, copy, error);
    }
    if (error) {
        std::cerr << "cannot place the test executable in " << folder << "\n";
        return 1;
    }
    pid_t child = fork();
    if (child == 0) {
        setenv(kPrivateFolderVariable, folder.c_str(), 1);
        execv(copy.c_str(), argv);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0) {
        return 1;
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (code == 0) {
        fs::remove_all(folder, error);
    } else {
        std::cerr << "program folder kept for inspection: " << folder << "\n";
    }
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (std::getenv(kPrivateFolderVariable) == nullptr && !only_lists_tests(argc, argv)) {
        return run_from_private_folder(argv);
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
