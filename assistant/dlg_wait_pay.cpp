/*
 * Runs one payment on a worker thread, shows how it stands and prints the receipt of a paid one.
 * Opening the dialog hands the address of task_ to pay_worker, so amount and remark must be set
 * before that. The end comes back as the message WM_PAY_FINISHED, whose exit code moves state_
 * from paying to paid or failed; show_state then adapts the controls. Every way out sets the
 * cancel flag where the worker may still be waiting and joins the thread, because the worker uses
 * the task inside this object.
 */
#include "assistant/dlg_wait_pay.h"

#include <ctime>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "assistant/assist_look.h"
#include "assistant/dlg_assist_message.h"
#include "gateway/gateway.h"

namespace {

constexpr int kCloseHotIcon = 135;
constexpr int kCloseIcon = 136;
constexpr int kBackHotIcon = 2027;
constexpr int kBackIcon = 2028;
constexpr int kPrintHotIcon = 2033;
constexpr int kPrintIcon = 2034;
constexpr int kCornerEllipse = 20;
constexpr COLORREF kStateColour = assist_rgb(74, 74, 74);
// The page the receipt is drawn on, in printer pixels: room for its widest line.
constexpr int kPageWidth = 600;
constexpr int kPageHeight = 380;

std::string local_time_text(const char* format) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

void log_info(const char* text) {
    write_log(text, kLogAssistInfo);
}

// The receipt drawn on a device context of wx.
class DcCanvas : public ReceiptCanvas {
public:
    explicit DcCanvas(wxDC& dc) : dc_(dc) { dc_.SetTextForeground(*wxBLACK); }
    void select_font(int points) override {
        static const CString kHeiti(gbk_text("黑体"));
        // The size is handed on in tenths of a point, so 12 points become 120.
        dc_.SetFont(platform::ui::point_font(points * 10, kHeiti));
    }
    void text_out(int x, int y, const CString& text) override {
        dc_.DrawText(platform::ui::to_wx(text), x, y);
    }

private:
    wxDC& dc_;
};

} // namespace

CDlgWaitPay::CDlgWaitPay(const CString& mer_id, const CString& mer_dep_id,
                         const CString& mer_name, const CString& dep_name, wxWindow* parent)
    : CDialog(kTemplateId, parent), mer_name_(mer_name), dep_name_(dep_name) {
    // The task keeps a pointer to this dialog, so the object must stay at its address while the
    // worker runs.
    task_.dialog = this;
    task_.mer_id = mer_id;
    task_.mer_dep_id = mer_dep_id;
    task_.console_path = exe_path("VemtoraConsole");
    bind_control(kPrintId, print_key_);
    bind_control(kBackId, back_key_);
    bind_control(kCloseId, close_key_);
    map_command(kCloseId, [this] { on_close_button(); });
    map_command(kBackId, [this] { EndDialog(IDCANCEL); });
    map_command(kPrintId, [this] {
        if (state_ == kPaid) {
            print_receipt();
        }
        // else: the print key is hidden; Enter on its default role does nothing
    });
}

// Destroying a std::thread that is still joinable terminates the program. This covers a dialog
// whose OnDestroy did not join; a second join is harmless because join_worker asks joinable first.
CDlgWaitPay::~CDlgWaitPay() {
    // never destroyed before its worker, which holds the task
    task_.cancel = true;
    join_worker();
}

bool CDlgWaitPay::OnInitDialog() {
    set_paint_colour(kAssistWhite);
    state_font_ = assist_font(18);
    set_up_assist_key(close_key_, kCloseHotIcon, kCloseIcon);
    set_up_assist_key(back_key_, kBackHotIcon, kBackIcon);
    set_up_assist_key(print_key_, kPrintHotIcon, kPrintIcon);
    set_item_look(*this, kStateText, state_font_, kStateColour, kAssistWhite);
    state_ = kPaying;
    show_state();
    // The flag is cleared before the thread starts, so a cancel left from earlier cannot stop the
    // new payment at once.
    task_.cancel = false;
    // Assigning to a thread object that is still joinable would terminate the program, so an
    // earlier worker must have been joined by now.
    task_.thread = std::thread(pay_worker, &task_);
    set_rounded_region(kCornerEllipse);
    return true;
}

void CDlgWaitPay::show_state() {
    struct Row {
        const char* text;
        bool paying, paid, failed, print, back, close;
    };
    // The rows are indexed by state_, so their order must follow kPaying 0, kPaid 1 and kFailed 2.
    // In the failed row the back key replaces the close key.
    static const Row kRows[] = {
        {"正在支付，请稍候...", true, false, false, false, false, true},
        {"支付成功！", false, true, false, true, false, true},
        {"支付失败，请重新发起支付！", false, false, true, false, true, false},
    };
    const Row& row = kRows[state_];
    SetDlgItemText(kStateText, CString(gbk_text(row.text)));
    show_item(kPayingPicture, row.paying);
    show_item(kPaidPicture, row.paid);
    show_item(kFailedPicture, row.failed);
    show_item(kPrintId, row.print);
    show_item(kBackId, row.back);
    show_item(kCloseId, row.close);
}

