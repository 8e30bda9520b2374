/*
 * Compiles each gateway's rule afresh for the code at hand and turns a compile or match failure
 * into a logged non-match, so one bad rule does not keep later gateways from being tried; a
 * separate step sorts a code by its first two bytes and its length.
 */
#include "dialogs/gateway_match.h"

#include "gateway/gateway.h"
#include "pattern/pattern.h"

namespace {

bool rule_matches(const GateInfo& gate, const std::string& code) {
    RegexPattern pattern;
    pattern.compile(gate.gate_check_rule.data(), static_cast<int>(gate.gate_check_rule.size()), 0);
    if (pattern.compile_status() != kPatternOk) {
        write_log("code rule of gateway " + gate.gate_id +
                      " matches nothing: " + pattern_status_text(pattern.compile_status()),
                  kLogError);
        return false;
    }
    // The status is checked apart from the result, so a match that was broken off counts as none
    // whatever the call returned.
    int status = kPatternOk;
    const bool matched = pattern.matches(code.c_str(), &status);
    if (status != kPatternOk) {
        write_log("code rule of gateway " + gate.gate_id +
                      " matches nothing: " + pattern_status_text(status),
                  kLogError);
        return false;
    }
    return matched;
}

} // namespace

int match_gateway(const std::vector<GateInfo>& gates, const std::string& code) {
    for (size_t i = 0; i < gates.size(); ++i) {
        if (rule_matches(gates[i], code)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

CodeRoute route_of_code(const std::string& code) {
    // Codes shorter than two bytes, even an empty one, do not throw here, since position 0 is
    // always valid; they fall through to kPay.
    std::string prefix = code.substr(0, 2);
    if (prefix == "78") {
        return code.size() == 16 ? CodeRoute::kPassword : CodeRoute::kWrongLength;
    }
    if (prefix == "79") {
        return code.size() == 18 ? CodeRoute::kPay : CodeRoute::kWrongLength;
    }
    return CodeRoute::kPay;
}
