#pragma once
// The host answer records: what the library tells its host about an operation. The
// gateway operations fill them from server replies, the flows preset some of them, and
// the answers module hands them to the host. Fields are local-code-page texts named after
// the JSON members that carry them. One process-wide instance each, empty at load; nothing
// clears a record between operations but the flows' presets.
//
// They are plain data of the gateway client, below the payment service that builds the
// answers from them, so the operations fill them without reaching up into the service.

#include "platform/platform.h"

// The answer of a payment; the field order is the record callback's argument order.
struct PayResp {
    CString resultCode;
    CString resultDesc;
    CString merId;
    CString merDepId;
    CString merTermId;
    CString merOrdDate;
    CString merOrdId;
    CString ordStat;
    CString payResultDesc;
    CString ordDate;
    CString ordSeq;
    CString chnlDate;
    CString chnlSeq;
    CString addiInfo;
    CString ordAmt;
    CString params;
    CString payDate;
    CString paySeq;
    CString mbrHasOpen;
    CString addBonus;
    CString bonus;
    CString invoiceHasOpen;
    CString invoiceAmt;
};

// The answer of an on-site collection order.
struct PayOnsiteResp {
    CString resultCode;
    CString resultDesc;
    CString ordStat;
};

struct RevokeResp {
    CString resultCode;
    CString resultDesc;
    CString merId;
    CString merDepId;
    CString merTermId;
    CString merOrdDate;
    CString merOrdId;
    CString ordStat;
    CString ordDate;
    CString ordSeq;
};

struct RefundResp {
    CString resultCode;
    CString resultDesc;
    CString merId;
    CString merDepId;
    CString merTermId;
    CString refundMerOrdId;
    CString refundMerOrdDate;
    CString refundOrdSeq;
    CString refundOrdDate;
    CString refundOrdStat;
    CString refundAmt;
};

// Stays inside the library: the invoice dialogs show its resultDesc and use its ordId.
struct InvoiceCheckResp {
    CString resultCode;
    CString resultDesc;
    CString ordId;
    CString reqFlag;
};

// Becomes the add-value answer.
struct InvoiceApplyResp {
    CString returnInfo;
    CString resultCode;
    CString resultDesc;
};

extern PayResp g_hostPayResp;
extern PayOnsiteResp g_hostPayOnsiteResp;
extern RevokeResp g_hostRevokeResp;
extern RefundResp g_hostRefundResp;
extern InvoiceCheckResp g_hostInvoiceCheckResp;
extern InvoiceApplyResp g_hostInvoiceApplyResp;
