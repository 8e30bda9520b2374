#include "gateway/logger.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"

namespace {

std::mutex g_logMutex;
std::string g_logSuffix = "_vemtora";

std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string format_time(const std::tm& local, const char* format) {
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

// Text mode on Windows stores every line feed as CR LF.
std::string to_text_mode(const std::string& line) {
    std::string out;
    out.reserve(line.size() + static_cast<size_t>(std::count(line.begin(), line.end(), '\n')));
    size_t start = 0;
    for (size_t lf = line.find('\n'); lf != std::string::npos; lf = line.find('\n', start)) {
        out.append(line, start, lf - start).append("\r\n");
        start = lf + 1;
    }
    out.append(line, start, std::string::npos);
    return out;
}

// The message, or as much of it as fits the line cap followed by the cut marker; never
// half a double-byte character of the local code page.
void append_capped(std::string& line, std::string_view message) {
    const size_t room = kLogLineCap > line.size() ? kLogLineCap - line.size() : 0;
    if (message.size() <= room) {
        line += message;
        return;
    }
    size_t end = 0;
    while (end < room) {
        const size_t step = static_cast<unsigned char>(message[end]) >= 0x81 ? 2 : 1;
        if (end + step > room) {
            break;
        }
        end += step;
    }
    line.append(message.data(), end);
    line += kLogCutMarker;
    line += std::to_string(message.size() - end) + " bytes]";
}

// The log folder, opened for the day's file: made when missing, readable by its owner and
// group only (requests and replies pass through it); a folder an older version left open to
// others is closed, its special bits kept. A Log that is a link is followed only to a folder
// inside the program folder: nothing elsewhere is written into or changed in mode. -1 when
// there is no such folder.
int open_log_folder(const std::string& dir) {
    struct stat st {};
    bool made = false;
    if (lstat(dir.c_str(), &st) != 0) {
        made = mkdir(dir.c_str(), 0750) == 0;
        if (!made && errno != EEXIST) {
            return -1;
        }
    }
    const int fd = platform::open_folder_inside(dir, exe_dir());
    if (fd < 0) {
        return -1;
    }
    if (made) {
        fchmod(fd, 0750); // whatever the umask
    } else if (fstat(fd, &st) == 0 && (st.st_mode & S_IRWXO) != 0) {
        fchmod(fd, st.st_mode & (07000 | 0750));
    }
    return fd;
}

// The day's file in the open log folder, for appending: never through a link, never anything
// but a regular file. Made 0640 whatever the umask; one an older version left open to others
// is closed. -1 when it can be neither opened nor made.
int open_day_file(int folder, const std::string& name) {
    constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(folder, name.c_str(), kFlags | O_CREAT | O_EXCL, 0640);
    const bool made = fd >= 0;
    if (!made && errno == EEXIST) {
        fd = openat(folder, name.c_str(), kFlags | O_NONBLOCK);
    }
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    if (made) {
        fchmod(fd, 0640);
    } else if ((st.st_mode & S_IRWXO) != 0) {
        fchmod(fd, st.st_mode & 0640);
    }
    return fd;
}

// Tells, without a look-up of the path, that no name on the way to the day's file has changed
// since the file was opened: an inotify queue on the log folder (every name in it) and on each
// folder above it (for being moved or removed). The kernel
// queues an event before the call that renames or removes returns, so a line that follows a
// move or a removal finds it. A non-blocking read of an empty queue costs a third of a stat of
// the path, and a line asks nothing else. Only trusted for a path without symbolic links, in
// the process that made it: a child process shares the queue, so it stops reading it.
class NameWatch {
public:
    NameWatch() = default;
    NameWatch(const NameWatch&) = delete;
    NameWatch& operator=(const NameWatch&) = delete;
    ~NameWatch() { stop(); }

    // Starts watching the names on the way to dir; false when it cannot (then every line asks
    // by path).
    bool start(const std::string& dir) {
        stop();
        char* real = realpath(dir.c_str(), nullptr);
        const bool canonical = real != nullptr && dir == real;
        free(real);
        if (!canonical) {
            return false;
        }
        g_forked = 0;
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0) {
            return false;
        }
        // Every name in the log folder; the folders above only for themselves.
        constexpr uint32_t kSelf = IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
        constexpr uint32_t kNames = kSelf | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
        std::string folder = dir;
        for (uint32_t mask = kNames;; mask = kSelf) {
            if (inotify_add_watch(fd_, folder.c_str(), mask) < 0) {
                stop();
                return false;
            }
            const size_t slash = folder.rfind('/');
            if (slash == std::string::npos || folder == "/") {
                break;
            }
            folder.resize(slash == 0 ? 1 : slash);
        }
        return true;
    }
    void stop() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
    }
    // True when nothing has changed since start (or the last call); false when something did
    // or may have: then the caller asks by path.
    bool quiet() {
        if (fd_ < 0) {
            return false;
        }
        if (g_forked.load(std::memory_order_relaxed) != 0) {
            // A child: the queue is its parent's too, and what it reads the parent would miss.
            g_forked = 0;
            stop();
            return false;
        }
        alignas(inotify_event) char events[4096];
        bool changed = false;
        // Drained, so that the next lines find it quiet again; a folder that never stops
        // changing only costs a look-up of the path a line.
        for (int reads = 0; reads < 16; ++reads) {
            const ssize_t n = read(fd_, events, sizeof events);
            if (n > 0) {
                changed = true;
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno == EAGAIN) {
                return !changed;
            }
            stop();
            return false;
        }
        return false;
    }
    // Called in a child made by fork.
    static void on_fork() { g_forked = 1; }

private:
    static inline std::atomic<int> g_forked{0};
    int fd_ = -1;
};

