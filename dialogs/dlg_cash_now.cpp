/*
 * Asks the gateway again and again whether the current order has been paid, and shows the cashier
 * the outcome. Timer ticks and the confirm key both go through query_and_answer, which turns the
 * global query reply into one Answer and acts on it. The busy_ flag links the two triggers: while
 * it is set, neither can start a query. Final answers leave through finish(), except a failed
 * order, which keeps the dialog open.
 */
#include "dialogs/dlg_cash_now.h"

#include <strings.h>

#include "dialogs/dlg_pay_done.h"
#include "dialogs/message_boxes.h"
#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kTextColour = 0x4A4A4A;

bool same_state(const std::string& state, const char* code) {
    return strcasecmp(state.c_str(), code) == 0;
}

} // namespace

CASHNOW::CASHNOW(wxWindow* parent, unsigned char accept_0024)
    : CDialog(kTemplateId, parent), accept_0024_(accept_0024) {
    // For these two gateways the customer pays by card on the POS terminal, so the prompt says
    // that instead of asking to wait for the user.
    std::string gate = g_softposInterface.get_gateway().gate_id;
    main_text_ =
        gbk_text(gate == "0035" || gate == "0042" ? "请在pos上完成刷卡支付" : "请等待用户完成支付");
    sub_text_ = gbk_text("确认支付是否完成");
    bind_control(IDOK, confirm_key_);
    bind_control(IDCANCEL, cancel_key_);
    map_command(IDOK, [this] { on_confirm_key(); });
}

bool CASHNOW::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    SetDlgItemText(kMainTextId, main_text_);
    SetDlgItemText(kSubTextId, sub_text_);
    apply_skin(*this, skin);
    text_font_ = platform::ui::point_font(160, kYaHei);
    set_up_skin_key(confirm_key_, 8221, 8222, skin);
    set_up_skin_key(cancel_key_, 8219, 8220, skin);
    set_item_look(*this, kMainTextId, text_font_, kTextColour, kSkinWhite);
    set_item_look(*this, kSubTextId, text_font_, kTextColour, kSkinWhite);
    // The first poll comes one full period, two seconds, after the dialog opens.
    SetTimer(kQueryTimer, kQueryPeriodMs);
    apply_skin_region(*this, skin);
    return true;
}

void CASHNOW::OnTimer(int id) {
    if (id == kQueryTimer) {
        poll();
    }
}

void CASHNOW::OnDestroy() {
    // Covers the ways out that skip finish(), such as the cancel key.
    KillTimer(kQueryTimer);
}

CASHNOW::Answer CASHNOW::query_order() {
    // A return of 0 means the request itself failed, so g_queryResp is not read in that case.
    if (g_softposInterface.trans_query(g_queryReq) == 0) {
        return Answer::kRequestFailed;
    }
    // The order state counts only under result code "0000"; any other code decides the answer by
    // itself.
    if (g_queryResp.result_code != "0000") {
        return accept_0024_ && g_queryResp.result_code == "0024" ? Answer::kStillPaying
                                                                 : Answer::kRefused;
    }
    const std::string& state = g_queryResp.ord_stat;
    if (same_state(state, "00")) {
        return Answer::kPaid;
    }
    if (same_state(state, "01") || same_state(state, "02")) {
        return Answer::kStillPaying;
    }
    if (same_state(state, "99")) {
        return Answer::kFailed;
    }
    return Answer::kUnknownState;
}

void CASHNOW::poll() {
    query_and_answer(Trigger::kTimer);
}

void CASHNOW::on_confirm_key() {
    query_and_answer(Trigger::kConfirmKey);
}

void CASHNOW::query_and_answer(Trigger trigger) {
    // A tick or key press during a query is dropped, not queued; the next tick asks afresh.
    if (busy_) {
        return;
    }
    // busy for the query and its boxes: the timer goes on firing inside them
    busy_ = true;
    switch (query_order()) {
    case Answer::kRequestFailed:
        show_request_failed();
        // busy_ stays set on the paths that finish, so a late tick or key press cannot query again
        // while the dialog closes.
        finish();
        break;
    case Answer::kRefused:
        show_failure_box(CString(g_queryResp.result_code), CString(g_queryResp.result_desc),
                         GetWindow());
        finish();
        break;
    case Answer::kStillPaying:
        // A poll that finds the order unpaid changes nothing on screen; only a cashier who pressed
        // the key gets the retry prompt.
        if (trigger == Trigger::kConfirmKey) {
            show_retry_state();
        }
        busy_ = false;
        break;
    case Answer::kPaid:
        CDlgPayDone(GetWindow()).DoModal();
        finish();
        break;
    case Answer::kFailed:
        // The code comes from the query in both cases, but the description depends on the trigger:
        // a poll shows the text of the earlier payment reply, the confirm key that of this query.
        show_failure_box(CString(g_queryResp.ord_stat),
                         CString(trigger == Trigger::kTimer ? g_payResp.pay_result_desc
                                                            : g_queryResp.result_desc),
                         GetWindow());
        // after a poll busy stays set: later polls and the confirm key do nothing, only
        // cancel ends it; after the confirm key the dialog stays open and goes on polling
        busy_ = trigger == Trigger::kTimer;
        break;
    case Answer::kUnknownState:
        show_unknown_state();
        finish();
        break;
    }
}

void CASHNOW::show_retry_state() {
    // Nothing switches this back: the retry icon and texts stay while polling goes on.
    confirm_key_.set_icon(8229, 8230);
    main_text_ = gbk_text("请确认用户是否已完成支付");
    sub_text_ = gbk_text("是否重试");
    SetDlgItemText(kMainTextId, main_text_);
    SetDlgItemText(kSubTextId, sub_text_);
}

void CASHNOW::show_request_failed() {
    show_message_box(gbk_text("交易失败"), gbk_text("请求服务器错误，请联系管理员"), GetWindow());
}

void CASHNOW::show_unknown_state() {
    show_message_box(gbk_text("交易失败"), gbk_text("服务器返回参数不正确，请联系管理员"),
                     GetWindow());
}

void CASHNOW::finish() {
    KillTimer(kQueryTimer);
    // IDOK only says that waiting is over, not that the order was paid: refused and failed
    // requests end here too.
    EndDialog(IDOK);
}
