/*
 * Checks that program paths are built on the folder of the running executable, and that
 * clear_folder() removes a folder's own entries without going into subfolders or through links.
 * The folder tests work beside the executable and put the process id in the names, so that two
 * runs at once do not meet.
 */
#include "platform/program_paths.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/files.h"

namespace {

// The folder of this test program, read here as the kernel names it.
std::string this_program_folder() {
    char buffer[4096];
    // readlink() adds no terminating zero, so the string is built from the returned length. On
    // failure the path is empty, and so is the result.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    const std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : "";
    return path.substr(0, path.rfind('/'));
}

} // namespace

TEST(ProgramPaths, AreBuiltFromTheProgramFolder) {
    EXPECT_EQ(exe_dir(), this_program_folder());
    EXPECT_EQ(exe_path(""), exe_dir() + "/");
    EXPECT_EQ(exe_path("vemtora_config.ini"), exe_dir() + "/vemtora_config.ini");
    EXPECT_EQ(g_fileUtil.exe_path("pic"), exe_dir() + "/pic");
    EXPECT_EQ(log_dir(), exe_dir() + "/Log");
}

TEST(FileUtil, ClearFolderDeletesFilesAndKeepsSubFolders) {
    const std::string name = "clear-" + std::to_string(getpid());
    const std::string path = exe_path(name);
    EXPECT_EQ(g_fileUtil.clear_folder(name), 1); // missing: created empty
    ASSERT_TRUE(platform::dir_exists(path));
    ASSERT_TRUE(platform::write_file_atomic(path + "/a.jpg", "x"));
    ASSERT_TRUE(platform::write_file_atomic(path + "/b.txt", "y"));
    ASSERT_TRUE(platform::make_dir(path + "/sub"));
    // A file inside the subfolder shows that it was left alone, not deleted and made again.
    ASSERT_TRUE(platform::write_file_atomic(path + "/sub/kept", "z"));
    EXPECT_EQ(g_fileUtil.clear_folder(name), 1);
    std::vector<std::string> files, folders;
    ASSERT_TRUE(platform::list_dir(path, files, folders));
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(folders, std::vector<std::string>{"sub"});
    EXPECT_TRUE(platform::file_exists(path + "/sub/kept"));
    ASSERT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0);
}

// Only the folder's own entries go: a link in it is removed as a link, and a folder that is
// a link to one elsewhere is not emptied through it.
TEST(FileUtil, ClearFolderNeverDeletesThroughALink) {
    const std::string name = "clear-links-" + std::to_string(getpid());
    const std::string path = exe_path(name);
    // mkdtemp() writes the final name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/vemtora_elsewhere_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string elsewhere = pattern;
    ASSERT_TRUE(platform::write_file_atomic(elsewhere + "/theirs.jpg", "x"));
    // Files and folders go into one list, so a link left behind shows up whichever of the two it
    // is counted as.
    auto names_in = [](const std::string& dir) {
        std::vector<std::string> files, folders;
        platform::list_dir(dir, files, folders);
        files.insert(files.end(), folders.begin(), folders.end());
        return files;
    };

    ASSERT_TRUE(platform::make_dir(path));
    ASSERT_TRUE(platform::make_dir(path + "/sub"));
    ASSERT_TRUE(platform::write_file_atomic(path + "/a.jpg", "a"));
    ASSERT_EQ(symlink(elsewhere.c_str(), (path + "/folder_link").c_str()), 0);
    ASSERT_EQ(symlink((elsewhere + "/theirs.jpg").c_str(), (path + "/file_link").c_str()), 0);
    EXPECT_EQ(g_fileUtil.clear_folder(name), 1);
    EXPECT_EQ(names_in(path), std::vector<std::string>{"sub"});
    EXPECT_EQ(names_in(elsewhere), std::vector<std::string>{"theirs.jpg"});

    ASSERT_EQ(std::system(("rm -rf '" + path + "'").c_str()), 0);
    // Now the folder to clear is itself a link: the call has to return 0 and leave the target's
    // file in place.
    ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
    EXPECT_EQ(g_fileUtil.clear_folder(name), 0);
    EXPECT_EQ(names_in(elsewhere), std::vector<std::string>{"theirs.jpg"});
    // unlink() takes away only the link, so the target still needs its own removal.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(std::system(("rm -rf '" + elsewhere + "'").c_str()), 0);
}
