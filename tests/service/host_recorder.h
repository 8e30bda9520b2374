#pragma once
// Test support: callbacks that record what the host received, and a clean library state.

#include <string>
#include <vector>

#include "platform/cstring.h"

// One answer as the host received it: the 23 record texts, or one JSON text.
struct HostAnswer {
    bool is_record = false;
    std::vector<std::string> record;
    std::string json; // the Base64 text as delivered
};

extern std::vector<HostAnswer> g_hostAnswers;

int record_recorder(CString resultCode, CString resultDesc, CString merId, CString merDepId,
                    CString merTermId, CString merOrdDate, CString merOrdId, CString ordStat,
                    CString payResultDesc, CString ordDate, CString ordSeq, CString chnlDate,
                    CString chnlSeq, CString addiInfo, CString ordAmt, CString params,
                    CString payDate, CString paySeq, CString mbrHasOpen, CString addBonus,
                    CString bonus, CString invoiceHasOpen, CString invoiceAmt);
int json_recorder(std::string base64Answer);

// Modes off, service code empty, no callbacks, every host answer record empty, nothing
// recorded: the state of a freshly loaded library.
void reset_library_state();

// The answer JSON text (UTF-8) inside a delivered Base64 answer.
std::string answer_text(const std::string& base64);
