#pragma once
// CASHNOW: waits while the customer completes a payment the gateway reported in progress, or
// the cashier completes a card payment on a terminal (template 7000). It queries the order
// every kQueryPeriodMs on timer kQueryTimer and on its confirm key, and ends with IDOK on
// the first final answer (paid, refused, failed request, unknown state), or with IDCANCEL
// from its cancel key (Esc) without a query.
//
// busy is set while a query and the boxes it opens run, whether the timer or the confirm
// key started it, so no query ever runs inside another's box. After a polled "99" it stays
// set: the dialog waits inert for the cancel key.

#include <wx/font.h>

#include "dialogs/skin_button.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CASHNOW : public CDialog {
public:
    static constexpr int kTemplateId = 7000;
    static constexpr int kMainTextId = 7001;
    static constexpr int kSubTextId = 7002;
    static constexpr int kQueryTimer = 1001;
    static constexpr unsigned kQueryPeriodMs = 2000;

    // accept_0024: an order query answered "0024" means still paying (the POS-terminal
    // channel); every other caller passes 0.
    CASHNOW(wxWindow* parent, unsigned char accept_0024);

    bool busy() const { return busy_; }
    const CString& main_text() const { return main_text_; }
    const CString& sub_text() const { return sub_text_; }

protected:
    bool OnInitDialog() override;
    void OnTimer(int id) override;
    void OnDestroy() override;

private:
    // What one order query found.
    enum class Answer {
        kRequestFailed, // no accepted reply
        kRefused,       // result code not "0000" (nor an accepted "0024")
        kStillPaying,   // "0024" accepted, or ord_stat "01"/"02"
        kPaid,          // ord_stat "00"
        kFailed,        // ord_stat "99"
        kUnknownState,  // any other ord_stat
    };

    // What started a query: the answers differ only on "still paying" and on "failed".
    enum class Trigger { kTimer, kConfirmKey };

    Answer query_order();
    void poll();
    void on_confirm_key();
    void query_and_answer(Trigger trigger);
    void show_retry_state();
    void show_request_failed();
    void show_unknown_state();
    void finish();

    CSkinButton confirm_key_;
    CSkinButton cancel_key_;
    wxFont text_font_;
    CString main_text_;
    CString sub_text_;
    unsigned char accept_0024_;
    bool busy_ = false;
};
