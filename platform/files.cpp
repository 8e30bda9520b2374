/*
 * Wraps POSIX file calls so that a failure comes back as false or -1. Whole-file writes and copies
 * go through TempFileFor in the order construct, write, commit. Its descriptor and temporary name
 * record how far it got, and the destructor cleans up whatever they still hold.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/owners/dir.h"

namespace platform {

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dir_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool make_dir(const std::string& path) {
    // EEXIST also comes back when a plain file has the name, so dir_exists decides.
    return mkdir(path.c_str(), 0755) == 0 || (errno == EEXIST && dir_exists(path));
}

bool remove_file(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool list_dir(const std::string& path, std::vector<std::string>& files,
              std::vector<std::string>& folders) {
    DirPtr dir(opendir(path.c_str()));
    if (!dir) {
        return false;
    }
    while (dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // stat follows links: a link to a folder lands in folders, a dangling link in files.
        if (dir_exists(path + "/" + name)) {
            folders.push_back(name);
        } else {
            files.push_back(name);
        }
    }
    return true;
}

namespace {

std::string real_path(const std::string& path) {
    // With a null buffer realpath allocates the result, hence the free; an empty text stands for
    // failure.
    char* real = realpath(path.c_str(), nullptr);
    std::string text = real ? real : "";
    free(real);
    return text;
}

} // namespace

int open_folder_inside(const std::string& path, const std::string& root) {
    const std::string real = real_path(path);
    const std::string real_root = real_path(root);
    if (real.empty() || real_root.empty()) {
        return -1;
    }
    // The added slash stops sibling names from matching: with root /a/b, /a/b/c passes but /a/bc
    // does not. Root "/" needs its own case, since "//" begins no resolved path.
    const bool inside = real == real_root || real_root == "/" ||
                        real.compare(0, real_root.size() + 1, real_root + "/") == 0;
    if (!inside) {
        return -1;
    }
    // The resolved path: a link put in its place meanwhile is not followed either.
    return open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool read_file(const std::string& path, std::string& content) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    std::string data;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (ok) {
        // Swapped in only after a full read, so a failure leaves the caller's content untouched.
        content.swap(data);
    }
    return ok;
}

bool write_file_atomic(const std::string& path, const std::string& content) {
    TempFileFor temp(path);
    return temp.ok() && temp.write(content.data(), content.size()) && temp.commit();
}

bool copy_file(const std::string& source, const std::string& target) {
    std::string content;
    struct stat st;
    if (stat(source.c_str(), &st) != 0 || !read_file(source, content)) {
        return false;
    }
    TempFileFor temp(target);
    if (!temp.ok() || !temp.write(content.data(), content.size())) {
        return false;
    }
    // Replaces the constructor's 0644 before the rename, so the copy already has its mode when it
    // appears under the target name.
    chmod(temp.path().c_str(), st.st_mode & 07777);
    return temp.commit();
}

TempFileFor::TempFileFor(std::string target) : target_(std::move(target)) {
    // Same folder as the target, because rename cannot cross file systems. mkostemp overwrites the
    // X's in place.
    std::string pattern = target_ + ".tmpXXXXXX";
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ >= 0) {
        temp_ = pattern;
        // mkostemp creates the file as 0600.
        fchmod(fd_, 0644);
    }
}

TempFileFor::~TempFileFor() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
    }
}

bool TempFileFor::write(const char* data, size_t size) {
    // One call may take only part of the data. A failure sticks: later writes and commit then
    // refuse.
    while (fd_ >= 0 && !failed_ && size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed_ = true;
            break;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return fd_ >= 0 && !failed_;
}

bool TempFileFor::commit() {
    if (fd_ < 0 || failed_) {
        return false;
    }
    // Data reaches the disk before the new name points at it.
    bool ok = fsync(fd_) == 0;
    // close stands first so that it runs even after a failed fsync.
    ok = close(fd_) == 0 && ok;
    fd_ = -1;
    if (ok && rename(temp_.c_str(), target_.c_str()) == 0) {
        // An empty name tells the destructor there is nothing to unlink.
        temp_.clear();
        return true;
    }
    return false;
}

} // namespace platform
