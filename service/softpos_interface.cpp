#include "service/softpos_interface.h"

#include <cstdlib>

#include "gateway/gateway.h"

// Objects defined in one file are destroyed in reverse order, so g_payOrder is already gone when
// this destructor runs.
SoftposInterface g_softposInterface;
PayOrder g_payOrder;

void fill_pay_order(PayOrder& order, const std::string& merId, const std::string& merDepId,
                    const std::string& merTermId, const std::string& merOrdDate,
                    const std::string& merOrdId, const std::string& ordDetail,
                    const std::string& ordAmt, const std::string& addiInfo) {
    // userId is not among the arguments: the order keeps the one it had, and pay and pay_onsite
    // send it.
    order.merId = merId;
    order.merDepId = merDepId;
    order.merTermId = merTermId;
    order.merOrdDate = merOrdDate;
    order.merOrdId = merOrdId;
    order.ordDetail = ordDetail;
    order.ordAmt = ordAmt;
    order.addiInfo = addiInfo;
}

SoftposInterface::~SoftposInterface() {
    unload();
}

int SoftposInterface::set_config(std::string local_ini, std::string config_directory,
                                 std::string service_ini) {
    if (local_ini.empty() || config_directory.empty() || service_ini.empty()) {
        return 0;
    }
    local_ini_name = std::move(local_ini);
    config_dir = std::move(config_directory);
    service_ini_name = std::move(service_ini);
    return g_gatewayClient.load_config(local_ini_name, service_ini_name);
}

ClientConfig SoftposInterface::reload_config() {
    set_config(kLocalIniName, kDeveloperConfigDir, kServiceIniName); // a failure is logged
    return g_gatewayClient.config;
}

void SoftposInterface::set_acc_id(CString text) {
    acc_id = text.str();
}

void SoftposInterface::set_gateway(GateInfo gate) {
    // Copied before the move, which leaves the text in gate unspecified.
    gate_id = gate.gate_id;
    current_gate = std::move(gate);
}

GateInfo SoftposInterface::get_gateway() const {
    return current_gate;
}

void SoftposInterface::set_pay_password(CString text) {
    pay_password = text.str();
}

int SoftposInterface::pay(PayOrder order) {
    PayRequest request;
    request.mer_id = order.merId;
    request.mer_dep_id = order.merDepId;
    request.mer_term_id = order.merTermId;
    request.mer_ord_date = order.merOrdDate;
    request.mer_ord_id = order.merOrdId;
    // These three come from the object, not the order, and stay set between payments until a
    // setter replaces them.
    request.gate_id = gate_id;
    request.acc_id = acc_id;
    request.pay_pwd = pay_password;
    request.ord_detail = order.ordDetail;
    request.ord_amt = order.ordAmt;
    request.addi_info = order.addiInfo;
    request.user_id = order.userId;
    return g_gatewayClient.pay(std::move(request), &g_payResp);
}

int SoftposInterface::pay_asking_when_lost(PayOrder order) {
    if (pay(std::move(order)) != 0) {
        return 1;
    }
    // Kept, so that an answer other than "paid" leaves everything as the failed pay did.
    const PayReply pay_reply = g_payResp;
    const QueryReply query_reply = g_queryResp;
    const PayResp host_answer = g_hostPayResp;
    write_log("pay got no reply: asking the order query for " + g_queryReq.mer_ord_id, kLogInfo);
    const int asked = trans_query(g_queryReq);
    if (asked != 0 && g_queryResp.result_code == "0000" && g_queryResp.ord_stat == "00") {
        write_log("pay without a reply: the order query finds the order paid", kLogInfo);
        // The offer fields are the query's already.
        g_payResp.result_code = g_queryResp.result_code;
        g_payResp.result_desc = g_queryResp.result_desc;
        g_payResp.pay_result_code = g_queryResp.ord_stat;
        g_payResp.ord_stat = g_queryResp.ord_stat;
        g_payResp.ord_date = g_queryResp.ord_date;
        g_payResp.ord_seq = g_queryResp.ord_seq;
        g_payResp.ord_amt = g_queryResp.ord_amt;
        g_payResp.mer_id = g_queryResp.mer_id;
        g_payResp.mer_dep_id = g_queryResp.mer_dep_id;
        g_payResp.mer_term_id = g_queryResp.mer_term_id;
        g_payResp.mer_ord_date = g_queryResp.mer_ord_date;
        g_payResp.mer_ord_id = g_queryResp.mer_ord_id;
        if (!g_queryResp.chnl_info_list.empty()) {
            const ChnlInfo& first = g_queryResp.chnl_info_list.front();
            g_payResp.pay_result_desc = first.pay_result_desc;
            g_payResp.chnl_seq = first.chnl_seq;
            g_payResp.chnl_date = first.chnl_date;
            g_payResp.pay_date = first.pay_date;
            g_payResp.pay_seq = first.pay_seq;
        }
        return 1;
    }
    write_log(asked != 0 ? "pay without a reply: the order query finds the order not paid (" +
                               g_queryResp.result_code + " " + g_queryResp.ord_stat + ")"
                         : std::string("pay without a reply: the order query got no reply either"),
              kLogInfo);
    g_payResp = pay_reply;
    g_queryResp = query_reply;
    g_hostPayResp = host_answer;
    return 0;
}

