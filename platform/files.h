#pragma once
// Files and folders, with "/" as separator. Results are booleans; nothing throws.

#include <string>
#include <vector>

namespace platform {

bool file_exists(const std::string& path);   // a regular file (or a link to one)
bool dir_exists(const std::string& path);
// Creates one folder level; true when it exists afterwards.
bool make_dir(const std::string& path);
bool remove_file(const std::string& path);
// Names (not paths) of the entries of a folder, without "." and ".."; false when unreadable.
bool list_dir(const std::string& path, std::vector<std::string>& files,
              std::vector<std::string>& folders);
// Opens the folder path (O_DIRECTORY, for the *at calls on its entries) only when it lies in
// root, root included, once every link on the way is followed: a link that leads out of root
// is never followed. -1 when it is no folder, is missing or leads out. The caller closes it.
int open_folder_inside(const std::string& path, const std::string& root);
// Whole-file read; false when the file cannot be opened or read.
bool read_file(const std::string& path, std::string& content);
// Writes content to a temporary file beside path and renames it over path, so a reader
// never sees half a file and a failed write leaves the old file as it was.
bool write_file_atomic(const std::string& path, const std::string& content);
// Copies one file's bytes (and mode) over target, through a temporary file.
bool copy_file(const std::string& source, const std::string& target);

// A temporary file beside a target: commit() renames it over the target; a file that was
// not committed is removed when the object goes.
class TempFileFor {
public:
    explicit TempFileFor(std::string target);
    ~TempFileFor();
    TempFileFor(const TempFileFor&) = delete;
    TempFileFor& operator=(const TempFileFor&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& path() const { return temp_; }
    bool write(const char* data, size_t size);
    // Flushes, closes and renames; false (and the temporary file removed) on any failure.
    bool commit();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool failed_ = false;
};

} // namespace platform
