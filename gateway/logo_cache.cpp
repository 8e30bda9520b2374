#include "gateway/logo_cache.h"

#include <chrono>

#include "gateway/digest.h"
#include "gateway/http_client.h"
#include "gateway/logger.h"
#include "platform/platform.h"

namespace {

// The first line is read into a buffer of this size, its terminating zero included.
constexpr size_t kLogoLineBuffer = 10240;

std::string logo_folder() {
    return exe_path("pic");
}

std::string logo_list_file() {
    return logo_folder() + "/logo.tmp";
}

} // namespace

std::string logo_list_of(const std::vector<GateInfo>& gates) {
    std::string list;
    for (const GateInfo& gate : gates) {
        list += gate.gate_logo;
    }
    return list;
}

int logo_list_unchanged(const std::string& logo_list) {
    if (!platform::dir_exists(logo_folder()) || !platform::file_exists(logo_list_file())) {
        return 0;
    }
    std::string content;
    if (!platform::read_file(logo_list_file(), content) || content.empty()) {
        return 0;
    }
    // The first line with its line break, as a line reader gives it. One that does not fit
    // that buffer never counts as unchanged (rather than comparing a cut piece).
    const size_t line_break = content.find('\n');
    const std::string line =
        line_break == std::string::npos ? content : content.substr(0, line_break + 1);
    if (line.size() > kLogoLineBuffer - 1) {
        return 0;
    }
    return line == base64_encode(logo_list) ? 1 : 0;
}

int save_logo_list(const std::string& logo_list) {
    if (!platform::dir_exists(logo_folder()) && !platform::make_dir(logo_folder())) {
        return 0;
    }
    return platform::write_file_atomic(logo_list_file(), base64_encode(logo_list)) ? 1 : 0;
}

bool is_plain_gate_id(const std::string& gate_id) {
    return !gate_id.empty() &&
           gate_id.find_first_of(std::string("/\\:\0", 4)) == std::string::npos &&
           gate_id.find("..") == std::string::npos;
}

void refresh_logo_cache(const std::vector<GateInfo>& gates, const std::string& ca_file,
                        long time_limit_ms) {
    const std::string list = logo_list_of(gates);
    if (logo_list_unchanged(list) == 1) {
        write_log("No Update for logos", kLogInfo);
        return;
    }
    g_fileUtil.clear_folder("pic");
    // One limit for all downloads together: the cashier waits for the sign-in.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(time_limit_ms);
    bool every_download_succeeded = true;
    size_t left = 0;
    for (const GateInfo& gate : gates) {
        if (!is_plain_gate_id(gate.gate_id)) {
            write_log("No picture for a gate id that is no plain file name: " + gate.gate_id,
                      kLogError);
            continue;
        }
        const long remaining_ms = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now())
                .count());
        if (remaining_ms <= 0) {
            ++left;
            continue;
        }
        const std::string path = logo_folder() + "/" + gate.gate_id + ".jpg";
        if (download_to_file(gate.gate_logo, path, kLogoCap, remaining_ms,
                             Redirects::kHttpOrHttps, ca_file) != kHttpOk) {
            write_log("Fail to download picture file: " + path, kLogError);
            every_download_succeeded = false;
        }
    }
    if (left > 0) {
        write_log("Logo time limit reached: " + std::to_string(left) +
                      " pictures left for the next sign-in",
                  kLogError);
        every_download_succeeded = false;
    }
    // Written last: a list file that names logos the folder lacks would stop every later
    // sign-in from fetching them.
    if (every_download_succeeded) {
        save_logo_list(list);
    }
}
