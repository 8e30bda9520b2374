#include "assistant/dlg_assist_main.h"

#include "assistant/assist_look.h"
#include "assistant/assistant_session.h"
#include "assistant/dlg_assist_cash_new.h"
#include "assistant/dlg_assist_web.h"
#include "assistant/dlg_wait_pay.h"
#include "gateway/gateway.h"

namespace {

constexpr CDlgAssistMain::Layout kLarge{102,  1093, 1067, 1068, 14,   1022,
                                        1015, 1019, 1020, 1023, 1014, true};
constexpr CDlgAssistMain::Layout kSmall{1111, 1113, 1114, 1115, 11,   1116,
                                        1117, 1118, 1119, 1120, 1122, false};
constexpr COLORREF kUserColour = assist_rgb(74, 74, 74);
constexpr COLORREF kMerchantColour = assist_rgb(155, 155, 155);

} // namespace

CDlgAssistMain::CDlgAssistMain(wxWindow* parent) : CDlgAssistMain(kLarge, parent) {}

CDlgAssistMain::CDlgAssistMain(const Layout& layout, wxWindow* parent)
    : CDialog(layout.template_id, parent), layout_(layout) {
    map_command(layout_.pay_key, [this] { on_pay(); });
    map_command(layout_.order_query_key, [this] { open_web_func("1001"); });
    map_command(layout_.summary_query_key, [this] { open_web_func("1002"); });
    map_command(layout_.invoice_key, [this] { open_web_func("1003"); });
    map_command(layout_.membership_key, [this] { open_web_func("1004"); });
    map_command(layout_.help_key, [this] { open_help(); });
}

CDlgAssistMainSmall::CDlgAssistMainSmall(wxWindow* parent) : CDlgAssistMain(kSmall, parent) {}

bool CDlgAssistMain::OnInitDialog() {
    AssistantSession& session = AssistantSession::instance();
    session.load_config("vemtora_config.ini", "serviceconfig.ini");
    SetIcon(kAssistAppIcon);
    SetWindowText(CString(gbk_text("Qarnet|Dravel收银助手")));
    CString version;
    version.Format("(v%s)", session.config.softpos_version_id.c_str());
    SetDlgItemText(layout_.version_label, version);
    label_font_ = assist_font(layout_.label_points);

    CString user;
    if (login_page_ == 1) {
        const LoginByAccResp& answer = session.login_by_acc_resp;
        user.Format("%s", answer.name.c_str());
        mer_id = answer.mer_id;
        mer_dep_id = answer.mer_dep_id;
        mer_name = answer.mer_name;
        dep_name = answer.dep_name;
    } else {
        const LoginInfoResp& answer = session.login_info_resp;
        user.Format("%s(%s)", answer.name.c_str(), answer.mobile.c_str());
        mer_id = answer.mer_id;
        mer_dep_id = answer.mer_dep_id;
        mer_name = answer.mer_name;
        dep_name = answer.dep_name;
    }
    CString merchant;
    merchant.Format("%s(%s)", mer_name.GetString(), mer_dep_id.GetString());
    SetDlgItemText(layout_.user_label, user);
    SetDlgItemText(layout_.merchant_label, merchant);
    set_item_look(*this, layout_.user_label, label_font_, kUserColour, kAssistWhite);
    set_item_look(*this, layout_.merchant_label, label_font_, kMerchantColour, kAssistWhite);
    return true;
}

void CDlgAssistMain::on_pay() {
    CDlgAssistCashNew cash(mer_name, mer_dep_id, GetWindow());
    if (cash.DoModal() != IDOK) {
        return;
    }
    {
        CDlgWaitPay payment(mer_id, mer_dep_id, mer_name, dep_name, GetWindow());
        payment.set_amount(cash.amount_text());
        payment.set_remark(cash.remark_text());
        payment.DoModal();
    }
    platform::remove_file(exe_path("temp/payresp.txt"));
}

void CDlgAssistMain::open_web_func(const char* func_code) {
    if (layout_.large) {
        CDlgAssistWebFunc page(func_code, mer_id, mer_dep_id, GetWindow());
        page.DoModal();
    } else {
        CDlgAssistWebFuncSmall page(func_code, mer_id, mer_dep_id, GetWindow());
        page.DoModal();
    }
}

void CDlgAssistMain::open_help() {
    if (layout_.large) {
        CDlgAssistHelp help(GetWindow());
        help.DoModal();
    } else {
        CDlgAssistHelpSmall help(GetWindow());
        help.DoModal();
    }
}
