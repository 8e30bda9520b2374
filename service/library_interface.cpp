#include "service/library_interface.h"

#include <exception>
#include <string>

#include "gateway/gateway.h"
#include "service/entry_guard.h"
#include "service/softpos_interface.h"

int g_payMode = 0;
int g_revokeMode = 0;
int g_refundMode = 0;
int g_addValueMode = 0;
std::string g_serviceCode;
VemtoraRecordCb g_responseCallback = nullptr;
VemtoraJsonCb g_responseJsonCallback = nullptr;

namespace {

// The other three flags first, so no moment sees two operations' modes at once. A modeless
// cashier dialog still open is ended before: it answers under its own mode.
void enter_mode(int& mode) {
    g_softposInterface.end_channel_dialog();
    g_payMode = 0;
    g_revokeMode = 0;
    g_refundMode = 0;
    g_addValueMode = 0;
    mode = 1;
}

} // namespace

// The revoke, refund and add-value flows behind their entries are not built yet: those
// entries set their mode and report, as always, 1.

extern "C" int vemtora_pay(CString deviceId, CString ordDetail, CString ordAmt, CString merOrdDate,
                           CString merOrdId, CString merTermId, CString merDepId, CString merId,
                           CString addiInfo) {
    EntryScope entry("vemtora_pay");
    if (!entry.admitted()) {
        return 1;
    }
    enter_mode(g_payMode);
    try {
        g_softposInterface.process_pay(deviceId, ordDetail, ordAmt, merOrdDate, merOrdId,
                                       merTermId, merDepId, merId, addiInfo);
    } catch (const std::exception& e) {
        // Out of memory or a library's throw: no exception may reach the host.
        write_log(std::string("vemtora_pay: ") + e.what(), kLogError);
    }
    return 1;
}

extern "C" int vemtora_revoke([[maybe_unused]] CString merId, [[maybe_unused]] CString deviceId,
                              [[maybe_unused]] CString ordDate, [[maybe_unused]] CString ordSeq,
                              [[maybe_unused]] CString ordAmt, [[maybe_unused]] CString merDepId,
                              [[maybe_unused]] CString merTermId,
                              [[maybe_unused]] CString merOrdDate,
                              [[maybe_unused]] CString merOrdId) {
    EntryScope entry("vemtora_revoke");
    if (!entry.admitted()) {
        return 1;
    }
    enter_mode(g_revokeMode);
    return 1;
}

extern "C" int vemtora_refund(
    [[maybe_unused]] CString merId, [[maybe_unused]] CString merDepId,
    [[maybe_unused]] CString merTermId, [[maybe_unused]] CString merOrdDate,
    [[maybe_unused]] CString merOrdId, [[maybe_unused]] CString ordDate,
    [[maybe_unused]] CString ordSeq, [[maybe_unused]] CString ordAmt,
    [[maybe_unused]] CString refundMerOrdDate, [[maybe_unused]] CString refundMerOrdId,
    [[maybe_unused]] CString refundOrdDetail, [[maybe_unused]] CString refundAmt,
    [[maybe_unused]] CString deviceId) {
    EntryScope entry("vemtora_refund");
    if (!entry.admitted()) {
        return 1;
    }
    enter_mode(g_refundMode);
    return 1;
}

extern "C" int vemtora_add_value(
    CString serviceCode, [[maybe_unused]] CString merId, [[maybe_unused]] CString merDepId,
    [[maybe_unused]] CString merTermId, [[maybe_unused]] CString merOrdDate,
    [[maybe_unused]] CString merOrdId, [[maybe_unused]] CString ordPayType,
    [[maybe_unused]] CString accId, [[maybe_unused]] CString ordDetail,
    [[maybe_unused]] CString ordAmt, [[maybe_unused]] CString addiInfo) {
    EntryScope entry("vemtora_add_value");
    if (!entry.admitted()) {
        return 1;
    }
    enter_mode(g_addValueMode);
    try {
        g_serviceCode = serviceCode.str();
    } catch (...) {
        // else: out of memory; no exception may reach the host.
    }
    return 1;
}

extern "C" int vemtora_response_callback(VemtoraRecordCb callback) {
    if (!callback) {
        return 0;
    }
    g_responseCallback = callback;
    return 1;
}

extern "C" int vemtora_responseJson_callback(VemtoraJsonCb callback) {
    if (!callback) {
        return 0;
    }
    g_responseJsonCallback = callback;
    return 1;
}
