#include "gateway/logger.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"

namespace {

std::mutex g_logMutex;
std::string g_logSuffix = "_vemtora";

std::string format_local_time(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

// Text mode on Windows stores every line feed as CR LF.
std::string to_text_mode(const std::string& line) {
    std::string out;
    out.reserve(line.size() + 8);
    for (char c : line) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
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

// The log folder, made when missing, readable by its owner and group only: requests and
// replies pass through it. A folder an older version left open to others is closed.
bool ensure_log_folder(const std::string& dir) {
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            return false;
        }
        if ((st.st_mode & S_IRWXO) != 0) {
            chmod(dir.c_str(), st.st_mode & 0750);
        }
        return true;
    }
    return mkdir(dir.c_str(), 0750) == 0 || (errno == EEXIST && platform::dir_exists(dir));
}

// The same for a day's file.
void close_to_others(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && (st.st_mode & S_IRWXO) != 0) {
        fchmod(fd, st.st_mode & 0640);
    }
}

} // namespace

std::string log_file_name() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return format_local_time("%Y-%m-%d") + g_logSuffix + ".log";
}

void set_log_suffix(std::string_view suffix) {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logSuffix = std::string(suffix);
}

int write_log(std::string_view message, std::string_view level) {
    std::string line = format_local_time("%Y-%m-%d %H:%M:%S");
    line += ":  ";
    line += level;
    line += ' ';
    append_capped(line, message);
    line += '\n';
    const std::string bytes = to_text_mode(line);

    const std::string dir = log_dir();
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!ensure_log_folder(dir)) {
        return 0;
    }
    const std::string path = dir + "/" + format_local_time("%Y-%m-%d") + g_logSuffix + ".log";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (fd < 0) {
        return 0;
    }
    close_to_others(fd);
    // One write per line: with O_APPEND another process's lines cannot land inside it.
    const char* data = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = write(fd, data, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    ok = close(fd) == 0 && ok;
    return ok ? 1 : 0;
}
