#pragma once
// Request and reply records of the revoke operation: texts in the local code page.

#include <string>

// What trans_revoke sends; every member goes, also when empty.
struct RevokeRequest {
    std::string ord_date;     // gateway order date of the payment to revoke
    std::string ord_seq;      // gateway order sequence of that payment
    std::string ord_amt;      // amount in fen
    std::string mer_id;       // merchant id
    std::string mer_dep_id;   // store id
    std::string mer_term_id;  // terminal id
    std::string mer_ord_date; // merchant order date
    std::string mer_ord_id;   // merchant order id
};

// What the server answered; trans_revoke overwrites every field of an accepted reply.
struct RevokeReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string mer_id;
    std::string mer_dep_id;
    std::string mer_term_id;
    std::string mer_ord_date;
    std::string mer_ord_id;
    std::string ord_stat; // order state as the server reports it
    std::string ord_date; // gateway order date
    std::string ord_seq;  // gateway order sequence
};

// Filled by the revoke flow, sent as a copy.
extern RevokeRequest g_revokeReq;
extern RevokeReply g_revokeResp;
