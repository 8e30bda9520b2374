#pragma once
// CAssistantApp: the assistant program. It has no loop of its own: InitInstance shows the
// log-in dialog and then the main dialog, both modally, and the program ends when they close.

class CAssistantApp {
public:
    // The whole run: start-up banner, configuration, log-in, the large or small main dialog
    // by screen width, closing banner (not after a cancelled log-in). Always false, so the
    // process ends when it returns. The framework must run (platform::ui::start_framework)
    // and the assistant's resources be added (add_assistant_resources) before.
    bool InitInstance();
};

// What main() does: the log suffix, the resources, the framework, then InitInstance. The
// process's exit code: 0, or 1 when the window framework cannot start (a log line says why).
int run_assistant();
