#pragma once
// Request and reply records of the electronic invoice check and application: texts in the
// local code page. The spare texts keep their place; nothing sets, reads or sends them.

#include <string>

// What trans_invoice_check sends.
struct InvoiceCheckRequest {
    std::string mer_id;
    std::string mer_dep_id;
    std::string mer_term_id;
    std::string mer_ord_date;
    std::string mer_ord_id;
    std::string ord_pay_type; // always sent, also when empty
    std::string acc_id;       // the add-value flow sets "invoice"
    std::string ord_detail;   // order lines; encrypted with sign type "YES"
    std::string ord_amt;      // amount in fen
    std::string addi_info;    // remark; sent only when not empty
};

struct InvoiceCheckReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string ord_id;   // order id under which the invoice is applied for
    std::string req_flag; // "1": an invoice can be applied for; "0": it cannot
    std::string spare_1;
    std::string spare_2;
};

// What trans_invoice_apply sends: ord_id and mobile only.
struct InvoiceApplyRequest {
    std::string spare_1;
    std::string ord_id; // from the invoice check
    std::string mobile; // the customer's mobile number as typed
    std::string spare_2;
    std::string spare_3;
};

struct InvoiceApplyReply {
    std::string return_info;
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string spare_1;
    std::string spare_2;
};

extern InvoiceCheckRequest g_invoiceCheckReq;
extern InvoiceCheckReply g_invoiceCheckResp;
extern InvoiceApplyRequest g_invoiceApplyReq;
extern InvoiceApplyReply g_invoiceApplyResp;
