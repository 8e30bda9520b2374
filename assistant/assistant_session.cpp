#include "assistant/assistant_session.h"

#include <fstream>

#include "gateway/gateway.h"
#include "platform/platform.h"

namespace {

// The merchant id becomes part of a file path: it must name a file in the program folder.
bool is_plain_merchant_id(const std::string& mer_id) {
    return !mer_id.empty() && mer_id.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           mer_id.find("..") == std::string::npos;
}

// A regular file that opens for reading (a folder would open on Linux, not on Windows).
bool opens_for_reading(const std::string& path) {
    return platform::file_exists(path) && std::ifstream(path, std::ios::binary).is_open();
}

} // namespace

// Key files are read with a pass-phrase callback that refuses (gateway crypto), so the
// session sets up no pass-phrase prompt: an encrypted key fails, it never asks a terminal.
AssistantSession::AssistantSession() : program_dir(exe_dir()) {}

AssistantSession& AssistantSession::instance() {
    static AssistantSession session;
    return session;
}

int AssistantSession::load_config(const std::string& first_file, const std::string& second_file) {
    return read_assistant_config(program_dir, first_file, second_file, config);
}

bool AssistantSession::is_configured_merchant(const std::string& mer_id) const {
    if (mer_id.empty()) {
        return false;
    }
    for (const std::string& id : config.mer_ids) {
        if (id == mer_id) {
            return true;
        }
    }
    return false;
}

bool AssistantSession::find_merchant_key_file(const std::string& mer_id) {
    if (!is_plain_merchant_id(mer_id)) {
        config.private_key_path.clear();
        return false;
    }
    config.private_key_path = program_dir + "/" + mer_id + "_pri.pem";
    return opens_for_reading(config.private_key_path);
}

void AssistantSession::reset_for_test() {
    config = AssistantConfig();
    program_dir = exe_dir();
    barcode_url_resp = BarcodeUrlResp();
    login_info_resp = LoginInfoResp();
    login_by_acc_resp = LoginByAccResp();
}
