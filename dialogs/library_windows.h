#pragma once
// The library's windows behind the service's CashierWindows interface: the sign-in wait
// dialogs and the main cashier dialog, modal and modeless. The library installs them when it
// loads; programs and tests that link the dialogs call install_library_windows themselves.

class CashierWindows;

// The one instance; installing it twice is harmless.
CashierWindows& library_windows();
void install_library_windows();
