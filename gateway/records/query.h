#pragma once
// Request and reply records of the order query. Texts are in the local code page.

#include <string>
#include <vector>

struct QueryRequest {
    std::string mer_ord_date; // "merOrdDate"
    std::string mer_term_id;  // "merTermId"
    std::string mer_id;       // "merId"
    std::string mer_dep_id;   // "merDepId"
    std::string mer_ord_id;   // "merOrdId"
};

// One payment-channel record of "chnlInfoList"; texts in the local code page.
struct ChnlInfo {
    std::string chnl_seq;        // "chnlSeq"
    std::string pay_result_desc; // "payResultDesc"
    std::string pay_stat;        // "payStat"
    std::string pay_amt;         // "payAmt"
    std::string chnl_id;         // "chnlId"
    std::string pay_seq;         // "paySeq"
    std::string pay_date;        // "payDate"
    std::string chnl_date;       // "chnlDate"
};

struct QueryReply {
    std::string result_code; // "0000" success, "0024" still being paid
    std::string result_desc;
    std::string ord_stat; // "00" paid, "01"/"02" in progress, "99" failed
    std::string ord_date;
    std::string ord_seq;
    std::vector<ChnlInfo> chnl_info_list; // in reply order
    std::string spare;                    // never sent, set or read
    std::string mer_id;
    std::string mer_dep_id;
    std::string mer_term_id;
    std::string mer_ord_date;
    std::string mer_ord_id;
    std::string ord_amt;
    std::string mbr_has_open;
    std::string add_bonus;
    std::string bonus;
    std::string invoice_has_open;
    std::string invoice_amt;
};

// Filled by the pay flow before each payment; every query of that payment sends a copy.
extern QueryRequest g_queryReq;
extern QueryReply g_queryResp;
