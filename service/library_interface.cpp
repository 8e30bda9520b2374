#include "service/library_interface.h"

int g_payMode = 0;
int g_revokeMode = 0;
int g_refundMode = 0;
int g_addValueMode = 0;
std::string g_serviceCode;
VemtoraRecordCb g_responseCallback = nullptr;
VemtoraJsonCb g_responseJsonCallback = nullptr;

namespace {

// The other three flags first, so no moment sees two operations' modes at once.
void enter_mode(int& mode) {
    g_payMode = 0;
    g_revokeMode = 0;
    g_refundMode = 0;
    g_addValueMode = 0;
    mode = 1;
}

} // namespace

// The operation flows behind these entries come with the service object; until then an
// entry sets its mode and reports, as always, 1.

extern "C" int vemtora_pay([[maybe_unused]] CString deviceId, [[maybe_unused]] CString ordDetail,
                           [[maybe_unused]] CString ordAmt, [[maybe_unused]] CString merOrdDate,
                           [[maybe_unused]] CString merOrdId, [[maybe_unused]] CString merTermId,
                           [[maybe_unused]] CString merDepId, [[maybe_unused]] CString merId,
                           [[maybe_unused]] CString addiInfo) {
    enter_mode(g_payMode);
    return 1;
}

extern "C" int vemtora_revoke([[maybe_unused]] CString merId, [[maybe_unused]] CString deviceId,
                              [[maybe_unused]] CString ordDate, [[maybe_unused]] CString ordSeq,
                              [[maybe_unused]] CString ordAmt, [[maybe_unused]] CString merDepId,
                              [[maybe_unused]] CString merTermId,
                              [[maybe_unused]] CString merOrdDate,
                              [[maybe_unused]] CString merOrdId) {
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
    enter_mode(g_refundMode);
    return 1;
}

extern "C" int vemtora_add_value(
    CString serviceCode, [[maybe_unused]] CString merId, [[maybe_unused]] CString merDepId,
    [[maybe_unused]] CString merTermId, [[maybe_unused]] CString merOrdDate,
    [[maybe_unused]] CString merOrdId, [[maybe_unused]] CString ordPayType,
    [[maybe_unused]] CString accId, [[maybe_unused]] CString ordDetail,
    [[maybe_unused]] CString ordAmt, [[maybe_unused]] CString addiInfo) {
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
