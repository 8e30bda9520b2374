#pragma once
// The pay tail of the main cashier dialog: pays the running order through the service object
// (with the gateway and account code chosen), then shows the outcome: a message box when the
// request failed or the reply's pay result is unknown, a failure box for a refusal or a
// failed payment, the pay-done dialog when paid, the pay-wait dialog while in progress. A
// request that got no reply asks the order query once before it counts as failed
// (SoftposInterface::pay_asking_when_lost).
// Every step is logged at level "Debug". parent owns what is shown; the caller ends its
// dialog afterwards, whatever the outcome.

#include <wx/window.h>

void run_pay_tail(wxWindow* parent);
