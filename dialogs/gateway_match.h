#pragma once
// Which gateway a scanned code belongs to: the code is matched as a whole against each
// gateway's code rule, in list order, and the first that matches wins. A rule the pattern
// matcher refuses at its caps (too deep, too many steps) matches nothing; the log says which
// gateway and why.

#include <string>
#include <vector>

#include "gateway/gateway.h"

// The index of the first gateway whose rule matches the whole code (local code page), or -1.
int match_gateway(const std::vector<GateInfo>& gates, const std::string& code);

// What the code's prefix asks for once a gateway matched.
enum class CodeRoute {
    kPay,         // pay at once
    kPassword,    // "78" and 16 bytes: the payment-password dialog pays
    kWrongLength, // "78" not 16 bytes, "79" not 18 bytes: as if no gateway matched
};
CodeRoute route_of_code(const std::string& code);
