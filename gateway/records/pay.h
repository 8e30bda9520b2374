#pragma once
// Request and reply records of the pay operation. Texts are in the local code page.

#include <string>

// Built where it is sent, from the running order and the service object's choices.
struct PayRequest {
    std::string mer_id;       // "merId"
    std::string mer_dep_id;   // "merDepId"
    std::string mer_term_id;  // "merTermId"
    std::string mer_ord_date; // "merOrdDate"
    std::string mer_ord_id;   // "merOrdId"
    std::string gate_id;      // "gateId"
    std::string acc_id;       // "accId": scanned code, card number or channel marker
    std::string pay_pwd;      // "payPwd": triple-DES under pin_key with sign type "YES"
    std::string ord_detail;   // "ordDetail": triple-DES under secret_key with sign type "YES"
    std::string ord_amt;      // "ordAmt": fen as decimal text
    std::string addi_info;    // "addiInfo": sent only when not empty
    std::string user_id;      // "userId": sent only when not empty
};

// The answer of the current payment; each field from the reply member of the same name.
struct PayReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string pay_result_code; // "00" paid, "01"/"02" in progress, "99" failed
    std::string pay_result_desc;
    std::string mer_id;
    std::string mer_ord_id;
    std::string ord_date;
    std::string ord_seq;
    std::string chnl_seq;
    std::string ord_stat;
    std::string mer_dep_id;
    std::string mer_term_id;
    std::string mer_ord_date;
    std::string chnl_date;
    std::string addi_info;
    std::string ord_amt;
    std::string pay_date;
    std::string pay_seq;
    std::string params; // JSON text for the MapService channel (map_service.h)
    // The offers of the paid order; the order query refreshes them.
    std::string mbr_has_open;
    std::string add_bonus;
    std::string bonus;
    std::string invoice_has_open;
    std::string invoice_amt;
};

extern PayReply g_payResp;
