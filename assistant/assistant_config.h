#pragma once
// AssistantConfig: what the assistant reads of the two configuration files it shares with
// the payment library and the updater, and the reader that fills it.

#include <string>
#include <vector>

// The client key that signs every request to the assistant's service is this many ASCII
// characters; an installation sets it as "assistant_client_key" in serviceconfig.ini.
constexpr size_t kClientKeyLength = 14;

struct AssistantConfig {
    std::vector<std::string> mer_ids; // "mer_id", first file; merchants allowed to log in
    std::string product_id;           // the rest from the second file unless said
    std::string version_id;
    std::string softpos_version_id; // shown in the main dialogs
    std::string device_type;
    std::string sign_type;
    std::string server_url;
    std::string assistant_url; // operation names are appended to it with no separator
    // program folder + "/" + merchant id + "_pri.pem" of the merchant that logged in; set by
    // the key-file check, never by the reader.
    std::string private_key_path;
    std::string login_mode; // "login_mode", first file: "1" opens the account page
    // "assistant_client_key": shared with the service, never shown, logged or sent.
    std::string client_key;
    // "ca_file": the CA certificates HTTPS trusts, as the library reads them (a relative
    // path in the folder read from, or absolute; stored resolved); empty: the system's store.
    std::string ca_file;
};

// Reads first_file and then second_file from folder into config: mer_ids starts empty and
// collects every "mer_id" line; other fields take the last line of their key and keep their
// value when their file has none. Values end before a trailing CR and/or LF and keep every
// other character. 1 when mer_ids is not empty and product_id, version_id, device_type,
// sign_type and server_url are all set; else 0 with the configuration error in the log.
int read_assistant_config(const std::string& folder, const std::string& first_file,
                          const std::string& second_file, AssistantConfig& config);

// Whether key is a usable client key: kClientKeyLength printable ASCII characters.
bool is_valid_client_key(const std::string& key);
