#pragma once
// The two outcomes of the electronic invoice: CDlgInvoiceRequestSuccess, the application
// accepted (template 9120, "开票申请已提交"), and CDlgInvoiceRequestFail, the order not
// eligible, with the reason its caller sets (template 9124, "该笔订单不支持开具电子发票").
// Both modal; IDOK from their OK key or Enter.

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgInvoiceRequestSuccess : public CDialog {
public:
    static constexpr int kTemplateId = 9120;
    static constexpr int kTextId = 9122;
    static constexpr int kOkId = 9123;

    explicit CDlgInvoiceRequestSuccess(wxWindow* parent = nullptr);

protected:
    bool OnInitDialog() override;

private:
    CSkinButton ok_key_;
    wxFont text_font_;
};

class CDlgInvoiceRequestFail : public CDialog {
public:
    static constexpr int kTemplateId = 9124;
    static constexpr int kHeadlineId = 9126;
    static constexpr int kReasonId = 9127;
    static constexpr int kOkId = 9128;

    explicit CDlgInvoiceRequestFail(wxWindow* parent = nullptr);

    // The reason under the headline (local code page); set before the modal run.
    void set_reason(const CString& reason) { reason_ = reason; }

protected:
    bool OnInitDialog() override;

private:
    CSkinButton ok_key_;
    wxFont text_font_;
    CString reason_;
};
