#pragma once
// An operation's reply, described once: one row per reply member, naming the field of the
// reply record and of the host answer record it goes to and whether it enters the reply
// check. The rows make the operation's check list and drive both stores, so the three can
// never disagree. The lists a reply carries as JSON texts (gateways, channel records,
// terminals) are described the same way, one row per member of an entry.
//
//     using Row = ReplyRow<RevokeReply, RevokeResp>;
//     const std::vector<Row> kRows = {
//         {"resultCode", &RevokeReply::result_code, &RevokeResp::resultCode, Checked::kByEnvelope},
//         {"ordStat", &RevokeReply::ord_stat, &RevokeResp::ordStat, Checked::kWhenNotEmpty},
//         {"signType", nullptr, nullptr, Checked::kWhenNotEmpty},
//     };
//     envelope_exchange(..., check_members_of(kRows), locals);
//     store_whole_reply(kRows, locals, *reply, g_hostRevokeResp);

#include <string>
#include <vector>

#include "gateway/envelope.h"
#include "gateway/json_text.h"
#include "platform/platform.h"

// Whether a member enters the reply check, and how.
enum class Checked {
    kNo,           // not covered by the server's MAC
    kWhenNotEmpty, // enters when its text is not empty
    kAlways,       // enters also when empty, as "name="
    kByEnvelope,   // "resultCode" and "resultDesc": every check holds them (envelope_check)
};

// For operations that answer no host record.
struct NoHostRecord {};

template <typename Reply, typename Host = NoHostRecord>
struct ReplyRow {
    const char* member;
    std::string Reply::*reply_field; // null: the reply record keeps no place for it
    CString Host::*host_field;       // null: the host record keeps no place for it
    Checked checked;
};

// The rows that enter the check, in table order, as envelope_check takes them.
template <typename Row>
std::vector<CheckMember> check_members_of(const std::vector<Row>& rows) {
    std::vector<CheckMember> members;
    for (const Row& row : rows) {
        if (row.checked == Checked::kWhenNotEmpty || row.checked == Checked::kAlways) {
            members.push_back(CheckMember{row.member, row.checked == Checked::kAlways});
        }
    }
    return members;
}

inline bool is_result_member(const char* member) {
    return std::string(member) == "resultCode" || std::string(member) == "resultDesc";
}

// Each row's member into its fields, as the reply holds it: a member the reply lacks
// empties its field. With result_only, only "resultCode" and "resultDesc".
template <typename Reply, typename Host>
void store_rows(const std::vector<ReplyRow<Reply, Host>>& rows, const ReplyLocals& reply,
                Reply* out, Host* host, bool result_only = false) {
    for (const auto& row : rows) {
        if (result_only && !is_result_member(row.member)) {
            continue;
        }
        if (out != nullptr && row.reply_field != nullptr) {
            out->*row.reply_field = reply.get(row.member);
        }
        if (host != nullptr && row.host_field != nullptr) {
            host->*row.host_field = CString(reply.get(row.member));
        }
    }
}

// The whole reply, whatever its result code.
template <typename Reply, typename Host>
void store_whole_reply(const std::vector<ReplyRow<Reply, Host>>& rows, const ReplyLocals& reply,
                       Reply& out, Host& host) {
    store_rows(rows, reply, &out, &host);
}
template <typename Reply>
void store_whole_reply(const std::vector<ReplyRow<Reply>>& rows, const ReplyLocals& reply,
                       Reply& out) {
    store_rows<Reply, NoHostRecord>(rows, reply, &out, nullptr);
}

// By result: every row on "0000", else only "resultCode" and "resultDesc". True on "0000".
template <typename Reply, typename Host>
bool store_by_result(const std::vector<ReplyRow<Reply, Host>>& rows, const ReplyLocals& reply,
                     Reply& out, Host& host) {
    const bool success = reply.get("resultCode") == "0000";
    store_rows(rows, reply, &out, &host, !success);
    return success;
}

// One member of an entry of a list member ("gateList", "chnlInfoList", "termList").
template <typename Record>
struct ListRow {
    const char* member;
    std::string Record::*field;
    bool required; // an entry without this member as a JSON string names nothing
};

// Reads one entry into record: each member converted to the local code page like every
// stored text ("" for one that is missing or no string). False, the record incomplete, when
// a required member is missing or no string, or the entry is no object while one is required.
template <typename Record>
bool read_list_entry(const Json::Value& entry, const std::vector<ListRow<Record>>& rows,
                     Record& record) {
    for (const ListRow<Record>& row : rows) {
        std::string text;
        if (!json_string_member(entry, row.member, text) && row.required) {
            return false;
        }
        record.*row.field = utf8_to_gbk(text);
    }
    return true;
}
