#pragma once
// CDlgFailure: the library's failure box, the fixed headline "交易失败" over a failure
// reason (template 9300); the failure code is stored but its static stays hidden. Modal;
// closed by its OK key, Enter or Esc. When its window goes it answers the host for the
// running operation (service/answer_delivery.h).

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgFailure : public CDialog {
public:
    static constexpr int kTemplateId = 9300;
    static constexpr int kHeadlineId = 9301;
    static constexpr int kPictureId = 9302;
    static constexpr int kCodeLabelId = 9303;
    static constexpr int kReasonLabelId = 9304;
    static constexpr int kCodeId = 9305;
    static constexpr int kReasonId = 9306;

    // code: shown in static 9305, which stays hidden; reason: shown in static 9306.
    CDlgFailure(CString code, CString reason, wxWindow* parent = nullptr);

    const CString& code() const { return code_; }
    const CString& reason() const { return reason_; }
    const CSkinButton& ok_key() const { return ok_key_; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnPaint(wxDC& dc) override;

private:
    CString code_;
    CString reason_;
    CSkinButton ok_key_;
    wxFont headline_font_;
    wxFont body_font_;
};
