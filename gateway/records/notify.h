#pragma once
// Request and reply records of the payment notify. Texts are in the local code page.

#include <string>

// Filled by the outside-library channels, which empty it first.
struct NotifyRequest {
    std::string pay_date;       // "payDate"
    std::string pay_seq;        // "paySeq"
    std::string chnl_date;      // "chnlDate"
    std::string chnl_seq;       // "chnlSeq"
    std::string chnl_resp_code; // "chnlRespCode", sent in UTF-8
    std::string chnl_resp_msg;  // "chnlRespMsg", sent in UTF-8
    std::string addi_info;      // "addiInfo": sent only when not empty
    std::string pay_account;    // "payAccount": sent only when not empty
    std::string gate_id;        // "gateId"
};

struct NotifyReply {
    std::string result_code; // "0000": the server took the notice
    std::string result_desc;
};

extern NotifyRequest g_notifyReq;
extern NotifyReply g_notifyResp;
