/*
 * Turns a JSON array held as text inside a reply into records, reading each element through a row
 * table that pairs member names with fields. The channel rows require nothing, so each element
 * yields a record; the terminal rows require both texts, so incomplete elements drop out.
 */
#include "gateway/reply_lists.h"

#include <json/value.h>

#include "gateway/json_text.h"
#include "gateway/reply_table.h"
#include "platform/platform.h"

namespace {

// A null element, or one that is no object, gives a record of empty texts.
const std::vector<ListRow<ChnlInfo>> kChannelRows = {
    {"chnlSeq", &ChnlInfo::chnl_seq, false},
    {"payResultDesc", &ChnlInfo::pay_result_desc, false},
    {"payStat", &ChnlInfo::pay_stat, false},
    {"payAmt", &ChnlInfo::pay_amt, false},
    {"chnlId", &ChnlInfo::chnl_id, false},
    {"paySeq", &ChnlInfo::pay_seq, false},
    {"payDate", &ChnlInfo::pay_date, false},
    {"chnlDate", &ChnlInfo::chnl_date, false},
};

// An entry without both texts names no terminal.
const std::vector<ListRow<TermInfo>> kTermRows = {
    {"pushUserId", &TermInfo::push_user_id, true},
    {"mobile", &TermInfo::mobile, true},
};

} // namespace

std::vector<ChnlInfo> parse_channel_list(const std::string& chnl_info_list) {
    std::vector<ChnlInfo> list;
    Json::Value parsed;
    if (!json_parse(chnl_info_list, parsed) || !parsed.isArray()) {
        return list;
    }
    for (const Json::Value& element : parsed) {
        ChnlInfo info;
        read_list_entry(element, kChannelRows, info);
        list.push_back(std::move(info));
    }
    return list;
}

bool parse_term_list(const std::string& term_list, std::vector<TermInfo>& entries) {
    Json::Value parsed;
    // A JSON null passes this test and iterates as empty, so the result is true with nothing
    // added.
    if (!json_parse(term_list, parsed) || !(parsed.isArray() || parsed.isNull())) {
        return false;
    }
    for (const Json::Value& element : parsed) {
        TermInfo info;
        // An element holding only "pushUserId" fails at the "mobile" row; its half-filled record
        // is dropped and the loop goes on.
        if (read_list_entry(element, kTermRows, info)) {
            entries.push_back(std::move(info));
        }
    }
    return true;
}
