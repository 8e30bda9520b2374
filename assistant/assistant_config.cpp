/*
 * Fills an AssistantConfig from two key and value files and judges whether it is complete. The
 * first file gives the merchant ids and the log-in mode, the second the remaining settings. Values
 * lose trailing line ends before they are stored, and the completeness test runs last, on the
 * filled record.
 */
#include "assistant/assistant_config.h"

#include "gateway/gateway.h"

namespace {

// Every piece before a comma (empty ones too), then the rest after the last comma unless
// it is empty; a value without a comma is one id, also when empty. Blanks stay.
void append_merchant_ids(const std::string& value, std::vector<std::string>& ids) {
    // "8001,,8002," gives "8001", an empty id and "8002"; nothing is added after the last comma.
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

// The reader leaves a CR that no LF follows (a last line written on Windows and cut): it is
// a line end all the same, never part of a value.
std::string without_line_end(std::string value) {
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
        value.pop_back();
    }
    return value;
}

bool is_complete(const AssistantConfig& config) {
    // login_mode, softpos_version_id, assistant_url, client_key and ca_file are not tested, so
    // they may be empty in a configuration that counts as loaded.
    return !config.mer_ids.empty() && !config.product_id.empty() && !config.version_id.empty() &&
           !config.device_type.empty() && !config.sign_type.empty() && !config.server_url.empty();
}

} // namespace

int read_assistant_config(const std::string& folder, const std::string& first_file,
                          const std::string& second_file, AssistantConfig& config) {
    // The session's record is loaded more than once in a run; without this, each load would append
    // the same ids again.
    config.mer_ids.clear();
    ConfigFile first;
    if (first.read(folder + "/" + first_file)) {
        for (const ConfigEntry& entry : first.entries()) {
            std::string value = without_line_end(entry.value);
            if (entry.key == "mer_id") {
                append_merchant_ids(value, config.mer_ids);
            } else if (entry.key == "login_mode") {
                config.login_mode = value;
            }
        }
    }
    ConfigFile second;
    if (second.read(folder + "/" + second_file)) {
        struct Field {
            const char* key;
            std::string AssistantConfig::*field;
        };
        // Maps a key to the member it fills. A further setting that is stored unchanged needs just
        // one more row.
        static const Field kFields[] = {
            {"product_id", &AssistantConfig::product_id},
            {"version_id", &AssistantConfig::version_id},
            {"softpos_version_id", &AssistantConfig::softpos_version_id},
            {"device_type", &AssistantConfig::device_type},
            {"sign_type", &AssistantConfig::sign_type},
            {"server_url", &AssistantConfig::server_url},
            {"assistant_url", &AssistantConfig::assistant_url},
            {"assistant_client_key", &AssistantConfig::client_key},
        };
        for (const ConfigEntry& entry : second.entries()) {
            // The search goes through all entries without stopping at a match, so a repeated key
            // ends with its last value.
            for (const Field& field : kFields) {
                if (entry.key == field.key) {
                    config.*field.field = without_line_end(entry.value);
                }
            }
            if (entry.key == "ca_file") {
                const std::string value = without_line_end(entry.value);
                // With the folder "/opt/app", "ca.pem" becomes "/opt/app/ca.pem". An empty value
                // must stay empty, or it would turn into the folder's path and no longer select
                // the system's store.
                config.ca_file =
                    value.empty() || value[0] == '/' ? value : folder + "/" + value;
            }
        }
    }
    if (is_complete(config)) {
        return 1;
    }
    write_log(gbk_text("配置文件加载错误，请检查当前目录中的") + first_file, kLogAssistError);
    return 0;
}

bool is_valid_client_key(const std::string& key) {
    if (key.size() != kClientKeyLength) {
        return false;
    }
    for (char c : key) {
        // The range leaves out the blank (0x20) and DEL (0x7F). Bytes from 0x80 up fail too,
        // whether char is signed (negative, below 0x21) or unsigned (above 0x7E).
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}
