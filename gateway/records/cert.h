#pragma once
// Request and reply records of the certificate check: texts in the local code page.

#include <string>

struct CertCheckRequest {
    std::string cert_type; // the Wanda dialog sets "01"
    std::string cert_no;   // an ID number or a card number
    std::string name;      // holder name; sent in UTF-8, and only when not empty
};

struct CertCheckReply {
    std::string result_code;    // "0000" success
    std::string result_desc;
    std::string is_shangbao_no; // in the server's own form; no caller reads it
    std::string shangbao_no;    // the account code of the payment that follows
};

extern CertCheckRequest g_certCheckReq;
extern CertCheckReply g_certCheckResp;
