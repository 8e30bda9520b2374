#pragma once
// CDlgLoginWait (large, template 9364) and CDlgLoginWaitSmall (small, 9365): the modal
// sign-in wait. They play the wait animation and look at the sign-in worker's done flag
// every 20 ms; once it is set they end with kLoginWaitEnded (the flag cleared again when
// the sign-in did not answer "0000"). Enter, Esc and closing do nothing: the cashier must not
// end the wait while the worker still writes the sign-in records.

#include <wx/brush.h>

#include "dialogs/gif_ctrl.h"
#include "platform/ui/ui.h"

constexpr int kLoginWaitEnded = 6;

class CDlgLoginWait : public CDialog {
public:
    static constexpr int kTemplateId = 9364;
    static constexpr int kPictureId = 9020;
    static constexpr int kAnimationId = 9001;
    static constexpr int kPollTimerId = 0;
    static constexpr unsigned kPollMs = 20;
    static constexpr COLORREF kBackColour = 0xFAFAFA;

    explicit CDlgLoginWait(wxWindow* parent = nullptr)
        : CDlgLoginWait(kTemplateId, kPictureId, parent) {}

    CGifCtrl& animation() { return animation_; }
    // The dialog that follows a successful sign-in: its background picture is decoded while
    // this dialog waits for its first poll (0: none).
    void set_next_dialog(int template_id) { next_dialog_ = template_id; }

protected:
    CDlgLoginWait(int template_id, int picture_id, wxWindow* parent);
    bool OnInitDialog() override;
    void OnOK() override {}     // Enter does nothing
    void OnCancel() override {} // nor Esc or closing
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    CGifCtrl animation_;
    int next_dialog_ = 0;
};

class CDlgLoginWaitSmall : public CDlgLoginWait {
public:
    static constexpr int kTemplateId = 9365;
    static constexpr int kPictureId = 9367;

    explicit CDlgLoginWaitSmall(wxWindow* parent = nullptr)
        : CDlgLoginWait(kTemplateId, kPictureId, parent) {}
};
