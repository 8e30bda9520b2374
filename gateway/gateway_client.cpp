#include "gateway/gateway_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gateway/config_file.h"
#include "gateway/logger.h"
#include "gateway/message_box.h"
#include "platform/platform.h"

GatewayClient g_gatewayClient;

namespace {

// Appends the merchant ids of one "mer_id" value: every piece before a comma (empty ones
// too), then the rest after the last comma unless it is empty; a value without a comma is
// one id, also when empty.
void append_merchant_ids(const std::string& value, std::vector<std::string>& ids) {
    size_t start = 0;
    size_t comma = value.find(',');
    if (comma == std::string::npos) {
        ids.push_back(value);
        return;
    }
    while (comma != std::string::npos) {
        ids.push_back(value.substr(start, comma - start));
        start = comma + 1;
        comma = value.find(',', start);
    }
    if (start < value.size()) {
        ids.push_back(value.substr(start));
    }
}

// The merchant id becomes part of a file path: it must name a file in the program folder
// and nothing else.
bool is_plain_merchant_id(const std::string& mer_id) {
    return !mer_id.empty() && mer_id.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           mer_id.find("..") == std::string::npos;
}

// Whether a regular file opens for reading (a folder would open on Linux, not on Windows).
bool opens_for_reading(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st;
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

// The trusted CA file of a "ca_file" value: as it stands when absolute, else in the
// program folder; empty (the system's store) for an empty value.
std::string ca_file_path(const std::string& base_dir, const std::string& value) {
    if (value.empty() || value[0] == '/') {
        return value;
    }
    return base_dir + "/" + value;
}

bool is_complete(const ClientConfig& config) {
    return !config.mer_ids.empty() && !config.product_id.empty() && !config.version_id.empty() &&
           !config.device_type.empty() && !config.sign_type.empty() && !config.server_url.empty();
}

} // namespace

// Key files are read with a pass-phrase callback that refuses (see crypto), so nothing
// here prepares a prompt. base_dir is the program folder from the start, so no key path
// is ever built from an empty folder.
GatewayClient::GatewayClient() : base_dir(exe_dir()) {}

int GatewayClient::load_config(const std::string& first_file, const std::string& second_file) {
    // Every load starts from nothing, so an id or key removed from a file is gone at the
    // next operation instead of staying until the library is unloaded.
    ClientConfig fresh;
    base_dir = exe_dir();
    public_key_path.clear();

    ConfigFile first;
    if (first.read(base_dir + "/" + first_file)) {
        for (const ConfigEntry& entry : first.entries()) {
            if (entry.key == "mer_id") {
                append_merchant_ids(entry.value, fresh.mer_ids);
            } else if (entry.key == "public_key") {
                public_key_path = base_dir + "/" + entry.value;
            }
        }
    }

    ConfigFile second;
    if (second.read(base_dir + "/" + second_file)) {
        for (const ConfigEntry& entry : second.entries()) {
            if (entry.key == "product_id") {
                fresh.product_id = entry.value;
            } else if (entry.key == "version_id") {
                fresh.version_id = entry.value;
            } else if (entry.key == "softpos_version_id") {
                fresh.softpos_version_id = entry.value;
            } else if (entry.key == "device_type") {
                fresh.device_type = entry.value;
            } else if (entry.key == "sign_type") {
                fresh.sign_type = entry.value;
            } else if (entry.key == "server_url") {
                fresh.server_url = entry.value;
            } else if (entry.key == "ca_file") {
                fresh.ca_file = ca_file_path(base_dir, entry.value);
            }
        }
    }

    config = std::move(fresh);
    if (is_complete(config)) {
        return 1;
    }
    write_log(gbk_text("配置文件加载错误，请检查当前目录中的") + first_file, kLogError);
    return 0;
}

bool GatewayClient::check_merchant_key_file(const std::string& mer_id) {
    bool found = false;
    if (is_plain_merchant_id(mer_id)) {
        private_key_path = base_dir + "/" + mer_id + "_pri.pem";
        found = opens_for_reading(private_key_path);
    } else {
        // An id that would lead out of the program folder names no key of this merchant.
        private_key_path.clear();
    }
    if (!found) {
        show_message_box_hooked(gbk_text("配置错误"),
                                gbk_text("该商户号缺少私钥文件，请联系管理员"));
    }
    return found;
}
