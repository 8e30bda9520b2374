#pragma once
// UpdateChecker: the updater's configuration and its one question to the update service.

#include <string>

// Level of every line the updater logs about its work.
constexpr const char* kUpdateLogInfo = "UPDATE_LOG_INFO";
// Level of the lines that say why an update was refused or could not run.
constexpr const char* kUpdateLogError = "UPDATE_LOG_ERROR";

class UpdateChecker {
public:
    // Reads the configuration of the running program's folder.
    UpdateChecker();
    // Reads the configuration of program_dir (tests run against folders of their own).
    explicit UpdateChecker(const std::string& program_dir);
    virtual ~UpdateChecker() = default;

    // Reads "vemtora_config.ini", then "serviceconfig.ini" of program_dir (a file that cannot
    // be opened is skipped): "softpos_version_id", "update_version_id" and "update_url", the
    // later line winning, so the second file wins; "ca_file" of the second file only, as the
    // library reads it. Keys found nowhere leave their field as it was (empty after
    // construction).
    void load_config(const std::string& program_dir);

    // Posts the version to update_url + "/api/spos/query_upgrade_simply" and fills
    // g_updateFiles from an answer that offers an upgrade. A failed post leaves
    // g_updateFiles as it was; any answer empties it first. Logs request and answer.
    void check_for_update();

    std::string softpos_version_id; // sent as "softVersion"
    std::string update_version_id;  // sent as "version"
    std::string update_url;         // base URL of the update service
    // The CA certificates HTTPS trusts (a relative "ca_file" resolved in program_dir); empty:
    // the system's store.
    std::string ca_file;
};

// Appends to g_updateFiles the files that the UTF-8 text of an update answer offers: only
// for "resultCode" "0000" and "isUpgrade" "1" (both texts), from the JSON array (or null) in
// the text "result", skipping every element that is no object with the texts "filename",
// "fileSize", "fileMd5" and "fileUrl". Never throws.
void take_update_answer(const std::string& utf8_answer);
