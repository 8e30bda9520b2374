// The revoke and refund flows behind vemtora_revoke and vemtora_refund: configuration,
// requests and presets, merchant checks, then the work at once on a reused sign-in or after
// the run step's. Both answer the host at their end with their JSON answer only.

#include <string>

#include "gateway/gateway.h"
#include "service/answer_delivery.h"
#include "service/merchant_check.h"
#include "service/softpos_interface.h"

namespace {

const char kFailureCode[] = "9999";

void preset_revoke(const std::string& merId, const std::string& ordDate, const std::string& ordSeq,
                   const std::string& ordAmt, const std::string& merDepId,
                   const std::string& merTermId, const std::string& merOrdDate,
                   const std::string& merOrdId) {
    g_revokeReq =
        RevokeRequest{ordDate, ordSeq, ordAmt, merId, merDepId, merTermId, merOrdDate, merOrdId};
    // The reply as a failure about this order, until a reply is accepted.
    g_revokeResp =
        RevokeReply{kFailureCode, gbk_text("操作失败"), merId,   merDepId, merTermId, merOrdDate,
                    merOrdId,     std::string(),        ordDate, ordSeq};
    g_hostRevokeResp = RevokeResp{};
    g_hostRevokeResp.resultCode = kFailureCode;
    g_hostRevokeResp.resultDesc = gbk_text("操作失败");
}

void fill_refund_request(const CString& merId, const CString& merDepId, const CString& merTermId,
                         const CString& merOrdDate, const CString& merOrdId, const CString& ordDate,
                         const CString& ordSeq, const CString& ordAmt,
                         const CString& refundMerOrdDate, const CString& refundMerOrdId,
                         const CString& refundOrdDetail, const CString& refundAmt) {
    RefundRequest& r = g_refundReq; // its spare text keeps what it holds
    r.ord_date = ordDate.str();
    r.ord_seq = ordSeq.str();
    r.ord_amt = ordAmt.str();
    r.mer_id = merId.str();
    r.mer_dep_id = merDepId.str();
    r.mer_term_id = merTermId.str();
    r.mer_ord_date = merOrdDate.str();
    r.mer_ord_id = merOrdId.str();
    r.refund_mer_ord_date = refundMerOrdDate.str();
    r.refund_mer_ord_id = refundMerOrdId.str();
    r.refund_ord_detail = refundOrdDetail.str();
    r.refund_amt = refundAmt.str();
}

void preset_refund() {
    g_refundResp = RefundReply{};
    g_refundResp.result_code = kFailureCode;
    g_refundResp.result_desc = gbk_text("操作失败");
    g_hostRefundResp = RefundResp{};
    g_hostRefundResp.resultCode = kFailureCode;
    g_hostRefundResp.resultDesc = gbk_text("操作失败");
}

} // namespace

void SoftposInterface::process_revoke(CString merId, CString deviceId, CString ordDate,
                                      CString ordSeq, CString ordAmt, CString merDepId,
                                      CString merTermId, CString merOrdDate, CString merOrdId) {
    const ClientConfig config = reload_config();
    preset_revoke(merId.str(), ordDate.str(), ordSeq.str(), ordAmt.str(), merDepId.str(),
                  merTermId.str(), merOrdDate.str(), merOrdId.str());
    std::string mer_id = merId.str();
    const bool merchant_ok = check_operation_merchant(config, mer_id);
    g_revokeReq.mer_id = mer_id;
    if (!merchant_ok) {
        return; // its box has answered
    }
    if (is_sign_in_reusable(g_loginResp.invalid_time, now())) {
        revoke_signed_in(); // no window at all
        return;
    }
    run_operation(mer_id, merDepId.str(), merTermId.str(), deviceId.str());
}

void SoftposInterface::revoke_signed_in() {
    // Its result is not needed: an accepted reply has written RevokeResp, else the preset
    // failure stands.
    g_gatewayClient.trans_revoke(g_revokeReq, &g_revokeResp);
    deliver_revoke_answer();
}

void SoftposInterface::process_refund(CString merId, CString merDepId, CString merTermId,
                                      CString merOrdDate, CString merOrdId, CString ordDate,
                                      CString ordSeq, CString ordAmt, CString refundMerOrdDate,
                                      CString refundMerOrdId, CString refundOrdDetail,
                                      CString refundAmt, CString deviceId) {
    const ClientConfig config = reload_config();
    fill_refund_request(merId, merDepId, merTermId, merOrdDate, merOrdId, ordDate, ordSeq, ordAmt,
                        refundMerOrdDate, refundMerOrdId, refundOrdDetail, refundAmt);
    preset_refund();
    std::string mer_id = merId.str();
    const bool merchant_ok = check_operation_merchant(config, mer_id);
    g_refundReq.mer_id = mer_id;
    if (!merchant_ok) {
        return; // its box has answered
    }
    if (is_sign_in_reusable(g_loginResp.invalid_time, now())) {
        refund_signed_in(true);
        return;
    }
    run_operation(mer_id, merDepId.str(), merTermId.str(), deviceId.str());
}

void SoftposInterface::refund_signed_in(bool sign_in_reused) {
    CashierWindows* windows = cashier_windows();
    const int confirmed = windows ? windows->run_refund_confirm() : kWindowFailed;
    if (confirmed == kWindowFailed) {
        // Nobody could confirm it, so nothing is refunded: the answer says "9999".
        write_log("the refund confirmation cannot be shown: no refund", kLogError);
    } else if (confirmed == kWindowConfirmed) {
        g_gatewayClient.trans_refund(g_refundReq, &g_refundResp); // as revoke: not looked at
    }
    if (sign_in_reused || g_refundResp.result_code == "0000") {
        if (!windows || windows->run_refund_result() == kWindowFailed) {
            write_log("the refund result cannot be shown: " + g_hostRefundResp.resultDesc.str(),
                      kLogError);
        }
    } else if (windows) {
        windows->show_failure_box(g_refundResp.result_code, g_refundResp.result_desc);
    } else {
        failure_box_not_shown(g_refundResp.result_code, g_refundResp.result_desc);
    }
    deliver_refund_answer();
}
