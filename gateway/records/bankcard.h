#pragma once
// Request and reply records of the bank-card terminal list and the bank-card order.
// Texts are in the local code page.

#include <string>
#include <vector>

struct TermListRequest {
    std::string spare_1;    // never sent, set or read
    std::string mer_id;     // "merId"
    std::string mer_dep_id; // "merDepId"
    std::string spare_2;
    std::string spare_3;
};

// One signed-in payment terminal of "termList"; texts in the local code page.
struct TermInfo {
    std::string push_user_id; // "pushUserId": where the server pushes orders
    std::string mobile;       // "mobile": how the cashier knows the terminal
};

struct TermListReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::vector<TermInfo> term_list; // in reply order
    std::string spare_1;             // never set or read
    std::string spare_2;
};

// Built where it is sent, from the running order and the chosen terminal.
struct BankcardOrderRequest {
    std::string mer_id;       // "merId"
    std::string mer_dep_id;   // "merDepId"
    std::string mer_term_id;  // "merTermId"
    std::string mer_ord_date; // "merOrdDate"
    std::string mer_ord_id;   // "merOrdId"
    std::string gate_id;      // "gateId"
    std::string ord_detail;   // "ordDetail": triple-DES under secret_key with sign type "YES"
    std::string ord_amt;      // "ordAmt"
    std::string user_id;      // "userId": sent only when not empty
    std::string push_user_id; // "pushUserId"
    std::string addi_info;    // "addiInfo": sent only when not empty
};

struct BankcardOrderReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string ord_stat; // "01"/"02" waiting for the customer, "99" failed
};

extern TermListRequest g_termListReq;
extern TermListReply g_termListResp;
extern BankcardOrderReply g_bankcardOrderResp;
