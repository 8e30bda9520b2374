#pragma once
// CDlgMembershipQuery: the member of a paid order looked up by mobile number or dynamic code,
// and the order's points granted to that member (template 9193, "   Ombrix - 会员信息"). Every
// outcome shows in its information text, never in a box. The OK and cancel keys show once a
// member was found; with points_mode on, OK grants the points (after a successful grant it
// only closes, IDOK); cancel, the close key and Esc end it with IDCANCEL.

#include <wx/brush.h>
#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

class CDlgMembershipQuery : public CDialog {
public:
    static constexpr int kTemplateId = 9193;
    static constexpr int kInfoId = 9194;
    static constexpr int kClearId = 9195;
    static constexpr int kQueryId = 9196;
    static constexpr int kInputId = 9197;
    static constexpr int kTitleBarId = 9198;
    static constexpr int kCloseId = 9199;

    CDlgMembershipQuery(wxWindow* parent, unsigned char points_mode);

    bool points_mode() const { return points_mode_ != 0; }
    const CSkinButton& ok_key() const { return ok_key_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void on_clear_key();
    void on_query_key();
    void query_member(const std::string& input);
    void grant_order_points();
    void show_result_keys(bool show);

    CSkinButton ok_key_;
    CSkinButton cancel_key_;
    CSkinButton close_key_;
    CSkinButton clear_key_;
    CSkinButton query_key_;
    wxFont title_font_;
    wxFont info_font_;
    unsigned char points_mode_;
};
