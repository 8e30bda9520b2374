// Any bytes as the lists a reply carries as JSON texts: "chnlInfoList", "termList" and the
// sign-in's "gateTypeMap". No crash, no hang, and nothing comes out that the text did not
// hold.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gateway/gate_list.h"
#include "gateway/reply_lists.h"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// A GBK text converted from UTF-8 is never longer than its source: two bytes at most for
// each two-to-four-byte character, one for each byte that stands alone.
bool within(const std::string& value, size_t size) {
    return value.size() <= size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    for (const ChnlInfo& info : parse_channel_list(text)) {
        for (const std::string* value :
             {&info.chnl_seq, &info.pay_result_desc, &info.pay_stat, &info.pay_amt, &info.chnl_id,
              &info.pay_seq, &info.pay_date, &info.chnl_date}) {
            check(within(*value, size));
        }
    }

    std::vector<TermInfo> terminals = {TermInfo{"kept", "kept"}};
    const bool taken = parse_term_list(text, terminals);
    // What was there stays first; a text that is no list adds nothing.
    check(!terminals.empty() && terminals.front().push_user_id == "kept");
    check(taken || terminals.size() == 1);
    for (size_t i = 1; i < terminals.size(); ++i) {
        check(within(terminals[i].push_user_id, size) && within(terminals[i].mobile, size));
    }

    for (const GateInfo& gate : parse_gate_type_map(text)) {
        for (const std::string* value : {&gate.gate_id, &gate.gate_name, &gate.gate_logo,
                                         &gate.gate_check_rule, &gate.show_type}) {
            check(within(*value, size));
        }
    }
    return 0;
}
