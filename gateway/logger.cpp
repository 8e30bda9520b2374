#include "gateway/logger.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <mutex>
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
    line += message;
    line += '\n';
    const std::string bytes = to_text_mode(line);

    const std::string dir = log_dir();
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (!platform::dir_exists(dir) && !platform::make_dir(dir)) {
        return 0;
    }
    const std::string path = dir + "/" + format_local_time("%Y-%m-%d") + g_logSuffix + ".log";
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return 0;
    }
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
