/*
 * Exercises the file helpers on the real file system. Each fixture test gets a new folder under
 * /tmp before its body and loses it afterwards, so tests can use fixed file names and compare the
 * whole listing. Files are written through the atomic writer, then read back or listed to see what
 * reached the disk. The program folder test needs no such folder, but relies on the executable
 * being named platform_test.
 */
#include "platform/files.h"
#include "platform/program_paths.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/vemtora_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string dir_;
};

// Puts files and folders into one list, so comparing it with a single name also shows that nothing
// else was left behind.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> files, folders;
    platform::list_dir(dir, files, folders);
    files.insert(files.end(), folders.begin(), folders.end());
    return files;
}

} // namespace

TEST(Files, ProgramDirIsTheFolderOfThisExecutable) {
    const std::string dir = exe_dir();
    EXPECT_TRUE(platform::file_exists(dir + "/platform_test"));
    EXPECT_NE(dir.back(), '/');
}

using FilesInDir = TempDir;

TEST_F(FilesInDir, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
    const std::string path = dir_ + "/payresp.txt";
    ASSERT_TRUE(platform::write_file_atomic(path, "old"));
    // The length 8 counts the zero byte between the two words; without it the string would end
    // after "new".
    ASSERT_TRUE(platform::write_file_atomic(path, std::string("new\0data", 8)));
    std::string content;
    ASSERT_TRUE(platform::read_file(path, content));
    EXPECT_EQ(content, std::string("new\0data", 8));
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"payresp.txt"});
}

TEST_F(FilesInDir, UncommittedTemporaryFileIsRemovedAndTargetKept) {
    // The target itself ends in .tmp, so the temporary file has to use a different name.
    const std::string path = dir_ + "/logo.tmp";
    ASSERT_TRUE(platform::write_file_atomic(path, "complete"));
    {
        // The block ends the life of temp before the checks, and its destructor is what removes
        // the uncommitted file.
        platform::TempFileFor temp(path);
        ASSERT_TRUE(temp.ok());
        ASSERT_TRUE(temp.write("half", 4));
        // a download that fails half way never commits
    }
    std::string content;
    ASSERT_TRUE(platform::read_file(path, content));
    EXPECT_EQ(content, "complete");
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"logo.tmp"});
}

TEST_F(FilesInDir, WriteIntoMissingFolderFailsCleanly) {
    EXPECT_FALSE(platform::write_file_atomic(dir_ + "/missing/file", "x"));
    // Filled beforehand to show that a failed read leaves the caller's text alone.
    std::string content = "kept";
    EXPECT_FALSE(platform::read_file(dir_ + "/missing/file", content));
    EXPECT_EQ(content, "kept");
}

TEST_F(FilesInDir, MakeDirIsOneLevelAndIdempotent) {
    EXPECT_TRUE(platform::make_dir(dir_ + "/Log"));
    EXPECT_TRUE(platform::make_dir(dir_ + "/Log"));
    EXPECT_FALSE(platform::make_dir(dir_ + "/a/b"));
    ASSERT_TRUE(platform::write_file_atomic(dir_ + "/plain", "x"));
    // An existing path is a success only if it is a folder.
    EXPECT_FALSE(platform::make_dir(dir_ + "/plain"));
}

TEST_F(FilesInDir, CopyKeepsBytesAndMode) {
    const std::string source = dir_ + "/tool";
    ASSERT_TRUE(platform::write_file_atomic(source, std::string(70000, '\x7f')));
    // chmod ignores the umask, so the source has exactly the mode that the copy is compared with.
    ASSERT_EQ(chmod(source.c_str(), 0755), 0);
    ASSERT_TRUE(platform::copy_file(source, dir_ + "/copy"));
    std::string content;
    ASSERT_TRUE(platform::read_file(dir_ + "/copy", content));
    EXPECT_EQ(content.size(), 70000u);
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/copy").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_FALSE(platform::copy_file(dir_ + "/none", dir_ + "/copy2"));
}
