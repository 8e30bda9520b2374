#pragma once
// Records of the sign-in (user_login) and the gateway list it hands out. The process-wide
// instances live as long as the library; the sign-in worker writes g_loginResp and
// g_gateList, and the caller's thread reads them only after the worker's done flag is set.

#include <string>
#include <vector>

// The sign-in request; the service fills it before it starts the sign-in worker.
struct LoginRequest {
    std::string mer_id;      // "merId"
    std::string mer_dep_id;  // "merDepId"
    std::string mer_term_id; // "merTermId"
    std::string device_id;   // "deviceId"
    std::string config_dir;  // never sent
};

// The last sign-in reply. result_code is "0000" only after a verified (or, without sign
// type "YES", unchecked) "0000" reply of the latest sign-in; any failed sign-in leaves it
// empty. The other fields are those of the last "0000" reply.
struct LoginReply {
    std::string result_code;
    std::string result_desc;
    std::string token;
    std::string secret_key; // decrypted
    std::string invalid_time;
    std::string pin_key; // decrypted
    std::string mac_key; // decrypted
    std::string mbr_has_open;
};

// One gateway (payment method) of the sign-in reply; texts in the local code page.
struct GateInfo {
    std::string gate_id;
    std::string gate_name;
    std::string gate_logo;       // URL of the logo picture
    std::string gate_check_rule; // regular expression a scanned code matches as a whole
    std::string show_type;
};

extern LoginRequest g_loginReq;
extern LoginReply g_loginResp;
// The gateways of the last accepted "0000" sign-in, in reply order.
extern std::vector<GateInfo> g_gateList;
