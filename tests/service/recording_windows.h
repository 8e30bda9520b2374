#pragma once
// Test support: windows of the test's own behind the service's CashierWindows. They record
// what the service asked of them, in order, and play the cashier: the wait ends with the
// worker, the cashier dialogs answer as the real ones do when they go, and the after-sale
// windows end with the codes a test chose.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gateway/gateway.h"
#include "service/service.h"

namespace test_support {

class RecordingWindows : public CashierWindows {
public:
    class Handle : public ChannelDialogHandle {
    public:
        explicit Handle(RecordingWindows& owner) : owner_(owner) {}
        ~Handle() override {
            owner_.calls.push_back("modeless ended");
            deliver_channel_dialog_answers(false);
        }
        bool is_open() const override { return true; }

    private:
        RecordingWindows& owner_;
    };

    int screen_width() override { return width; }
    bool on_ui_thread() override { return std::this_thread::get_id() == ui_thread; }
    int run_login_wait(bool large) override {
        calls.push_back(large ? "wait large" : "wait small");
        // the dialog's timer, every 20 ms
        while (!sign_in_wait_over()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 6;
    }
    int run_channel_dialog(bool large) override {
        calls.push_back(large ? "channel large" : "channel small");
        if (on_channel) {
            on_channel();
        }
        deliver_channel_dialog_answers(false);
        return 5;
    }
    std::unique_ptr<ChannelDialogHandle> open_channel_dialog() override {
        calls.push_back("modeless opened");
        return std::make_unique<Handle>(*this);
    }

    // Texts in UTF-8 where the windows show GBK.
    int run_refund_confirm() override {
        calls.push_back("refund confirm " + g_refundReq.mer_ord_id + " " + g_refundReq.refund_amt);
        return refund_confirm_code;
    }
    int run_refund_result() override {
        calls.push_back("refund result " + gbk_to_utf8(g_hostRefundResp.resultDesc.str()));
        return 5;
    }
    int run_invoice_request(const std::string& amount_fen) override {
        calls.push_back("invoice request " + amount_fen);
        return kWindowConfirmed;
    }
    int run_invoice_refusal(const std::string& reason) override {
        calls.push_back("invoice refusal " + gbk_to_utf8(reason));
        return kWindowConfirmed;
    }
    int run_membership_query(unsigned char points_mode) override {
        calls.push_back("member query " + std::to_string(points_mode) + " " +
                        g_payResp.mer_ord_date + " " + g_payResp.pay_seq);
        return kWindowConfirmed;
    }
    // As the real box: it answers the host when it goes.
    void show_failure_box(const std::string& code, const std::string& reason) override {
        calls.push_back("failure box " + code + " " + gbk_to_utf8(reason));
        deliver_box_answers();
    }

    int width = 1280;
    int refund_confirm_code = kWindowConfirmed;
    std::thread::id ui_thread = std::this_thread::get_id();
    std::function<void()> on_channel;
    std::vector<std::string> calls;
};

} // namespace test_support
