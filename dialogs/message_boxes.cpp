#include "dialogs/message_boxes.h"

#include <string>

#include "dialogs/dlg_failure.h"
#include "dialogs/dlg_general_failure.h"
#include "gateway/gateway.h"
#include "service/service.h"

namespace {

// The box could not be shown: the cashier cannot see it, so the log keeps what it said;
// the host gets the answers the box gives when it goes.
void box_not_shown(const char* which, const CDialog& box, const CString& first,
                   const CString& second) {
    write_log(std::string(which) + " not shown (" + box.last_error() + "): " + first.str() + " / " +
                  second.str(),
              kLogError);
    deliver_box_answers();
}

// The gateway client shows its boxes through this hook (it knows no windows); installing
// a function pointer touches no window, so it may happen while the library loads.
void gateway_message_box(const std::string& title, const std::string& text) {
    show_message_box(CString(title), CString(text), nullptr);
}

const bool g_gatewayHookInstalled = [] {
    set_message_box_function(&gateway_message_box);
    return true;
}();

} // namespace

void show_message_box(const CString& title, const CString& text, wxWindow* parent) {
    (void)g_gatewayHookInstalled;
    CDlgGeneralFailure box(title, text, parent);
    if (box.DoModal() == kDialogFailed) {
        box_not_shown("message box", box, title, text);
    }
}

void show_failure_box(const CString& code, const CString& reason, wxWindow* parent) {
    CDlgFailure box(code, reason, parent);
    if (box.DoModal() == kDialogFailed) {
        box_not_shown("failure box", box, code, reason);
    }
}
