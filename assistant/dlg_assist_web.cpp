/*
 * Shows web pages inside dialogs: a help page loaded by address, and function pages built and
 * signed here. CAssistBrowser wraps the web view and reports false when there is none. The browser
 * base class supplies the look, the close key and the keyboard rules, and the derived dialogs load
 * their page once the look is set. The small twins reuse the same code with another template and
 * ignore Esc.
 */
#include "assistant/dlg_assist_web.h"

#include <chrono>
#include <wx/webview.h>

#include "assistant/assist_look.h"
#include "assistant/assistant_session.h"
#include "assistant/func_page.h"
#include "assistant/random_digits.h"
#include "assistant/service_calls.h"
#include "gateway/gateway.h"

namespace {

constexpr int kCloseHotIcon = 135;
constexpr int kCloseIcon = 136;

} // namespace

std::string assist_help_url() {
    const std::string& base = AssistantSession::instance().config.assistant_url;
    // "help" is appended without a separator, so the configured address has to end with its own
    // slash.
    return is_web_address(base) ? base + "help" : std::string("about:blank");
}

wxWindow* CAssistBrowser::create_window(wxWindow* parent,
                                        const platform::ui::ControlTemplate& control,
                                        const wxRect& rect) {
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
        write_log("the embedded browser (WebKitGTK) is not available", kLogAssistError);
        // A plain window takes the browser's place, so the dialog still opens. view_ is not set on
        // this path; navigate and write_page return false while it is null.
        return new wxWindow(parent, control.id, rect.GetPosition(), rect.GetSize());
    }
    view_ = wxWebView::New(parent, control.id, "about:blank", rect.GetPosition(), rect.GetSize());
    return view_;
}

bool CAssistBrowser::navigate(const std::string& url) {
    if (!view_) {
        return false;
    }
    // LoadURL only starts the load. The true below means that the request was made, not that the
    // page arrived.
    view_->LoadURL(wxString::FromUTF8(url));
    return true;
}

bool CAssistBrowser::write_page(const CString& page_text) {
    if (!view_) {
        return false;
    }
    // The second argument is the page's base address. With about:blank, a relative address in the
    // text does not lead to the service.
    view_->SetPage(platform::ui::to_wx(page_text), "about:blank");
    return true;
}

std::string CAssistBrowser::current_url() const {
    return view_ ? std::string(view_->GetCurrentURL().utf8_str()) : std::string();
}

CDlgAssistBrowserBase::CDlgAssistBrowserBase(int template_id, bool esc_closes, wxWindow* parent)
    : CDialog(template_id, parent), esc_closes_(esc_closes) {
    bind_control(kBrowserId, browser_);
    bind_control(kCloseId, close_key_);
    // Ends the dialog directly instead of through OnCancel, so the key also works where Esc is
    // ignored.
    map_command(kCloseId, [this] { EndDialog(IDCANCEL); });
}

void CDlgAssistBrowserBase::init_look(bool with_icon) {
    if (with_icon) {
        SetIcon(kAssistAppIcon);
    }
    SetWindowText(CString(gbk_text("Qarnet|Dravel收银助手")));
    set_paint_colour(kAssistWhite);
    set_up_assist_key(close_key_, kCloseHotIcon, kCloseIcon);
}

bool CDlgAssistBrowserBase::PreTranslateKeyDown(int vk, int focus_id) {
    (void)focus_id;
    // Reports Enter as handled whichever control has the focus, so it does not go on to the
    // dialog's default action.
    return vk == platform::ui::VK_RETURN;
}

void CDlgAssistBrowserBase::OnCancel() {
    if (esc_closes_) {
        EndDialog(IDCANCEL);
    }
    // else: the small twins close only by their close key
}

CDlgAssistHelp::CDlgAssistHelp(wxWindow* parent) : CDlgAssistHelp(kTemplateId, true, parent) {}

// Shared by both sizes; esc_closes goes on to the base class, where OnCancel tests it.
CDlgAssistHelp::CDlgAssistHelp(int template_id, bool esc_closes, wxWindow* parent)
    : CDlgAssistBrowserBase(template_id, esc_closes, parent) {}

CDlgAssistHelpSmall::CDlgAssistHelpSmall(wxWindow* parent)
    : CDlgAssistHelp(kTemplateId, false, parent) {}

bool CDlgAssistHelp::OnInitDialog() {
    init_look(true);
    browser_.navigate(assist_help_url());
    return true;
}

CDlgAssistWebFunc::CDlgAssistWebFunc(const CString& func_code, const CString& mer_id,
                                     const CString& mer_dep_id, wxWindow* parent)
    : CDlgAssistWebFunc(kTemplateId, true, func_code, mer_id, mer_dep_id, parent) {}

CDlgAssistWebFunc::CDlgAssistWebFunc(int template_id, bool esc_closes, const CString& func_code,
                                     const CString& mer_id, const CString& mer_dep_id,
                                     wxWindow* parent)
    : CDlgAssistBrowserBase(template_id, esc_closes, parent),
      func_code_(func_code),
      mer_id_(mer_id),
      mer_dep_id_(mer_dep_id) {}

CDlgAssistWebFuncSmall::CDlgAssistWebFuncSmall(const CString& func_code, const CString& mer_id,
                                               const CString& mer_dep_id, wxWindow* parent)
    : CDlgAssistWebFunc(kTemplateId, false, func_code, mer_id, mer_dep_id, parent) {}

bool CDlgAssistWebFunc::OnInitDialog() {
    init_look(false);
    // Runs after the look is set and the browser control exists, since the page is written
    // straight into it.
    load_func_page(func_code_);
    return true;
}

void CDlgAssistWebFunc::load_func_page(const CString& func_code) {
    using namespace std::chrono;
    // The clock is read once, so that seconds and milliseconds belong to the same instant:
    // 1700000000123 splits into 1700000000 s and 123 ms.
    long long ms =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    AssistantSession& session = AssistantSession::instance();
    FuncPageFields fields;
    fields.assistant_url = session.config.assistant_url;
    fields.func_code = func_code.str();
    fields.mer_id = mer_id_.str();
    fields.mer_dep_id = mer_dep_id_.str();
    fields.timestamp =
        request_timestamp(static_cast<std::time_t>(ms / 1000), static_cast<int>(ms % 1000));
    // Ten new random digits are drawn for each load.
    fields.rand = random_digits(10);
    // The fields must be complete before this call, and must not change between it and
    // build_func_page, or the page would carry values other than the signed ones. The key path is
    // the one that find_merchant_key_file stored in the session.
    std::string signature = func_page_signature(fields, session.config.private_key_path);
    page_text_ = build_func_page(fields, signature);
    if (page_text_.empty()) {
        write_log("assistant_url is no http or https address: the function page stays blank",
                  kLogAssistError);
        // Replaces whatever page the browser showed before, so no earlier function page stays
        // visible.
        browser_.navigate("about:blank");
        return;
    }
    browser_.write_page(CString(page_text_));
}
