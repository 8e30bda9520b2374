/*
 * Looks up a member by the typed card text and shows the answer in the info static. With
 * points_mode_ zero, OK simply accepts the member found, who stays in g_memberInfoResp. With it
 * set, the first OK grants the points of the order in g_payResp to that member, and after a
 * success the next OK closes. The result keys start hidden and appear once a query succeeds.
 */
#include "dialogs/dlg_membership_query.h"

#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5"; // 黑体
constexpr COLORREF kTitleBarText = 0x000000;
constexpr COLORREF kTitleBarBack = 0xF4F6DB;
constexpr COLORREF kInfoColour = 0x999999;
constexpr const char* kNoReply = "查询失败\n\n请求服务器错误，请联系管理员";

} // namespace

CDlgMembershipQuery::CDlgMembershipQuery(wxWindow* parent, unsigned char points_mode)
    : CDialog(kTemplateId, parent), points_mode_(points_mode) {
    bind_control(IDOK, ok_key_);
    bind_control(IDCANCEL, cancel_key_);
    bind_control(kCloseId, close_key_);
    bind_control(kClearId, clear_key_);
    bind_control(kQueryId, query_key_);
    map_command(kClearId, [this] { on_clear_key(); });
    map_command(kQueryId, [this] { on_query_key(); });
    // The close key has its own id and is never hidden here, so it remains a way out while the
    // result keys are hidden.
    map_command(kCloseId, [this] { EndDialog(IDCANCEL); });
}

bool CDlgMembershipQuery::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    title_font_ = platform::ui::point_font(120, kHeiTi);
    info_font_ = platform::ui::point_font(150, kHeiTi);
    set_up_skin_key(query_key_, 8200, 8199, skin);
    set_up_skin_key(clear_key_, 8201, 8201, skin);
    // The mode picks the face of the OK key to match what OnOK will do: grant points, or just
    // accept.
    if (points_mode_) {
        set_up_skin_key(ok_key_, 8211, 8210, skin);
    } else {
        set_up_skin_key(ok_key_, 8016, 8070, skin);
    }
    set_up_skin_key(cancel_key_, 8058, 8039, skin);
    set_up_skin_key(close_key_, 8087, 8086, skin);
    set_item_look(*this, kTitleBarId, title_font_, kTitleBarText, kTitleBarBack);
    set_item_look(*this, kInfoId, info_font_, kInfoColour, kSkinWhite);
    show_result_keys(false);
    return true;
}

void CDlgMembershipQuery::show_result_keys(bool show) {
    show_item(IDOK, show);
    show_item(IDCANCEL, show);
}

void CDlgMembershipQuery::on_clear_key() {
    show_item(IDOK, false);
    SetDlgItemText(kInputId, CString());
    SetDlgItemText(kInfoId, CString());
    GotoDlgCtrl(kInputId);
}

void CDlgMembershipQuery::on_query_key() {
    const std::string input = GetDlgItemText(kInputId).str();
    if (input.empty()) {
        // The leading line break moves the message down one line in the static.
        SetDlgItemText(kInfoId, gbk_text("\n请输入会员卡信息！"));
        GotoDlgCtrl(kInputId);
        // An empty query also takes back the keys of an earlier result, so OK is no longer offered
        // for it.
        show_result_keys(false);
        return;
    }
    query_member(input);
}

void CDlgMembershipQuery::query_member(const std::string& input) {
    g_memberReq.mer_id = g_payOrder.merId;
    g_memberReq.acc_no = input;
    // Emptied before the call so that no field of the previous member survives a failed query;
    // user_id matters most, as the points are granted to it.
    g_memberInfoResp.member_real_name.clear();
    g_memberInfoResp.member_info.clear();
    g_memberInfoResp.result_code.clear();
    g_memberInfoResp.result_desc.clear();
    g_memberInfoResp.user_id.clear();
    if (g_gatewayClient.trans_get_membership(g_memberReq, &g_memberInfoResp) == 0) {
        show_result_keys(false);
        SetDlgItemText(kInfoId, gbk_text(kNoReply));
        GotoDlgCtrl(kInputId);
        return;
    }
    if (g_memberInfoResp.result_code == "0000") {
        show_result_keys(true);
        SetDlgItemText(kInfoId, CString(g_memberInfoResp.member_info));
        return;
    }
    // The two line breaks put the server's text on the third line, in the same layout as kNoReply.
    SetDlgItemText(kInfoId, CString("\n\n" + g_memberInfoResp.result_desc));
    show_result_keys(false);
    GotoDlgCtrl(kInputId);
}

void CDlgMembershipQuery::OnOK() {
    // Also taken by the second OK in points mode, since a successful grant has set the mode to 0.
    if (!points_mode_) {
        EndDialog(IDOK);
        return;
    }
    grant_order_points();
}

// The query and clear keys stay hidden after an attempt, whatever its outcome.
void CDlgMembershipQuery::grant_order_points() {
    show_item(kQueryId, false);
    show_item(kClearId, false);
    // Date and sequence number come from the last payment answer, so the grant must run before
    // another payment replaces it.
    g_orderBonusReq.ord_date = g_payResp.mer_ord_date;
    g_orderBonusReq.ord_seq = g_payResp.pay_seq;
    g_orderBonusReq.user_id = g_memberInfoResp.user_id;
    if (g_gatewayClient.order_bonus(g_orderBonusReq, &g_orderBonusResp) == 0) {
        // Only OK is hidden, so no second grant is offered, while the cancel key stays as it was
        // after the query.
        show_item(IDOK, false);
        SetDlgItemText(kInfoId, gbk_text(kNoReply));
        GotoDlgCtrl(kInputId);
        return;
    }
    if (g_orderBonusResp.result_code == "0000") {
        // Same icon pair as the OK key has outside points mode, because from now on it only
        // closes.
        ok_key_.set_icon(8016, 8070);
        show_result_keys(true);
        SetDlgItemText(kInfoId, CString(g_orderBonusResp.result_desc));
        // Without this the next OK would send the same grant again.
        points_mode_ = 0; // the next OK closes
        return;
    }
    SetDlgItemText(kInfoId, CString("\n\n" + g_orderBonusResp.result_desc));
    // After a refusal both result keys go, and with the query key hidden as well the close key is
    // what remains on screen.
    show_result_keys(false);
    GotoDlgCtrl(kInputId);
}
