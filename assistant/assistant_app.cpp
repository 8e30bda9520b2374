/*
 * Runs the assistant from start to exit code. run_assistant prepares logging, artwork and the
 * window framework, then InitInstance loads the configuration and shows two modal dialogs in turn.
 * The log-in dialog's page number is handed to the main dialog, which uses it to pick the log-in
 * answer to show.
 */
#include "assistant/assistant_app.h"

#include "assistant/assist_look.h"
#include "assistant/assistant_session.h"
#include "assistant/dlg_assist_main.h"
#include "assistant/dlg_qrcode_login.h"
#include "gateway/gateway.h"

bool CAssistantApp::InitInstance() {
    write_log(gbk_text("############### 启动助手程序 ###################"), kLogAssistInfo);
    AssistantSession& session = AssistantSession::instance();
    session.load_config("vemtora_config.ini", "serviceconfig.ini");

    CDlgQRCodeLogin login;
    // login_mode comes from the load above, so the load has to precede this choice.
    if (session.config.login_mode == "1") {
        login.set_login_page(CDlgQRCodeLogin::kAccountPage);
    }
    if (login.DoModal() != IDOK) {
        return false;
    }
    if (platform::ui::is_large_screen()) {
        CDlgAssistMain main_dialog;
        // Must be set before DoModal, because the dialog reads it while it initialises.
        main_dialog.set_login_page(login.login_page());
        main_dialog.DoModal();
    } else {
        CDlgAssistMainSmall main_dialog;
        main_dialog.set_login_page(login.login_page());
        main_dialog.DoModal();
    }
    write_log(gbk_text("&&&&&&&&&&&&&&& 退出助手程序 &&&&&&&&&&&&&&& "), kLogAssistInfo);
    write_log("", "");
    write_log("", "");
    return false;
}

int run_assistant() {
    set_log_suffix("_assist");
    add_assistant_resources();
    platform::ui::FrameworkStatus status = platform::ui::start_framework();
    if (!status.ok()) {
        write_log("the window framework did not start: " + status.text, kLogAssistError);
        return 1;
    }
    CAssistantApp app;
    // The result is not used: a cancelled log-in also ends with exit code 0.
    app.InitInstance();
    return 0;
}
