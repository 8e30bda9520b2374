/*
 * Passes the host answer records to the two registered callbacks: the record one takes separate
 * texts, the JSON one a single text made by a builder given as a function pointer. Both calls run
 * inside a CallbackScope, so an entry the host calls from its callback is refused. The public
 * functions choose the builder and whether the record goes first.
 */
#include "service/answer_delivery.h"

#include <string>

#include "gateway/gateway.h"
#include "platform/platform.h"
#include "service/entry_guard.h"
#include "service/host_answer_json.h"
#include "service/library_interface.h"

namespace {

void deliver_pay_record() {
    if (!g_responseCallback) {
        return;
    }
    const PayResp& r = g_hostPayResp;
    CallbackScope in_callback;
    g_responseCallback(r.resultCode, r.resultDesc, r.merId, r.merDepId, r.merTermId,
                       r.merOrdDate, r.merOrdId, r.ordStat, r.payResultDesc, r.ordDate, r.ordSeq,
                       r.chnlDate, r.chnlSeq, r.addiInfo, r.ordAmt, r.params, r.payDate,
                       r.paySeq, r.mbrHasOpen, r.addBonus, r.bonus, r.invoiceHasOpen,
                       r.invoiceAmt);
}

// builder null: the empty text.
void deliver_json(void (*builder)(std::string&)) {
    if (!g_responseJsonCallback) {
        return;
    }
    std::string answer;
    if (builder) {
        builder(answer);
    }
    // The scope opens after the builder has finished, so its log and file writes are done before
    // the host is called.
    CallbackScope in_callback;
    g_responseJsonCallback(answer);
}

} // namespace

void deliver_box_answers() {
    if (g_payMode && g_responseCallback) {
        // Written into the shared record itself, so it stays there after this call; the PayResp
        // JSON that follows does not carry this field.
        g_hostPayResp.payResultDesc = gbk_text("出现异常");
        deliver_pay_record();
    }
    if (g_payMode) {
        deliver_json(g_vemtoraPayRespToJson);
    } else if (g_revokeMode) {
        deliver_json(revoke_resp_to_json);
    } else {
        deliver_json(nullptr);
    }
}

void deliver_channel_dialog_answers(bool onsite_chosen) {
    if (onsite_chosen) {
        deliver_json(pay_onsite_resp_to_json);
        return;
    }
    deliver_pay_record();
    deliver_json(g_vemtoraPayRespToJson);
}

void deliver_revoke_answer() { deliver_json(revoke_resp_to_json); }

void deliver_refund_answer() { deliver_json(refund_resp_to_json); }

void deliver_add_value_answer() { deliver_json(invoice_apply_resp_to_json); }