int SoftposInterface::pay_onsite(PayOrder order, std::string& mobile, std::string& remark) {
    PayOnsiteRequest request;
    request.mer_id = order.merId;
    request.mer_dep_id = order.merDepId;
    request.mer_term_id = order.merTermId;
    request.mer_ord_date = order.merOrdDate;
    request.mer_ord_id = order.merOrdId;
    request.ord_detail = order.ordDetail;
    request.ord_amt = order.ordAmt;
    request.mobile = mobile;
    request.addi_info = remark; // the dialog's remark, not the order's
    request.user_id = order.userId;
    return g_gatewayClient.pay_onsite(std::move(request), &g_payOnsiteResp);
}

int SoftposInterface::trans_query(QueryRequest request) {
    return g_gatewayClient.trans_query(std::move(request), &g_queryResp);
}

int SoftposInterface::wanda_check_cert() {
    return g_gatewayClient.wanda_check_cert(g_certCheckReq, &g_certCheckResp);
}

bool SoftposInterface::is_configured_merchant(const ClientConfig& config,
                                              const std::string& mer_id) {
    // An exact comparison: "M0001" does not match "M0001 ", and an empty list matches nothing.
    for (const std::string& configured : config.mer_ids) {
        if (configured == mer_id) {
            return true;
        }
    }
    return false;
}

void SoftposInterface::join_sign_in() {
    // False before the first start and after a join, so repeated calls are harmless. Assigning to
    // a thread that is still joinable would terminate the process.
    if (sign_in_thread.joinable()) {
        sign_in_thread.join();
    }
}

void SoftposInterface::end_channel_dialog() {
    // Moved out first: the dialog's answer may reach code that looks at channel_dialog.
    std::unique_ptr<ChannelDialogHandle> dialog = std::move(channel_dialog);
    // With the member already null, a nested call to end_channel_dialog finds nothing to end.
    dialog.reset();
}

bool SoftposInterface::has_open_channel_dialog() const {
    return channel_dialog && channel_dialog->is_open();
}

bool SoftposInterface::channel_dialog_busy() const {
    return channel_dialog && channel_dialog->is_busy();
}

void SoftposInterface::unload() {
    end_channel_dialog();
    if (CashierWindows* windows = cashier_windows()) {
        windows->unload();
    }
    // Blocks until the worker returns, so a sign-in still in progress delays the exit.
    join_sign_in();
}

void SoftposInterface::keep_channel_dialog(std::unique_ptr<ChannelDialogHandle> dialog) {
    // A handle kept earlier is destroyed here, when channel_dialog already holds the new one.
    channel_dialog = std::move(dialog);
    if (!channel_dialog) {
        return;
    }
    // The open dialog must end (and answer) while everything it uses still exists. The
    // process-wide objects go in the reverse order of their making, at exit or unload; a
    // handler registered now, after the first payment has made them all, runs before them.
    static const bool registered = [] {
        // The static initialiser runs once, so later dialogs add no second handler.
        return std::atexit([] { g_softposInterface.unload(); }) == 0;
    }();
    (void)registered;
}

std::time_t SoftposInterface::now() const {
    return clock_ ? clock_() : std::time(nullptr);
}

bool is_sign_in_reusable(const std::string& invalid_time, std::time_t now) {
    if (invalid_time.size() != 14) {
        return false;
    }
    // Keeps std::stoi below from throwing; the last six characters are neither checked nor used.
    for (size_t i = 0; i < 8; ++i) {
        if (invalid_time[i] < '0' || invalid_time[i] > '9') {
            return false;
        }
    }
    const std::time_t tomorrow_time = now + 24 * 60 * 60;
    std::tm tomorrow{};
    if (!localtime_r(&tomorrow_time, &tomorrow)) {
        return false;
    }
    const int year = std::stoi(invalid_time.substr(0, 4));
    const int month = std::stoi(invalid_time.substr(4, 2));
    const int day = std::stoi(invalid_time.substr(6, 2));
    // tm_year counts from 1900 and tm_mon from 0: with now at 15:00 on 10 May 2024, tomorrow holds
    // 124, 4 and 11, so "20240511000000" passes and "20240512000000" does not, although it is
    // later.
    return year == tomorrow.tm_year + 1900 && month == tomorrow.tm_mon + 1 &&
           day == tomorrow.tm_mday;
}
