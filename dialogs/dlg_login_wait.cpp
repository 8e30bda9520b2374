#include "dialogs/dlg_login_wait.h"

#include "dialogs/skin.h"
#include "service/service.h"

CDlgLoginWait::CDlgLoginWait(int template_id, int picture_id, wxWindow* parent)
    : CDialog(template_id, parent) {
    bind_control(picture_id, animation_);
}

bool CDlgLoginWait::OnInitDialog() {
    apply_skin(*this, skin_for(template_id())); // window icon; paints 0xFAFAFA
    const int loaded = animation_.load_resource(kAnimationId, "GIF");
    animation_.set_bk_color(kBackColour);
    if (loaded) {
        animation_.draw();
    }
    SetTimer(kPollTimerId, kPollMs);
    if (next_dialog_ != 0) {
        // once the loop runs, on this window: a window destroyed first drops the call
        const int next = next_dialog_;
        GetWindow()->CallAfter([next] { platform::ui::preload_dialog_background(next); });
    }
    return true;
}

void CDlgLoginWait::OnTimer(int /*id*/) {
    if (sign_in_wait_over()) {
        // Stopped before EndDialog so that no further tick asks sign_in_wait_over() again, since
        // that call may clear the done flag.
        KillTimer(kPollTimerId);
        EndDialog(kLoginWaitEnded);
    }
}

void CDlgLoginWait::OnDestroy() {
    animation_.stop();
}
