#include "updater/update_checker.h"

#include <json/value.h>

#include "gateway/gateway.h"
#include "updater/update_files.h"

namespace {

constexpr const char* kQueryPath = "/api/spos/query_upgrade_simply";
constexpr const char* kSoftKey = "iahJLPP";

// A text of the UTF-8 answer in the local code page. A text holding a zero byte stays as it
// came: the conversion would end it there and hide the byte from the file-name check.
std::string to_local(const std::string& utf8) {
    return utf8.find('\0') == std::string::npos ? utf8_to_gbk(utf8) : utf8;
}

bool is_text(const Json::Value& object, const char* name) {
    return object.isObject() && object.isMember(name) && object[name].isString();
}

// One element of "result"; false when it is no object with the four texts.
bool update_file_of(const Json::Value& item, UpdateFile& file) {
    for (const char* name : {"filename", "fileSize", "fileMd5", "fileUrl"}) {
        if (!is_text(item, name)) {
            return false;
        }
    }
    file.filename = to_local(item["filename"].asString());
    file.file_size = to_local(item["fileSize"].asString());
    file.file_md5 = to_local(item["fileMd5"].asString());
    file.file_url = to_local(item["fileUrl"].asString());
    return true;
}

} // namespace

// The answer is parsed in UTF-8, as it arrives; its texts are stored in the local code page.
void take_update_answer(const std::string& utf8_answer) {
    Json::Value answer;
    if (!json_parse(utf8_answer, answer) || !answer.isObject()) {
        return;
    }
    std::string code, upgrade, result;
    if (!json_string_member(answer, "resultCode", code) || code != "0000" ||
        !json_string_member(answer, "isUpgrade", upgrade) || upgrade != "1" ||
        !json_string_member(answer, "result", result)) {
        return;
    }
    Json::Value list;
    if (!json_parse(result, list) || !(list.isArray() || list.isNull())) {
        return;
    }
    for (const Json::Value& item : list) {
        UpdateFile file;
        if (update_file_of(item, file)) {
            g_updateFiles.push_back(std::move(file));
        }
    }
}

UpdateChecker::UpdateChecker() : UpdateChecker(exe_dir()) {}

UpdateChecker::UpdateChecker(const std::string& program_dir) {
    load_config(program_dir);
}

void UpdateChecker::load_config(const std::string& program_dir) {
    for (const char* name : {"vemtora_config.ini", "serviceconfig.ini"}) {
        ConfigFile file;
        if (!file.read(program_dir + "/" + name)) {
            continue;
        }
        for (const ConfigEntry& entry : file.entries()) {
            if (entry.key == "update_version_id") {
                update_version_id = entry.value;
            } else if (entry.key == "softpos_version_id") {
                softpos_version_id = entry.value;
            } else if (entry.key == "update_url") {
                update_url = entry.value;
            } else if (entry.key == "ca_file" && std::string(name) == "serviceconfig.ini") {
                ca_file = entry.value.empty() || entry.value[0] == '/'
                              ? entry.value
                              : program_dir + "/" + entry.value;
            }
            // else: a key of the library or the assistant
        }
    }
}

void UpdateChecker::check_for_update() {
    Json::Value request(Json::objectValue);
    request["softKey"] = kSoftKey;
    request["softVersion"] = softpos_version_id;
    request["version"] = update_version_id;
    const std::string body = json_styled_write(request);
    write_log("Send update request:" + body, kUpdateLogInfo);

    HttpClient client("client", ca_file);
    std::string answer;
    if (client.post_bytes(update_url + kQueryPath, body, answer) != kHttpOk) {
        return;
    }
    write_log("Get update response:" + utf8_to_gbk(answer), kUpdateLogInfo);
    g_updateFiles.clear();
    take_update_answer(answer);
}
