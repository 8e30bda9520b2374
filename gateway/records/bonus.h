#pragma once
// Request and reply records of the order points operations (bonus check and order bonus):
// texts in the local code page. The spare texts keep their place; nothing sets, reads or
// sends them.

#include <string>

// What bonus_check sends; the same fields as the invoice check request.
struct BonusCheckRequest {
    std::string mer_id;
    std::string mer_dep_id;
    std::string mer_term_id;
    std::string mer_ord_date;
    std::string mer_ord_id;
    std::string ord_pay_type; // sent only when not empty
    std::string acc_id;       // the add-value flow sets "bonus"
    std::string ord_detail;   // order lines; encrypted with sign type "YES"
    std::string ord_amt;      // amount in fen
    std::string addi_info;    // remark; sent only when not empty
};

struct BonusCheckReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string ord_id;     // no caller reads it
    std::string ord_seq;    // sent later as the "ordSeq" of order_bonus
    std::string bonus_flag; // "1": the order can be credited with points; "0": it cannot
    std::string spare_1;
    std::string spare_2;
};

// What order_bonus sends: ord_date, ord_seq and user_id only.
struct OrderBonusRequest {
    std::string spare_1;
    std::string ord_date; // the callers put the merchant order date here
    std::string ord_seq;  // from bonus_check
    std::string user_id;  // from the member-information reply
    std::string spare_2;
    std::string spare_3;
};

struct OrderBonusReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string spare_1;
    std::string spare_2;
};

extern BonusCheckRequest g_bonusCheckReq;
extern BonusCheckReply g_bonusCheckResp;
extern OrderBonusRequest g_orderBonusReq;
extern OrderBonusReply g_orderBonusResp;
