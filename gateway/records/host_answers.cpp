/*
 * Gives the six host answer records their single definition and storage.
 */
#include "gateway/records/host_answers.h"

PayResp g_hostPayResp;
PayOnsiteResp g_hostPayOnsiteResp;
RevokeResp g_hostRevokeResp;
RefundResp g_hostRefundResp;
InvoiceCheckResp g_hostInvoiceCheckResp;
InvoiceApplyResp g_hostInvoiceApplyResp;
