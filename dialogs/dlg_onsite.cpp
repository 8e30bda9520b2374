#include "dialogs/dlg_onsite.h"

#include "dialogs/dlg_success.h"
#include "dialogs/edit_limit.h"
#include "dialogs/message_boxes.h"
#include "dialogs/skin.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char kHeiTi[] = "\xba\xda\xcc\xe5";                 // 黑体
const char kYaHei[] = "\xce\xa2\xc8\xed\xd1\xc5\xba\xda"; // 微软雅黑
constexpr COLORREF kTitleColour = 0x322D2D;
constexpr COLORREF kTextColour = 0x686868;

} // namespace

void preset_pay_onsite_answer() {
    // Starts from a fresh object, so no field of an earlier answer survives beside the two set
    // here.
    g_hostPayOnsiteResp = PayOnsiteResp{};
    g_hostPayOnsiteResp.resultCode = "9999";
    g_hostPayOnsiteResp.resultDesc = gbk_text("操作失败");
}

bool is_valid_mobile(const std::string& text) {
    // The length test comes first, so text[0] is read only on an eleven-character text; an empty
    // text is refused here.
    if (text.size() != static_cast<std::size_t>(DialogOnsite::kMobileLength) || text[0] != '1') {
        return false;
    }
    for (char c : text) {
        // The plain range test also refuses GBK bytes, which are negative where char is signed.
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

DialogOnsite::DialogOnsite(wxWindow* parent) : CDialog(kTemplateId, parent) {
    bind_control(kSubmitId, submit_key_);
    bind_control(kCancelId, cancel_key_);
    // Both keys have ids of their own, not IDOK and IDCANCEL, so each needs its own route.
    map_command(kSubmitId, [this] { on_submit_key(); });
    map_command(kCancelId, [this] { OnCancel(); });
    map_change(kMobileId, [this] { on_mobile_change(); });
}

bool DialogOnsite::OnInitDialog() {
    const DialogSkin& skin = skin_for(kTemplateId);
    apply_skin(*this, skin);
    set_up_skin_key(submit_key_, 8213, 8214, skin);
    set_up_skin_key(cancel_key_, 8217, 8218, skin);
    title_font_ = platform::ui::point_font(240, kHeiTi);
    edit_font_ = platform::ui::point_font(160, kYaHei);
    label_font_ = platform::ui::point_font(180, kYaHei);
    set_item_look(*this, kTitleId, title_font_, kTitleColour, kSkinWhite);
    for (int id : {kMobileLabelId, kRemarkLabelId}) {
        set_item_look(*this, id, label_font_, kTextColour, kSkinWhite);
    }
    for (int id : {kMobileId, kRemarkId}) {
        set_item_look(*this, id, edit_font_, kTextColour, kSkinWhite);
    }
    apply_skin_region(*this, skin);
    return true;
}

void DialogOnsite::on_submit_key() {
    const std::string mobile = GetDlgItemText(kMobileId).str();
    if (!is_valid_mobile(mobile)) {
        show_message_box(gbk_text("用户错误"), gbk_text("手机号码输入有误！"), GetWindow());
        return;
    }
    // The server takes the remark in UTF-8; the window holds it in the local code page.
    const std::string typed_remark = GetDlgItemText(kRemarkId).str();
    std::string remark = typed_remark.empty() ? std::string() : gbk_to_utf8(typed_remark);
    std::string typed_mobile = mobile;
    // A return of 0 counts as a failed request, so g_payOnsiteResp is not consulted in this
    // branch.
    if (g_softposInterface.pay_onsite(g_payOrder, typed_mobile, remark) == 0) {
        show_message_box(gbk_text("交易失败"), gbk_text("请求服务器错误，请联系管理员"),
                         GetWindow());
    } else if (g_payOnsiteResp.result_code == "0000" && g_payOnsiteResp.ord_stat == "01") {
        // Success needs both codes: "0000" with an ord_stat other than "01" falls to the last
        // branch and shows the server's description.
        CDlgSuccess success(GetWindow());
        success.set_text(gbk_text("提交成功！"));
        success.DoModal();
    } else {
        show_message_box(gbk_text("提交失败"), CString(g_payOnsiteResp.result_desc), GetWindow());
    }
    EndDialog(IDOK);
}

void DialogOnsite::on_mobile_change() {
    keep_edit_within(*this, kMobileId, kMobileLength);
}
