/*
 * Runs the log-in dialog as two pages that share one window: login_page_ says which is current,
 * and switching hides one group of controls and shows the other. The QR path goes from
 * download_qr_code, which starts the poll timer on success, through show_picture to poll_login on
 * each tick; the account path is OnOK. Both read the service's answer from the session's records,
 * not from the calls' return values, and both must pass the configured-merchant check and then the
 * key-file check before the dialog ends with IDOK. Service calls and downloads run on the
 * user-interface thread.
 */
#include "assistant/dlg_qrcode_login.h"

#include <ctime>
#include <unistd.h>

#include "assistant/assistant_session.h"
#include "assistant/dlg_assist_message.h"
#include "gateway/gateway.h"
#include "platform/platform.h"

namespace {

constexpr int kOkHotIcon = 2027;
constexpr int kOkIcon = 2028;
constexpr int kCancelHotIcon = 2031;
constexpr int kCancelIcon = 2032;
constexpr int kCornerEllipse = 30;
constexpr COLORREF kHintColour = assist_rgb(74, 74, 74);
constexpr COLORREF kRefreshColour = assist_rgb(194, 194, 194);
constexpr COLORREF kLabelColour = assist_rgb(104, 104, 104);

// The controls of each page; the other page's are hidden.
constexpr int kQrPageItems[] = {CDlgQRCodeLogin::kQrTabSelected, CDlgQRCodeLogin::kAccountTab,
                                CDlgQRCodeLogin::kQrFrame,       CDlgQRCodeLogin::kQrPlaceholder,
                                CDlgQRCodeLogin::kQrHint,        CDlgQRCodeLogin::kRefresh};
// IDOK and IDCANCEL belong to this page alone, so both keys are hidden while the QR page shows.
constexpr int kAccountPageItems[] = {CDlgQRCodeLogin::kQrTab,
                                     CDlgQRCodeLogin::kAccountTabSelected,
                                     CDlgQRCodeLogin::kAccountLabel,
                                     CDlgQRCodeLogin::kAccountEdit,
                                     CDlgQRCodeLogin::kPasswordLabel,
                                     CDlgQRCodeLogin::kPasswordEdit,
                                     IDOK,
                                     IDCANCEL};

CString gbk(const char* utf8) {
    return CString(gbk_text(utf8));
}

// The result with its terminating null must fit 32 bytes; strftime returns 0 for a longer one and
// the text is then empty. "%Y%m%d%H%M%S" needs 14 characters plus the null.
std::string local_time_text(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

// Blanks (the space character only) off both ends.
std::string trim_blanks(const std::string& text) {
    // "  li  " gives first 2 and last 3, so substr(2, 2) returns "li". A text of blanks only has
    // no first and comes back empty.
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The search resumes behind the inserted text, so a replacement that contains from is not replaced
// again. from must not be empty: an empty one matches everywhere and the loop would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Sets a flag for as long as it lives.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    // A copy would clear the flag when it died, while the first scope was still running.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

// The session's private_key_path changes even when the check fails, because find_merchant_key_file
// sets or clears it before it tests the file.
bool check_merchant_key_file(const std::string& mer_id) {
    if (AssistantSession::instance().find_merchant_key_file(mer_id)) {
        return true;
    }
    show_assist_message(gbk("用户错误"), gbk("该商户号缺少私钥文件，请联系管理员"), nullptr);
    return false;
}

CDlgQRCodeLogin::CDlgQRCodeLogin(wxWindow* parent)
    : CDialog(kTemplateId, parent),
      qr_folder_(AssistantSession::instance().program_dir + "/QRCode/") {
    bind_control(IDOK, ok_key_);
    bind_control(IDCANCEL, cancel_key_);
    bind_control(kRefresh, refresh_text_);
    map_command(kRefresh, [this] { on_refresh(); });
    map_command(kQrTab, [this] { show_qr_page(); });
    map_command(kAccountTab, [this] { show_account_page(); });
    // An empty folder goes and comes back; one with files stays as it is.
    std::string folder = qr_folder_.substr(0, qr_folder_.size() - 1);
    rmdir(folder.c_str());
    platform::make_dir(folder);
}

bool CDlgQRCodeLogin::OnInitDialog() {
    SetIcon(kAssistAppIcon);
    set_paint_colour(kAssistWhite);
    hint_font_ = assist_font(14);
    refresh_font_ = assist_font(12);
    label_font_ = assist_font(18);
    edit_font_ = assist_font(28);
    for (int edit : {kAccountEdit, kPasswordEdit}) {
        if (wxWindow* window = GetDlgItem(edit)) {
            window->SetFont(edit_font_);
        }
    }
    set_item_look(*this, kQrHint, hint_font_, kHintColour, kAssistWhite);
    set_item_look(*this, kRefresh, refresh_font_, kRefreshColour, kAssistWhite);
    set_item_look(*this, kAccountLabel, label_font_, kLabelColour, kAssistWhite);
    set_item_look(*this, kPasswordLabel, label_font_, kLabelColour, kAssistWhite);
    set_up_assist_key(ok_key_, kOkHotIcon, kOkIcon);
    set_up_assist_key(cancel_key_, kCancelHotIcon, kCancelIcon);
    // The hook draws from picture_ at each paint, so a new picture needs only a Refresh of the
    // frame. It tests the page because the frame belongs to the QR page alone.
    if (auto* frame = dynamic_cast<platform::ui::PictureCtrl*>(GetDlgItem(kQrFrame))) {
        frame->set_paint_hook([this](wxDC& dc, const wxSize& size) {
            if (login_page_ == kQrPage) {
                picture_.render(dc, wxRect(size));
            }
        });
    }
    // login_page_ may have been set before the dialog opened. Opening on the QR page fetches the
    // first code here, before initialisation returns.
    if (login_page_ == kAccountPage) {
        show_account_page();
    } else {
        show_qr_page();
    }
    set_rounded_region(kCornerEllipse);
    return false; // the page placed the focus
}

void CDlgQRCodeLogin::OnDestroy() {
    KillTimer(kPollTimer);
    if (!qr_file_.empty()) {
        platform::remove_file(qr_file_);
    }
}

bool CDlgQRCodeLogin::download_qr_code() {
    // The old file must go before qr_file_ takes its new name, since afterwards nothing would
    // remember it and OnDestroy could not remove it.
    if (!qr_file_.empty()) {
        platform::remove_file(qr_file_);
    }
    qr_file_ = qr_folder_ + "qrcode_" + local_time_text("%Y%m%d%H%M%S") + ".jpg";
    AssistantSession& session = AssistantSession::instance();
    // The result is not needed: the call empties its record first, so a failed exchange shows as
    // an empty address below.
    session.getBarcodeUrl4spos();
    std::string& url = session.barcode_url_resp.barcode_url;
    if (url.empty()) {
        return false;
    }
    replace_all(url, "\\u003d", "=");
    // http or https only, capped, into the one file of this dialog
    if (download_to_file(url, qr_file_, kQrPictureCap, kQrDownloadTimeLimitMs,
                         Redirects::kHttpOrHttps, session.config.ca_file) != kHttpOk) {
        write_log("Fail to download QRCode image", kLogAssistError);
        return false;
    }
    // Polling starts only once a picture file is there; each earlier return leaves the timer as it
    // was.
    SetTimer(kPollTimer, kPollMilliseconds);
    return true;
}

void CDlgQRCodeLogin::show_picture(bool fetched) {
    // Clearing first drops the previous code's picture, so a failed fetch cannot leave an old code
    // on show.
    picture_.clear();
    if (fetched && !picture_.load(qr_file_)) {
        // a picture nobody can scan is no QR code: the placeholder stays and no poll runs
        write_log("Fail to decode QRCode image", kLogAssistError);
        KillTimer(kPollTimer);
        fetched = false;
    }
    fetched_ = fetched;
    show_item(kQrPlaceholder, !fetched);
    if (wxWindow* frame = GetDlgItem(kQrFrame)) {
        frame->Refresh();
    }
}

void CDlgQRCodeLogin::show_qr_page() {
    login_page_ = kQrPage;
    bool fetched = download_qr_code();
    for (int id : kQrPageItems) {
        show_item(id, true);
    }
    for (int id : kAccountPageItems) {
        show_item(id, false);
    }
    // Must follow the loops: they show the placeholder with the rest of the page, and this hides
    // it again when a picture was loaded.
    show_picture(fetched);
}

void CDlgQRCodeLogin::show_account_page() {
    login_page_ = kAccountPage;
    // Without this a QR log-in could still end the dialog while login_page_ names the account
    // page, and the main dialog would read the wrong answer record.
    KillTimer(kPollTimer);
    for (int id : kAccountPageItems) {
        show_item(id, true);
    }
    for (int id : kQrPageItems) {
        show_item(id, false);
    }
    GotoDlgCtrl(kAccountEdit);
}

void CDlgQRCodeLogin::on_refresh() {
    // Stopped before the fetch, so that when it fails the old timer does not go on polling; a
    // successful download starts it again.
    KillTimer(kPollTimer);
    show_picture(download_qr_code());
    Invalidate();
}

void CDlgQRCodeLogin::OnTimer(int id) {
    if (id == kPollTimer) {
        poll_login();
    }
}

void CDlgQRCodeLogin::message(const char* title_utf8, const CString& text) {
    show_assist_message(gbk(title_utf8), text, GetWindow());
}

void CDlgQRCodeLogin::poll_login() {
    // The poll blocks and may open a message: no tick may start another one meanwhile.
    if (polling_) {
        return;
    }
    // Cleared on every way out, but only after a message opened below has been closed.
    FlagScope busy(polling_);
    AssistantSession& session = AssistantSession::instance();
    session.getLoginInfo4spos(session.barcode_url_resp.code);
    const LoginInfoResp& answer = session.login_info_resp;
    if (answer.result_code == "0000" && answer.login_stat == "1") {
        // Each final answer stops the timer before its message opens; polling resumes only with a
        // newly fetched code.
        KillTimer(kPollTimer);
        if (!session.is_configured_merchant(answer.mer_id)) {
            message("登录失败", gbk("登录商户不匹配，请重新登录！"));
        } else if (check_merchant_key_file(answer.mer_id)) {
            EndDialog(IDOK);
        }
        // else: the key-file message was shown; the poll stays stopped
    } else if (answer.result_code == "0000" && answer.login_stat == "2") {
        KillTimer(kPollTimer);
        message("登录失败", gbk("二维码已过期, 请重新手动刷新"));
    } else if (answer.result_code == "9999") {
        KillTimer(kPollTimer);
        message("登录失败", CString(answer.result_desc + gbk_text("\n请重新手动刷新")));
    }
    // else: not yet (or no answer this time): the next tick asks again
}

void CDlgQRCodeLogin::OnOK() {
    if (login_page_ == kQrPage) {
        return; // Enter does nothing on the QR page
    }
    AssistantSession& session = AssistantSession::instance();
    if (session.config.mer_ids.empty()) {
        message("输入错误", gbk("商户号不能为空！"));
        return;
    }
    // Blanks around the account are dropped, but the password is taken exactly as typed, so one of
    // blanks only counts as filled in.
    std::string account = trim_blanks(GetDlgItemText(kAccountEdit).str());
    std::string password = GetDlgItemText(kPasswordEdit).str();
    if (account.empty()) {
        message("输入错误", gbk("登录账户不能为空！"));
        return;
    }
    if (password.empty()) {
        message("输入错误", gbk("密码不能为空！"));
        return;
    }
    // With "1001" as the first configured merchant and "li" typed, the user id sent is "1001li". A
    // failed exchange leaves the record empty, so its result code is not "0000" and the log-in is
    // refused below.
    session.loginByAcc(session.config.mer_ids.front() + account, password);
    const LoginByAccResp& answer = session.login_by_acc_resp;
    if (answer.result_code != "0000") {
        message("登录失败", CString(answer.result_desc));
        return;
    }
    // The merchant in the answer may be any configured one, not just the first, whose id prefixed
    // the account.
    if (!session.is_configured_merchant(answer.mer_id)) {
        message("登录失败", gbk("登录商户不匹配，请重新登录！"));
        return;
    }
    if (check_merchant_key_file(answer.mer_id)) {
        EndDialog(IDOK);
    }
}
