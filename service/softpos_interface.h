#pragma once
// SoftposInterface: the payment library's service object, one process-wide instance
// g_softposInterface. It holds what one operation needs between the host's call and the
// server calls the cashier dialogs make: the configuration file names, the gateway the
// cashier chose, the account code and payment password the payment dialogs collected, the
// modeless main cashier dialog of a reused sign-in and the sign-in worker thread. Its
// methods run the flows behind the entries and wrap the server operations for the dialogs.
// Host thread only.

#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "gateway/gateway.h"
#include "platform/platform.h"
#include "service/cashier_windows.h"
#include "service/pay_order.h"

class SoftposInterface {
public:
    SoftposInterface() = default;
    // Ends an open modeless cashier dialog (it answers then) and joins the sign-in worker.
    ~SoftposInterface();
    SoftposInterface(const SoftposInterface&) = delete;
    SoftposInterface& operator=(const SoftposInterface&) = delete;

    // Stores the three names and returns g_gatewayClient.load_config's result (1 complete,
    // 0 not); 0 without storing anything when a name is empty.
    int set_config(std::string local_ini, std::string config_directory, std::string service_ini);
    // What every operation starts with: set_config with the library's own file names, its
    // result only logged; a copy of the configuration it left.
    ClientConfig reload_config();
    void set_acc_id(CString text);
    // current_gate := gate, gate_id := its gate id.
    void set_gateway(GateInfo gate);
    GateInfo get_gateway() const;
    void set_pay_password(CString text);

    // The server operations the dialogs call; each returns the gateway client's result:
    // 1 a reply was received and accepted (its outcome is in the reply record), 0 the request
    // failed. pay: the order plus gate_id, acc_id and pay_password into g_payResp (and the
    // host answer PayResp). pay_onsite: into g_payOnsiteResp, the remark argument as the
    // order's remark. trans_query: into g_queryResp. wanda_check_cert: g_certCheckReq into
    // g_certCheckResp.
    int pay(PayOrder order);
    // pay for the callers that show its outcome: when the request got no reply it could take
    // (no connection, a time-out, a reply that does not read or check), the server may still
    // have taken the money, so the order query is asked once for the order (g_queryReq).
    // When it answers paid ("0000", "ordStat" "00"): g_payResp as a paid reply made from the
    // query's, the host answer as the query left it, and 1. Anything else: g_payResp,
    // g_queryResp and the host answer as the failed pay left them, and 0.
    int pay_asking_when_lost(PayOrder order);
    int pay_onsite(PayOrder order, std::string& mobile, std::string& remark);
    int trans_query(QueryRequest request);
    int wanda_check_cert();

    // Whether mer_id equals one configured merchant id exactly.
    static bool is_configured_merchant(const ClientConfig& config, const std::string& mer_id);

    // The pay flow behind vemtora_pay: arguments in the entry's order.
    void process_pay(CString deviceId, CString ordDetail, CString ordAmt, CString merOrdDate,
                     CString merOrdId, CString merTermId, CString merDepId, CString merId,
                     CString addiInfo);
    // The revoke, refund and add-value flows behind their entries, arguments in the entries'
    // order. Revoke and refund work at once on a reused sign-in, else after the run step's;
    // add value always signs in. process_add_value reads neither serviceCode nor accId: the
    // service is g_serviceCode's, the checks send account codes of their own.
    void process_revoke(CString merId, CString deviceId, CString ordDate, CString ordSeq,
                        CString ordAmt, CString merDepId, CString merTermId, CString merOrdDate,
                        CString merOrdId);
    void process_refund(CString merId, CString merDepId, CString merTermId, CString merOrdDate,
                        CString merOrdId, CString ordDate, CString ordSeq, CString ordAmt,
                        CString refundMerOrdDate, CString refundMerOrdId, CString refundOrdDetail,
                        CString refundAmt, CString deviceId);
    void process_add_value(CString serviceCode, CString merId, CString merDepId,
                           CString merTermId, CString merOrdDate, CString merOrdId,
                           CString ordPayType, CString accId, CString ordDetail, CString ordAmt,
                           CString addiInfo);
    // What each runs once signed in: the revoke and its answer; the refund after the
    // cashier's confirmation, its outcome (after a fresh sign-in a refused or failed refund
    // shows the failure box, on a reused one the result dialog shows every outcome) and its
    // answer; the add-value service of g_serviceCode.
    void revoke_signed_in();
    void refund_signed_in(bool sign_in_reused);
    void add_value_signed_in();

    // The run step: signs in on the worker behind the wait dialog, then runs the operation of
    // the current mode (a payment: the main cashier dialog, modally).
    void run_operation(std::string mer_id, std::string mer_dep_id, std::string mer_term_id,
                       std::string device_id);
    // Fills g_loginReq and starts the sign-in worker, after joining the previous one.
    void start_sign_in(std::string mer_id, std::string mer_dep_id, std::string mer_term_id,
                       std::string device_id);
    // Waits for the last sign-in worker to end; nothing when none runs.
    void join_sign_in();

    // Ends the modeless cashier dialog when one is open (it answers under the mode that is
    // still set); nothing otherwise.
    void end_channel_dialog();
    bool has_open_channel_dialog() const;
    // The open modeless dialog waits in a window of its own; ending it now would delete it
    // under its own frames.
    bool channel_dialog_busy() const;
    // Keeps the modeless cashier dialog of a reused sign-in (null: none opened) and makes
    // sure it is ended when the library goes.
    void keep_channel_dialog(std::unique_ptr<ChannelDialogHandle> dialog);
    // What the library's unload needs: the open dialog ended, the worker joined.
    void unload();

    // The clock of the sign-in reuse test; tests set their own (nullptr: the real one).
    using Clock = std::time_t (*)();
    void set_clock(Clock clock) { clock_ = clock; }
    std::time_t now() const;

    std::unique_ptr<ChannelDialogHandle> channel_dialog;
    std::thread sign_in_thread;
    std::string local_ini_name;
    std::string config_dir;
    std::string service_ini_name;
    GateInfo current_gate;
    std::string gate_id;
    std::string acc_id;
    std::string pay_password;

private:
    Clock clock_ = nullptr;
};

extern SoftposInterface g_softposInterface;

// The configuration file names every flow passes to set_config.
constexpr const char* kLocalIniName = "vemtora_config.ini";
constexpr const char* kServiceIniName = "serviceconfig.ini";
// Copied into the sign-in request's config_dir, which is never sent.
constexpr const char* kDeveloperConfigDir = "vemtora_dev";

// The reuse test of the last sign-in: invalid_time is exactly 14 characters and its date
// (characters 1-8, yyyymmdd) is the local date of now plus 24 hours.
bool is_sign_in_reusable(const std::string& invalid_time, std::time_t now);
