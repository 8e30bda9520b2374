#include "updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "gateway/gateway.h"
#include "platform/platform.h"
#include "updater/file_descriptor.h"
#include "updater/update_checker.h"

namespace {

constexpr mode_t kProgramMode = 0755;
constexpr mode_t kDataMode = 0644;
constexpr char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};

std::string with_slash(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// A program by its first bytes: an ELF object (programs, shared objects) or a script.
bool looks_like_program(const std::string& path) {
    char head[4] = {};
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (!fd.ok() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    const ssize_t n = read(fd.get(), head, sizeof head);
    return (n >= 4 && std::memcmp(head, kElfMagic, sizeof kElfMagic) == 0) ||
           (n >= 2 && head[0] == '#' && head[1] == '!');
}

// Copies source's bytes into the open descriptor; false on any read or write error, and
// for anything but a regular file (a pipe would never end).
bool copy_bytes(const std::string& source, int out) {
    const FileDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (!in.ok() || fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    char buffer[65536];
    for (;;) {
        ssize_t n = read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        for (const char* p = buffer; n > 0;) {
            const ssize_t w = write(out, p, static_cast<size_t>(n));
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                return false;
            }
            p += w;
            n -= w;
        }
    }
}

// One file of the source tree on its way to its target.
struct Placement {
    std::string source;
    std::string target;
    mode_t mode = kDataMode;
    bool replaces = false;
    std::string staged; // the temporary file beside the target, once written
    std::string backup; // a second name of the replaced file, kept for a roll-back
    bool placed = false;
};

// The install of one tree: plan, stage, commit. Whatever the object has not committed when
// it goes is undone: staged files and backups removed, renamed files put back, new folders
// removed.
class TreeInstall {
public:
    TreeInstall() = default;
    ~TreeInstall() { undo(); }
    TreeInstall(const TreeInstall&) = delete;
    TreeInstall& operator=(const TreeInstall&) = delete;

    // Walks source (both with a final "/"); false when it cannot be read or a file would
    // land on a folder or a folder on a file.
    bool plan(const std::string& source, const std::string& target) {
        std::vector<std::string> files, folders;
        if (!platform::list_dir(source, files, folders)) {
            return fail("cannot list " + source);
        }
        for (const std::string& name : folders) {
            const std::string sub = target + name;
            if (!platform::dir_exists(sub)) {
                struct stat st;
                if (lstat(sub.c_str(), &st) == 0) {
                    return fail(sub + " is no folder");
                }
                new_folders_.push_back(sub);
            }
            if (!plan(source + name + "/", sub + "/")) {
                return false;
            }
        }
        for (const std::string& name : files) {
            Placement p;
            p.source = source + name;
            p.target = target + name;
            struct stat st;
            if (lstat(p.target.c_str(), &st) == 0) {
                if (S_ISDIR(st.st_mode)) {
                    return fail(p.target + " is a folder");
                }
                p.replaces = true;
                if (S_ISREG(st.st_mode)) {
                    p.mode = st.st_mode & 07777;
                } else {
                    p.mode = looks_like_program(p.source) ? kProgramMode : kDataMode;
                }
            } else {
                p.mode = looks_like_program(p.source) ? kProgramMode : kDataMode;
            }
            files_.push_back(std::move(p));
        }
        return true;
    }

    // Makes the new folders and writes every file beside its target; keeps a second name
    // of each file that will be replaced.
    bool stage() {
        for (const std::string& folder : new_folders_) {
            if (!platform::make_dir(folder)) {
                return fail("cannot make " + folder);
            }
            made_folders_.push_back(folder);
        }
        for (Placement& p : files_) {
            if (!stage_file(p)) {
                return false;
            }
        }
        return true;
    }

    // Renames every staged file into place; on a failure puts back what was renamed.
    bool commit() {
        for (Placement& p : files_) {
            if (rename(p.staged.c_str(), p.target.c_str()) != 0) {
                return fail("cannot rename into " + p.target + ": " + std::strerror(errno));
            }
            p.staged.clear();
            p.placed = true;
        }
        for (Placement& p : files_) {
            if (!p.backup.empty()) {
                unlink(p.backup.c_str());
                p.backup.clear();
            }
        }
        committed_ = true;
        return true;
    }

private:
    bool stage_file(Placement& p) {
        std::string temp = p.target + ".tmpXXXXXX";
        FileDescriptor fd(mkostemp(temp.data(), O_CLOEXEC));
        if (!fd.ok()) {
            return fail("cannot make a file beside " + p.target);
        }
        p.staged = temp;
        bool ok =
            copy_bytes(p.source, fd.get()) && fchmod(fd.get(), p.mode) == 0 && fsync(fd.get()) == 0;
        ok = fd.close() && ok;
        if (!ok) {
            return fail("cannot write " + temp);
        }
        if (p.replaces) {
            // A hard link: the replaced file itself, without a byte written or copied.
            std::string backup = p.target + ".oldXXXXXX";
            if (!FileDescriptor(mkostemp(backup.data(), O_CLOEXEC)).ok()) {
                return fail("cannot make a name beside " + p.target);
            }
            // The unique name is reserved by the file just made; the link takes its place.
            if (unlink(backup.c_str()) != 0 || link(p.target.c_str(), backup.c_str()) != 0) {
                return fail("cannot keep " + p.target + " for a roll-back");
            }
            p.backup = backup;
        }
        return true;
    }

    void undo() {
        if (committed_) {
            return;
        }
        for (Placement& p : files_) {
            if (p.placed) {
                if (!p.backup.empty()) {
                    rename(p.backup.c_str(), p.target.c_str());
                    p.backup.clear();
                } else {
                    unlink(p.target.c_str());
                }
            }
            if (!p.staged.empty()) {
                unlink(p.staged.c_str());
            }
            if (!p.backup.empty()) {
                unlink(p.backup.c_str());
            }
        }
        for (auto it = made_folders_.rbegin(); it != made_folders_.rend(); ++it) {
            rmdir(it->c_str());
        }
    }

    bool fail(const std::string& why) {
        write_log("Install stopped, nothing changed: " + why, kUpdateLogError);
        return false;
    }

    std::vector<Placement> files_;
    std::vector<std::string> new_folders_; // in the order they must be made
    std::vector<std::string> made_folders_;
    bool committed_ = false;
};

} // namespace

bool is_directory(const std::string& path) {
    std::string p = path;
    if (!p.empty() && p.back() == '/') {
        p.pop_back();
    }
    return !p.empty() && platform::dir_exists(p);
}

int copy_folder(const std::string& source, const std::string& target) {
    if (source.empty() || !is_directory(source)) {
        return 0;
    }
    const std::string from = with_slash(source);
    const std::string to = with_slash(target);
    if (from == to) {
        return 1;
    }
    if (!is_directory(to) && !platform::make_dir(to.substr(0, to.size() - 1))) {
        return 0;
    }
    TreeInstall install;
    return install.plan(from, to) && install.stage() && install.commit() ? 1 : 0;
}
