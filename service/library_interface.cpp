/*
 * Defines the host's entries and the mode flags, service code and callback pointers that the flows
 * and answer senders share. Each operation entry takes the same path: EntryScope admits or refuses
 * it, enter_mode ends an open cashier dialog and sets one flag, and run_flow calls the matching
 * method of g_softposInterface. The returned 1 says nothing about the outcome, which goes to the
 * host through the callbacks, so these have to be registered beforehand.
 */
#include "service/library_interface.h"

#include <exception>
#include <string>

#include "gateway/gateway.h"
#include "service/entry_guard.h"
#include "service/softpos_interface.h"

// A flag stays set after its entry returns, until the next admitted operation: a modeless cashier
// dialog may answer later, and deliver_box_answers picks the answer by these flags.
int g_payMode = 0;
int g_revokeMode = 0;
int g_refundMode = 0;
int g_addValueMode = 0;
std::string g_serviceCode;
// Null until the host registers one, and the senders then skip that answer. Registering again
// replaces the pointer.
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
    // mode refers to one of the four flags just cleared, so it has to be set last.
    mode = 1;
}

// Runs one flow; no exception may reach the host (out of memory, a library's throw).
template <typename Flow>
void run_flow(const char* entry, Flow flow) {
    try {
        flow();
    } catch (const std::exception& e) {
        write_log(std::string(entry) + ": " + e.what(), kLogError);
    }
}

} // namespace

extern "C" int vemtora_pay(CString deviceId, CString ordDetail, CString ordAmt, CString merOrdDate,
                           CString merOrdId, CString merTermId, CString merDepId, CString merId,
                           CString addiInfo) {
    // Lives until the entry returns, so the guard covers the whole flow with the windows and
    // callbacks run inside it.
    EntryScope entry("vemtora_pay");
    if (!entry.admitted()) {
        // A refused call also returns 1; its trace is EntryScope's error line.
        return 1;
    }
    enter_mode(g_payMode);
    run_flow("vemtora_pay", [&] {
        // The parameters are all CString and their order differs between entries, so the compiler
        // would not notice two swapped ones.
        g_softposInterface.process_pay(deviceId, ordDetail, ordAmt, merOrdDate, merOrdId,
                                       merTermId, merDepId, merId, addiInfo);
    });
    return 1;
}

extern "C" int vemtora_revoke(CString merId, CString deviceId, CString ordDate, CString ordSeq,
                              CString ordAmt, CString merDepId, CString merTermId,
                              CString merOrdDate, CString merOrdId) {
    EntryScope entry("vemtora_revoke");
    if (!entry.admitted()) {
        return 1;
    }
    // Has to follow the admission check: a refused call would otherwise end the open dialog and
    // clear the flags of the operation still running.
    enter_mode(g_revokeMode);
    run_flow("vemtora_revoke", [&] {
        g_softposInterface.process_revoke(merId, deviceId, ordDate, ordSeq, ordAmt, merDepId,
                                          merTermId, merOrdDate, merOrdId);
    });
    return 1;
}

extern "C" int vemtora_refund(CString merId, CString merDepId, CString merTermId,
                              CString merOrdDate, CString merOrdId, CString ordDate,
                              CString ordSeq, CString ordAmt, CString refundMerOrdDate,
                              CString refundMerOrdId, CString refundOrdDetail, CString refundAmt,
                              CString deviceId) {
    EntryScope entry("vemtora_refund");
    if (!entry.admitted()) {
        return 1;
    }
    enter_mode(g_refundMode);
    run_flow("vemtora_refund", [&] {
        g_softposInterface.process_refund(merId, merDepId, merTermId, merOrdDate, merOrdId,
                                          ordDate, ordSeq, ordAmt, refundMerOrdDate,
                                          refundMerOrdId, refundOrdDetail, refundAmt, deviceId);
    });
    return 1;
}

extern "C" int vemtora_add_value(CString serviceCode, CString merId, CString merDepId,
                                 CString merTermId, CString merOrdDate, CString merOrdId,
                                 CString ordPayType, CString accId, CString ordDetail,
                                 CString ordAmt, CString addiInfo) {
    EntryScope entry("vemtora_add_value");
    if (!entry.admitted()) {
        return 1;
    }
    enter_mode(g_addValueMode);
    // The code is stored inside the flow because copying a string may throw when memory runs out,
    // and run_flow catches that.
    run_flow("vemtora_add_value", [&] {
        // Kept for the field-by-field entry: the flow chooses its service by it.
        g_serviceCode = serviceCode.str();
        g_softposInterface.process_add_value(serviceCode, merId, merDepId, merTermId,
                                             merOrdDate, merOrdId, ordPayType, accId, ordDetail,
                                             ordAmt, addiInfo);
    });
    return 1;
}

extern "C" int vemtora_response_callback(VemtoraRecordCb callback) {
    // Null is refused with 0 and leaves an earlier callback in place.
    if (!callback) {
        return 0;
    }
    g_responseCallback = callback;
    return 1;
}

extern "C" int vemtora_responseJson_callback(VemtoraJsonCb callback) {
    // Independent of the record callback: a host may register either one alone.
    if (!callback) {
        return 0;
    }
    g_responseJsonCallback = callback;
    return 1;
}
