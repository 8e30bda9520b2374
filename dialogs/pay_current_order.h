#pragma once
// The pay step of the payment-method dialogs (code entry, payment password, card,
// certificate and member payment): pays the running order through the service object, with
// the gateway, account code and password chosen, and shows the outcome over parent, as the
// main cashier dialog's pay tail does but without its log lines (a request without a reply
// asks the order query once, as there). The caller closes itself
// afterwards, whatever the outcome.

#include <wx/window.h>

void pay_current_order(wxWindow* parent);
