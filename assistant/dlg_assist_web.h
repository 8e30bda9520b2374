#pragma once
// The assistant's browser dialogs, each in a large and a small twin: CDlgAssistHelp (130) and
// CDlgAssistHelpSmall (131) show the help page; CDlgAssistWebFunc (132) and
// CDlgAssistWebFuncSmall (133) open a function page of the assistant's service through a
// signed form that posts itself. The close key ends them; Enter does nothing; Esc ends the
// large ones and does nothing in the small ones.

#include <string>

#include "dialogs/dialogs.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class wxWebView;

// The help page: the service's own, assistant_url followed by "help" (blank when
// assistant_url is no http or https address).
std::string assist_help_url();

// The browser control of the templates: a wxWebView (WebKitGTK) in place of the custom
// control. Until the page is given it shows a blank page.
class CAssistBrowser : public platform::ui::BoundControl {
public:
    wxWindow* create_window(wxWindow* parent, const platform::ui::ControlTemplate& control,
                            const wxRect& rect) override;
    void window_destroyed() override { view_ = nullptr; }

    // Navigates (help page) or writes a page text (function pages); false without a browser.
    bool navigate(const std::string& url);
    bool write_page(const CString& page_text);
    // The address shown now ("" without a browser).
    std::string current_url() const;
    bool has_view() const { return view_ != nullptr; }

private:
    wxWebView* view_ = nullptr;
};

class CDlgAssistBrowserBase : public CDialog {
public:
    static constexpr int kBrowserId = 1000;
    static constexpr int kCloseId = 1005;

    const CAssistBrowser& browser() const { return browser_; }

protected:
    CDlgAssistBrowserBase(int template_id, bool esc_closes, wxWindow* parent);
    // The common part of the initialisation: icon, title, close key.
    void init_look(bool with_icon);
    void OnOK() override {} // Enter does nothing
    void OnCancel() override;
    // Enter does nothing, also on the focused close key.
    bool PreTranslateKeyDown(int vk, int focus_id) override;

    CAssistBrowser browser_;

private:
    CSkinButton close_key_;
    bool esc_closes_;
};

class CDlgAssistHelp : public CDlgAssistBrowserBase {
public:
    static constexpr int kTemplateId = 130;
    explicit CDlgAssistHelp(wxWindow* parent = nullptr);

protected:
    CDlgAssistHelp(int template_id, bool esc_closes, wxWindow* parent);
    bool OnInitDialog() override;
};

class CDlgAssistHelpSmall : public CDlgAssistHelp {
public:
    static constexpr int kTemplateId = 131;
    explicit CDlgAssistHelpSmall(wxWindow* parent = nullptr);
};

class CDlgAssistWebFunc : public CDlgAssistBrowserBase {
public:
    static constexpr int kTemplateId = 132;
    CDlgAssistWebFunc(const CString& func_code, const CString& mer_id, const CString& mer_dep_id,
                      wxWindow* parent = nullptr);

    // Builds the signed form page of func_code and writes it into the browser, which posts it.
    void load_func_page(const CString& func_code);
    // The page text written last ("" before, or when assistant_url is no web address).
    const std::string& page_text() const { return page_text_; }

protected:
    CDlgAssistWebFunc(int template_id, bool esc_closes, const CString& func_code,
                      const CString& mer_id, const CString& mer_dep_id, wxWindow* parent);
    bool OnInitDialog() override;

private:
    CString func_code_;
    CString mer_id_;
    CString mer_dep_id_;
    std::string page_text_;
};

class CDlgAssistWebFuncSmall : public CDlgAssistWebFunc {
public:
    static constexpr int kTemplateId = 133;
    CDlgAssistWebFuncSmall(const CString& func_code, const CString& mer_id,
                           const CString& mer_dep_id, wxWindow* parent = nullptr);
};
