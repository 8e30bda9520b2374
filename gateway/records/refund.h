#pragma once
// Request and reply records of the refund operation: texts in the local code page.

#include <string>

// What trans_refund sends; every member goes, also when empty.
struct RefundRequest {
    std::string ord_date;            // gateway order date of the paid order
    std::string ord_seq;             // gateway order sequence of the paid order
    std::string ord_amt;             // amount of the paid order in fen
    std::string mer_id;              // merchant id
    std::string mer_dep_id;          // store id
    std::string mer_term_id;         // terminal id
    std::string mer_ord_date;        // merchant order date of the paid order
    std::string mer_ord_id;          // merchant order id of the paid order
    std::string refund_mer_ord_date; // merchant order date of the refund
    std::string refund_mer_ord_id;   // merchant order id of the refund
    std::string refund_ord_detail;   // order lines of the refund; encrypted with sign type "YES"
    std::string refund_amt;          // amount to refund in fen
    std::string reserved;            // spare: emptied on confirmation, never sent
};

// What the server answered; trans_refund overwrites every field of an accepted reply.
struct RefundReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string mer_id;
    std::string mer_dep_id;
    std::string mer_term_id;
    std::string refund_mer_ord_id;
    std::string refund_mer_ord_date;
    std::string refund_ord_seq;  // gateway order sequence of the refund
    std::string refund_ord_date; // gateway order date of the refund
    std::string refund_ord_stat; // state of the refund as the server reports it
    std::string refund_amt;      // refunded amount in fen
};

// Filled by the refund flow, sent as a copy.
extern RefundRequest g_refundReq;
extern RefundReply g_refundResp;
