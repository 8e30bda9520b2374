/*
 * Shows who logged in, for which merchant, and the program version, in a large or a small layout.
 * Both layouts run the same initialisation; only the template, the label ids and the font size
 * differ. The user and merchant data come from the session's log-in answers, so a log-in must have
 * filled them before the dialog is shown.
 */
#include "assistant/dlg_assist_main.h"

#include "assistant/assist_look.h"
#include "assistant/assistant_session.h"
#include "gateway/gateway.h"

namespace {

// In the order of Layout's members: template, version label, user label, merchant label, label
// size in points.
constexpr CDlgAssistMain::Layout kLarge{102, 1093, 1067, 1068, 14};
constexpr CDlgAssistMain::Layout kSmall{1111, 1113, 1114, 1115, 11};
constexpr COLORREF kUserColour = assist_rgb(74, 74, 74);
constexpr COLORREF kMerchantColour = assist_rgb(155, 155, 155);

} // namespace

CDlgAssistMain::CDlgAssistMain(wxWindow* parent) : CDlgAssistMain(kLarge, parent) {}

CDlgAssistMain::CDlgAssistMain(const Layout& layout, wxWindow* parent)
    : CDialog(layout.template_id, parent), layout_(layout) {}

CDlgAssistMainSmall::CDlgAssistMainSmall(wxWindow* parent) : CDlgAssistMain(kSmall, parent) {}

bool CDlgAssistMain::OnInitDialog() {
    AssistantSession& session = AssistantSession::instance();
    // Loading again refreshes the settings but leaves the log-in answers and the private key path
    // alone.
    session.load_config("vemtora_config.ini", "serviceconfig.ini");
    SetIcon(kAssistAppIcon);
    SetWindowText(CString(gbk_text("Qarnet|Dravel收银助手")));
    CString version;
    version.Format("(v%s)", session.config.softpos_version_id.c_str());
    SetDlgItemText(layout_.version_label, version);
    label_font_ = assist_font(layout_.label_points);

    CString user;
    // A page other than 1 reads the QR-code answer.
    if (login_page_ == 1) {
        const LoginByAccResp& answer = session.login_by_acc_resp;
        user.Format("%s", answer.name.c_str());
        mer_id = answer.mer_id;
        mer_dep_id = answer.mer_dep_id;
        mer_name = answer.mer_name;
        dep_name = answer.dep_name;
    } else {
        const LoginInfoResp& answer = session.login_info_resp;
        // Only the QR-code answer has a mobile number, so the account branch shows the name alone.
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
