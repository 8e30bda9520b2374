#pragma once
// Request and reply records of the on-site collection order. Texts are in the local code
// page.

#include <string>

// Built by the on-site facade for each call.
struct PayOnsiteRequest {
    std::string mer_id;       // "merId"
    std::string mer_dep_id;   // "merDepId"
    std::string mer_term_id;  // "merTermId"
    std::string mer_ord_date; // "merOrdDate"
    std::string mer_ord_id;   // "merOrdId"
    std::string ord_detail;   // "ordDetail": triple-DES under secret_key with sign type "YES"
    std::string ord_amt;      // "ordAmt"
    std::string mobile;       // "mobile": sent also when empty
    std::string addi_info;    // "addiInfo": sent only when not empty
    std::string user_id;      // "userId": sent only when not empty
};

struct PayOnsiteReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string ord_stat; // "01" counts as submitted
};

extern PayOnsiteReply g_payOnsiteResp;
