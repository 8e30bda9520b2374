#pragma once
// CDlgAssistMain (template 102, screens of 1024 pixels and wider) and CDlgAssistMainSmall
// (1111, narrower screens): the window the assistant shows after the log-in, for the rest of
// the run. It shows who logged in, for which merchant and store, and the version, and has
// six keys: take a payment, the four function pages of the service (order query, summary
// query, electronic invoice, membership card) and help; the large dialog opens the large
// help and web dialogs, the small one the small ones. Enter does nothing; the close box and
// Esc end it, which ends the program.

#include <wx/font.h>

#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgAssistMain : public CDialog {
public:
    static constexpr int kTemplateId = 102;

    explicit CDlgAssistMain(wxWindow* parent = nullptr);

    // Before the dialog is shown: the page of the log-in (0 QR code, 1 account), which names
    // the answer record the dialog reads.
    void set_login_page(int page) { login_page_ = page; }
    int login_page() const { return login_page_; }

    // Copied from that answer record when the dialog initialises.
    CString mer_id;
    CString mer_dep_id;
    CString mer_name;
    CString dep_name;

    // The ids, label size and size class of one of the two layouts.
    struct Layout {
        int template_id;
        int version_label;
        int user_label;
        int merchant_label;
        int label_points;
        int pay_key;
        int order_query_key;   // "1001"
        int summary_query_key; // "1002"
        int invoice_key;       // "1003"
        int membership_key;    // "1004"
        int help_key;
        bool large;
    };
    const Layout& layout() const { return layout_; }

    // Pay key: the cash entry, then the payment; temp/payresp.txt goes after the payment.
    void on_pay();
    // Shows the web-page dialog of this size class for a function code, modally.
    void open_web_func(const char* func_code);
    // Shows the help dialog of this size class, modally.
    void open_help();

protected:
    CDlgAssistMain(const Layout& layout, wxWindow* parent);

    bool OnInitDialog() override;
    void OnOK() override {} // Enter does nothing

private:
    Layout layout_;
    wxFont label_font_;
    int login_page_ = 0;
};

class CDlgAssistMainSmall : public CDlgAssistMain {
public:
    static constexpr int kTemplateId = 1111;
    explicit CDlgAssistMainSmall(wxWindow* parent = nullptr);
};
