#pragma once
// AssistantSession: the assistant's one process-wide session, made on first use on the
// user-interface thread: the configuration, the program folder, the answers of the three
// log-in calls to the assistant's service, and the calls themselves.
//
// Each call empties its answer record, signs its request with the client key, posts it to
// assistant_url + the operation name, logs the exchange (password masked, client key never
// written) and fills the record from the answer. 1 when the HTTP exchange took place (the
// answer may still be unreadable: the record then stays empty), 0 when it failed, timed out
// or could not be made (no usable client key: a log line says so and nothing is sent).
// Callers decide by the record. They block their thread for the exchange.

#include <string>

#include "assistant/assistant_config.h"

// Answer of the last QR-code request.
struct BarcodeUrlResp {
    std::string result_code; // "resultCode"
    std::string result_desc; // "resultDesc"
    std::string code;        // "code": the service's key of this QR code
    std::string barcode_url; // "barcodeUrl": the address of its picture
};

// Answer of the last QR log-in poll. login_stat "1" logged in, "2" expired, else not yet.
struct LoginInfoResp {
    std::string result_code;
    std::string result_desc;
    std::string login_stat;
    std::string mer_id; // the merchant fields only with login_stat "1"
    std::string mer_dep_id;
    std::string mer_name;
    std::string dep_name;
    std::string mobile;
    std::string name;
};

// Answer of the last account log-in.
struct LoginByAccResp {
    std::string result_code;
    std::string result_desc;
    std::string mer_id;
    std::string mer_dep_id;
    std::string mer_name;
    std::string dep_name;
    std::string user_id;
    std::string name;
};

class AssistantSession {
public:
    static AssistantSession& instance();

    // Reads the two files of the program folder (read_assistant_config); 1 loaded, else 0.
    int load_config(const std::string& first_file, const std::string& second_file);

    int getBarcodeUrl4spos();
    int getLoginInfo4spos(const std::string& code);
    // user_id: the first configured merchant id followed by the account name.
    int loginByAcc(const std::string& user_id, const std::string& password);

    // Whether mer_id is one of config.mer_ids exactly; an empty id never is.
    bool is_configured_merchant(const std::string& mer_id) const;
    // Sets config.private_key_path to the merchant's key file in the program folder; true
    // when that file opens for reading. An id that is no plain file name never passes.
    bool find_merchant_key_file(const std::string& mer_id);

    AssistantConfig config;
    std::string program_dir; // the folder of the executable, no trailing separator
    BarcodeUrlResp barcode_url_resp;
    LoginInfoResp login_info_resp;
    LoginByAccResp login_by_acc_resp;

    // Tests start each case from a fresh session.
    void reset_for_test();

private:
    AssistantSession();
    AssistantSession(const AssistantSession&) = delete;
    AssistantSession& operator=(const AssistantSession&) = delete;
};