void CDlgWaitPay::OnMessage(unsigned message, long wparam, long lparam) {
    if (message == WM_PAY_FINISHED) {
        on_pay_finished(wparam, lparam);
    }
}

void CDlgWaitPay::on_pay_finished(long, long exit_code) {
    if (state_ != kPaying) {
        return; // closed meanwhile
    }
    // This value means that no console ran, so there is no exit to log. It has to be tested before
    // the value is read as an exit code.
    if (exit_code == kConsoleNotStarted) {
        state_ = kFailed; // its log line was written by the worker
        show_state();
        return;
    }
    log_info("");
    log_info("***********************************");
    if (exit_code == 0) {
        write_log(gbk_text("VemtoraConsole.exe 交易正常退出"), kLogAssistInfo);
        state_ = kPaid;
    } else {
        write_log(gbk_text("VemtoraConsole.exe 交易失败退出"), kLogAssistInfo);
        state_ = kFailed;
    }
    log_info("***********************************");
    log_info("");
    show_state();
}

// While paying, the cancel flag must be set before the join, or the dialog would block until the
// console ends. The state leaves kPaying first, so a finish message that is already queued is
// ignored by on_pay_finished.
void CDlgWaitPay::on_close_button() {
    if (state_ == kPaying) {
        task_.cancel = true;
        state_ = kFailed;
        join_worker();
    }
    EndDialog(IDCANCEL);
}

void CDlgWaitPay::join_worker() {
    if (task_.thread.joinable()) {
        task_.thread.join();
    }
}

void CDlgWaitPay::OnDestroy() {
    // a dialog ended in state 1 or 2: its worker has posted and ends at once
    if (state_ == kPaying) {
        task_.cancel = true;
    }
    join_worker();
}

CString CDlgWaitPay::pay_channel_name() const {
    // The order id picks out the entry of this payment; the file name is the same for every
    // payment.
    return pay_channel_name_in_file(exe_path("temp/payresp.txt"), task_.mer_ord_id);
}

ReceiptFields CDlgWaitPay::receipt_fields() const {
    ReceiptFields fields;
    fields.amount = task_.amount;
    fields.mer_ord_id = task_.mer_ord_id;
    fields.mer_name = mer_name_;
    fields.dep_name = dep_name_;
    fields.channel = pay_channel_name();
    fields.printed_at = local_time_text("%Y-%m-%d %H:%M:%S");
    return fields;
}

void CDlgWaitPay::printer_error(const char* text_utf8) {
    show_assist_message(CString(gbk_text("打印机错误")), CString(gbk_text(text_utf8)), GetWindow());
}

bool CDlgWaitPay::check_printer(const std::string& printer_name) {
    switch (receipt_printer::printer_state(printer_name)) {
    case receipt_printer::State::Missing:
        printer_error("没有默认打印机,或者没有安装打印机!");
        return false;
    case receipt_printer::State::Offline:
        printer_error("打印机未连接!");
        return false;
    case receipt_printer::State::Ready:
        break;
    }
    return true;
}

// Draws the receipt into a bitmap, saves it as a PNG and gives that file to the printer. The
// printer is checked first, so a missing or offline one is reported before anything is drawn or
// written.
int CDlgWaitPay::print_receipt() {
    std::string printer;
    if (!receipt_printer::default_printer(printer)) {
        printer_error("没有默认打印机,或者没有安装打印机!");
        return 0;
    }
    if (!check_printer(printer)) {
        return 0;
    }
    ReceiptFields fields = receipt_fields();
    wxBitmap page(kPageWidth, kPageHeight, 24);
    if (!page.IsOk()) {
        printer_error("没有默认打印机,或者没有安装打印机!");
        return 0;
    }
    {
        // The device context lives only in this block: the bitmap must be released from it before
        // ConvertToImage reads the pixels.
        wxMemoryDC dc(page);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        DcCanvas canvas(dc);
        draw_receipt(canvas, fields);
    }
    platform::make_dir(exe_path("temp"));
    std::string file = exe_path("temp/receipt.png");
    // a job that cannot be made prints nothing and says nothing, as a document that
    // does not start
    if (page.ConvertToImage().SaveFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG)) {
        receipt_printer::print_file(printer, file, "printer");
    }
    // Also run after a failed save, so that no partial file stays behind.
    platform::remove_file(file);
    return 1;
}
