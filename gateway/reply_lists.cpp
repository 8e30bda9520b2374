#include "gateway/reply_lists.h"

#include <json/value.h>

#include "gateway/json_text.h"
#include "platform/platform.h"

std::vector<ChnlInfo> parse_channel_list(const std::string& chnl_info_list) {
    std::vector<ChnlInfo> list;
    Json::Value parsed;
    if (!json_parse(chnl_info_list, parsed) || !parsed.isArray()) {
        return list;
    }
    for (const Json::Value& element : parsed) {
        ChnlInfo info;
        info.chnl_seq = json_string_or_empty(element, "chnlSeq");
        info.pay_result_desc = utf8_to_gbk(json_string_or_empty(element, "payResultDesc"));
        info.pay_stat = json_string_or_empty(element, "payStat");
        info.pay_amt = json_string_or_empty(element, "payAmt");
        info.chnl_id = json_string_or_empty(element, "chnlId");
        info.pay_seq = json_string_or_empty(element, "paySeq");
        info.pay_date = json_string_or_empty(element, "payDate");
        info.chnl_date = json_string_or_empty(element, "chnlDate");
        list.push_back(std::move(info));
    }
    return list;
}

bool parse_term_list(const std::string& term_list, std::vector<TermInfo>& entries) {
    Json::Value parsed;
    if (!json_parse(term_list, parsed) || !(parsed.isArray() || parsed.isNull())) {
        return false;
    }
    for (const Json::Value& element : parsed) {
        TermInfo info;
        if (json_string_member(element, "pushUserId", info.push_user_id) &&
            json_string_member(element, "mobile", info.mobile)) {
            entries.push_back(std::move(info));
        }
        // else: an entry without both texts names no terminal; skipped.
    }
    return true;
}
