#pragma once
// CDlgGeneralFailure: the library's message box, a title over a text (template 9307).
// Modal; closed by its OK key, Enter or Esc. When its window goes it answers the host
// for the running operation (service/answer_delivery.h).

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgGeneralFailure : public CDialog {
public:
    static constexpr int kTemplateId = 9307;
    static constexpr int kPictureId = 9308;
    static constexpr int kTitleId = 9309;
    static constexpr int kTextId = 9310;

    // title: shown in static 9309; text: shown in static 9310.
    CDlgGeneralFailure(CString title, CString text, wxWindow* parent = nullptr);

    const CString& title() const { return title_; }
    const CString& text() const { return text_; }
    const CSkinButton& ok_key() const { return ok_key_; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    CString title_;
    CString text_;
    CSkinButton ok_key_;
    wxFont title_font_;
    wxFont text_font_;
};
