/*
 * Flattens a two-level JSON text into one vector of gate records. The outer array is parsed first,
 * then the list text inside an entry is parsed as JSON of its own, and append_gates reads its
 * elements through the row table. A piece that does not fit is skipped and the loop goes on, so
 * two entries with two and one usable gates give three records.
 */
#include "gateway/gate_list.h"

#include <json/value.h>

#include "gateway/json_text.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

namespace {

// An inner list counts only when it is an array; null is an empty one.
bool parse_inner_array(const std::string& text, Json::Value& array) {
    return json_parse(text, array) && (array.isArray() || array.isNull());
}

// A gate without its id and name names no gateway.
const std::vector<ListRow<GateInfo>> kGateRows = {
    {"gateId", &GateInfo::gate_id, true},
    {"gateName", &GateInfo::gate_name, true},
    {"gateLogo", &GateInfo::gate_logo, false},
    {"gateCheckRule", &GateInfo::gate_check_rule, false},
};

void append_gates(const Json::Value& gates, const std::string& show_type,
                  std::vector<GateInfo>& out) {
    for (const Json::Value& gate : gates) {
        GateInfo info;
        if (!read_list_entry(gate, kGateRows, info)) {
            continue;
        }
        // The show type belongs to the entry, not to the gate object, so the row table cannot
        // supply it; each gate gets its own converted copy.
        info.show_type = utf8_to_gbk(show_type);
        out.push_back(std::move(info));
    }
}

} // namespace

std::vector<GateInfo> parse_gate_type_map(const std::string& gate_type_map) {
    std::vector<GateInfo> gates;
    Json::Value entries;
    if (!parse_inner_array(gate_type_map, entries)) {
        return gates;
    }
    for (const Json::Value& entry : entries) {
        std::string show_type;
        std::string gate_list;
        if (!json_string_member(entry, "showType", show_type) ||
            !json_string_member(entry, "gateList", gate_list)) {
            continue;
        }
        Json::Value list;
        if (!parse_inner_array(gate_list, list)) {
            continue;
        }
        append_gates(list, show_type, gates);
    }
    return gates;
}