// The day's file, kept open in append mode between lines (under g_logMutex): opening and
// closing it and checking its folder for every line cost more than writing the line. Before
// each line the open file is checked to be still the one at the day's path, so that a new
// day's name, a file moved or deleted and a folder removed while the program runs all lead to
// the file the line belongs in: by the watch on the names, or when it is not quiet, by the
// path's file.
class DayFile {
public:
    // The descriptor for path in dir, opened anew when the open one is no longer the file at
    // path; -1 when it can be neither opened nor created.
    int at(const std::string& dir, const std::string& path) {
        if (fd_ < 0 || path_ != path || (!names_.quiet() && !still_at(path))) {
            open_at(dir, path);
        }
        return fd_;
    }
    void close_file() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
        path_.clear();
        names_.stop();
    }

private:
    bool still_at(const std::string& path) const {
        struct stat now {};
        return lstat(path.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_;
    }
    void open_at(const std::string& dir, const std::string& path) {
        close_file();
        const int folder = open_log_folder(dir);
        if (folder < 0) {
            return;
        }
        // Watched before the file is opened, so that no change after the opening goes unseen.
        names_.start(dir);
        const int fd = open_day_file(folder, path.substr(path.rfind('/') + 1));
        close(folder);
        struct stat opened {};
        if (fd < 0 || fstat(fd, &opened) != 0) {
            if (fd >= 0) {
                close(fd);
            }
            names_.stop();
            return;
        }
        fd_ = fd;
        path_ = path;
        device_ = opened.st_dev;
        inode_ = opened.st_ino;
    }

    int fd_ = -1;
    std::string path_;  // what it was opened as
    dev_t device_ = 0;  // and which file that was
    ino_t inode_ = 0;
    NameWatch names_;
};

// Never destroyed: exit handlers may still log.
DayFile& day_file() {
    static DayFile* const file = [] {
        pthread_atfork(nullptr, nullptr, &NameWatch::on_fork);
        return new DayFile();
    }();
    return *file;
}

enum class Written { kWhole, kNothing, kPart };

// One write per line: with O_APPEND another process's lines cannot land inside it.
Written write_line(int fd, const std::string& bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return left == bytes.size() ? Written::kNothing : Written::kPart;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    return Written::kWhole;
}

} // namespace

std::string log_file_name() {
    const std::tm now = local_now();
    std::lock_guard<std::mutex> lock(g_logMutex);
    return format_time(now, "%Y-%m-%d") + g_logSuffix + ".log";
}

void set_log_suffix(std::string_view suffix) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logSuffix = std::string(suffix);
}

int write_log(std::string_view message, std::string_view level) {
    // One clock reading for the line's time and for the day's file it goes into.
    const std::tm now = local_now();
    std::string line = format_time(now, "%Y-%m-%d %H:%M:%S");
    const std::string day = line.substr(0, line.find(' ')); // "%Y-%m-%d"
    line += ":  ";
    line += level;
    line += ' ';
    append_capped(line, message);
    // Most messages are one line: copied again only for line breaks of their own.
    std::string bytes = line.find('\n') == std::string::npos ? std::move(line) : to_text_mode(line);
    bytes += "\r\n";

    const std::string dir = log_dir();
    std::lock_guard<std::mutex> lock(g_logMutex);
    const std::string path = dir + "/" + day + g_logSuffix + ".log";
    DayFile& file = day_file();
    int fd = file.at(dir, path);
    if (fd < 0) {
        return 0;
    }
    Written written = write_line(fd, bytes);
    if (written == Written::kNothing) {
        // The kept descriptor may have gone bad (its file system went away and came back):
        // once more on a file opened afresh.
        file.close_file();
        fd = file.at(dir, path);
        written = fd >= 0 ? write_line(fd, bytes) : Written::kNothing;
    }
    if (written != Written::kWhole) {
        file.close_file();
        return 0;
    }
    return 1;
}
