#pragma once
// CDlgOrderDetails: every order line of the payment in a list (template 9217), opened by
// the main cashier dialog's order-details key. Modal; its close key and Enter end it with
// IDOK, Esc with IDCANCEL. It keeps a copy of the lines it was given.

#include <vector>
#include <wx/font.h>

#include "dialogs/order_lines.h"
#include "dialogs/skin_button.h"
#include "platform/ui/ui.h"

class CDlgOrderDetails : public CDialog {
public:
    static constexpr int kTemplateId = 9217;
    static constexpr int kListId = 9217;
    static constexpr int kTitleId = 9218;
    static constexpr int kCloseKeyId = 9219;
    static constexpr int kNameCaptionId = 9220;
    static constexpr int kQuantityCaptionId = 9221;
    static constexpr int kPriceCaptionId = 9222;

    CDlgOrderDetails(wxWindow* parent, const std::vector<OrderItem>& items);

    // Appends one row of three texts (GBK) to the list.
    void add_detail_row(const CString& name, const CString& quantity, const CString& price);

protected:
    bool OnInitDialog() override;

private:
    CSkinButton close_key_;
    wxFont list_font_;
    wxFont title_font_;
    std::vector<OrderItem> order_items_;
};
