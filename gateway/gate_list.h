#pragma once
// The gateway list of the sign-in reply: "gateTypeMap" is a text holding a JSON array of
// {"showType", "gateList"} objects, and each "gateList" is again a text holding a JSON
// array of gates.

#include <string>
#include <vector>

#include "gateway/records/login.h"

// The gateways of a "gateTypeMap" text (UTF-8, as received), entries and their gates in
// array order, every text converted to the local code page. A text that is no JSON array (or
// null) gives none; an entry without string "showType" and "gateList", or whose list is no
// array, is passed over, and so is a gate without string "gateId" and "gateName". Never
// throws.
std::vector<GateInfo> parse_gate_type_map(const std::string& gate_type_map);
