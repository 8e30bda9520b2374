#pragma once
// CDlgAssistMain (template 102, screens of 1024 pixels and wider) and CDlgAssistMainSmall
// (1111, narrower screens): the window the assistant shows after the log-in, for the rest of
// the run. For now it shows who logged in, for which merchant and store, and the version;
// its payment, web-page and help keys are not built yet. Enter does nothing; the close box
// and Esc end it, which ends the program.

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

    // The ids and label size of one of the two layouts.
    struct Layout {
        int template_id;
        int version_label;
        int user_label;
        int merchant_label;
        int label_points;
    };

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
