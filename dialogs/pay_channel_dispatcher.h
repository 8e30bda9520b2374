#pragma once
// PayChannelDispatcher: routes a gateway key or the cash key of the main cashier dialog (its
// owner) to what the payment method needs: the method's own dialog, a short payment of its
// own (the POS gateways "0035" and "0042"), or a channel flow (outside payment library,
// bank-card terminal, member payment, cash). When a channel has run, it ends the owner (kChannelDone, or
// kChannelRequestFailed after a failed POS pay request); the owner's end answers the host. A
// cancelled method dialog leaves the owner open. Every dialog and box it opens has the owner
// as parent. A short-lived value: one per click, on the key handler's stack.

#include <string>

#include "platform/ui/ui.h"

// The codes with which the dispatcher ends its owner.
constexpr int kChannelDone = 1;
constexpr int kChannelRequestFailed = 6; // the POS pay request of "0035"/"0042" failed

class PayChannelDispatcher {
public:
    explicit PayChannelDispatcher(CDialog* owner) : owner_(owner) {}

    // Runs the action of a gateway code (whole-text, case-sensitive): the table in the .cpp.
    void dispatch(const std::string& gate_id);

    // The Ping An channel of "0033"/"0034": the pay creates the order, the MapService library
    // takes the money, the server hears its answer (notify) and is asked for the order state.
    // Ends the owner with kChannelDone on every path.
    void pay_by_map_service(const std::string& gate_id);
    // g_notifyReq from the MapService answer record and the pay reply (emptied first).
    void notify_from_map_service();
    // The insurance-card channel of "0056", the same road through InsuranceTrans. Ends the
    // owner with kChannelDone on every path.
    void pay_by_insurance_card();

    // The bank-card terminal channel of "0061"/"0062". True once the order request was sent
    // (the owner has then been ended with kChannelDone); false when it stopped before that
    // (no terminal, a refusal, the chooser closed), the owner staying open.
    bool pay_by_pos_terminal(const std::string& gate_id);
    // The membership payment dialog; it pays by itself.
    void open_member_pay();
    // The cash key: the cash entry, then a pay on gateway "0025" with account "cash". Ends
    // the owner with kChannelDone in every case, a cancelled entry included.
    void pay_cash();

private:
    // How the two outside-library channels differ after the library has paid.
    enum class OutsideChannel { kPingAn, kInsuranceCard };

    void pay_at_pos();
    bool pay_order_for_library();
    void report_library_payment(OutsideChannel channel);
    void end_owner(int code);
    wxWindow* parent() const;

    CDialog* owner_;
};
