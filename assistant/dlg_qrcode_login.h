#pragma once
// CDlgQRCodeLogin: the assistant's log-in (template 1050), by a QR code that the merchant
// scans (the QR page) or by account and password (the account page). It ends with IDOK once
// a merchant of the configuration whose key file is present has logged in, and with
// IDCANCEL when the cashier leaves (cancel key or Esc). login_page() then names the page of
// the log-in, whose answer record in the session the main dialog reads.
//
// The QR page fetches a code from the service, downloads its picture into QRCode/ beside the
// program (one file at a time, removed when the dialog goes) and polls the log-in every 2 s
// until it is done, refused or expired; "点击刷新" fetches a new code.

#include <string>
#include <wx/font.h>

#include "assistant/assist_look.h"
#include "assistant/picture_holder.h"
#include "dialogs/dialogs.h"
#include "platform/ui/ui.h"

class CDlgQRCodeLogin : public CDialog {
public:
    static constexpr int kTemplateId = 1050;
    static constexpr int kQrTabSelected = 1057;
    static constexpr int kQrTab = 1058; // click: the QR page
    static constexpr int kAccountTabSelected = 1059;
    static constexpr int kAccountTab = 1060; // click: the account page
    static constexpr int kQrFrame = 1051;    // where the picture is drawn
    static constexpr int kQrPlaceholder = 1066;
    static constexpr int kQrHint = 1052;
    static constexpr int kRefresh = 1055; // click: a new code
    static constexpr int kAccountLabel = 1061;
    static constexpr int kAccountEdit = 1063;
    static constexpr int kPasswordLabel = 1062;
    static constexpr int kPasswordEdit = 1064;
    static constexpr int kPollTimer = 1000;
    static constexpr unsigned kPollMilliseconds = 2000;
    // A QR picture is a few KiB; anything far larger is no picture of the service.
    static constexpr size_t kQrPictureCap = 1u << 20;
    static constexpr long kQrDownloadTimeLimitMs = 15000;

    static constexpr int kQrPage = 0;
    static constexpr int kAccountPage = 1;

    explicit CDlgQRCodeLogin(wxWindow* parent = nullptr);

    // Before the dialog is shown: kAccountPage opens it on the account page.
    void set_login_page(int page) { login_page_ = page; }
    // The page shown when the dialog ended.
    int login_page() const { return login_page_; }

    // The QR folder (ends with "/") and the current picture file ("" before the first fetch).
    const std::string& qr_folder() const { return qr_folder_; }
    const std::string& qr_file() const { return qr_file_; }
    const PictureHolder& picture() const { return picture_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;
    void OnTimer(int id) override;

private:
    void on_refresh();
    void show_qr_page();
    void show_account_page();
    bool download_qr_code();
    void poll_login();
    void show_picture(bool fetched);
    void message(const char* title_utf8, const CString& text);

    CSkinButton ok_key_;
    CSkinButton cancel_key_;
    CClickText refresh_text_;
    wxFont hint_font_;
    wxFont refresh_font_;
    wxFont label_font_;
    wxFont edit_font_;
    PictureHolder picture_;
    std::string qr_folder_;
    std::string qr_file_;
    bool fetched_ = false;
    bool polling_ = false; // a poll, or a message it opened, is running
    int login_page_ = kQrPage;
};

// The assistant's key-file check: sets the session's private_key_path for the merchant and
// passes when that file opens for reading; otherwise shows "用户错误" with the key-file text
// (no parent window) and fails.
bool check_merchant_key_file(const std::string& mer_id);
