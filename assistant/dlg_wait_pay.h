#pragma once
// CDlgWaitPay (template 1101): one payment. It starts pay_worker when it opens and shows
// "paying" (state 0) until the console ends: paid (1, exit code 0) with a print key, or
// failed (2, any other code, a console that could not start, or a close while paying) with
// a back key. Closing it while paying (close key, Esc) cancels the wait, never the console,
// and ends it as soon as the worker has stopped, within one wait period.

#include <string>
#include <wx/font.h>

#include "assistant/pay_task.h"
#include "assistant/receipt.h"
#include "dialogs/dialogs.h"
#include "platform/platform.h"
#include "platform/ui/ui.h"

class CDlgWaitPay : public CDialog {
public:
    static constexpr int kTemplateId = 1101;
    static constexpr int kPayingPicture = 1130;
    static constexpr int kPaidPicture = 1131;
    static constexpr int kFailedPicture = 1132;
    static constexpr int kPrintId = 1106;
    static constexpr int kBackId = 1105;
    static constexpr int kStateText = 1102;
    static constexpr int kCloseId = 1103;

    static constexpr int kPaying = 0;
    static constexpr int kPaid = 1;
    static constexpr int kFailed = 2;

    CDlgWaitPay(const CString& mer_id, const CString& mer_dep_id, const CString& mer_name,
                const CString& dep_name, wxWindow* parent = nullptr);
    ~CDlgWaitPay() override;

    void set_amount(const CString& fen) { task_.amount = fen; }
    void set_remark(const CString& remark) { task_.remark = remark; }

    int state() const { return state_; }
    // The merchant order id of this payment (once its worker has started).
    const CString& mer_ord_id() const { return task_.mer_ord_id; }
    // The console's process id, -1 before (or without) a start.
    int console_pid() const { return task_.console_pid; }

    void show_state();
    // Prints the receipt on the default printer; 1 when it went as far as the printer,
    // 0 when a check failed (its message was shown).
    int print_receipt();
    bool check_printer(const std::string& printer_name);
    // The payment method of this payment from temp/payresp.txt, "" when it names none.
    CString pay_channel_name() const;
    // What the receipt prints now (the printing time is taken now).
    ReceiptFields receipt_fields() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override { on_close_button(); }
    void OnDestroy() override;
    void OnMessage(unsigned message, long wparam, long lparam) override;

private:
    void on_pay_finished(long wparam, long exit_code);
    void on_close_button();
    void join_worker();
    void printer_error(const char* text_utf8);

    CSkinButton print_key_;
    CSkinButton back_key_;
    CSkinButton close_key_;
    wxFont state_font_;
    CString mer_name_;
    CString dep_name_;
    PayTask task_;
    int state_ = kPaying;
};
