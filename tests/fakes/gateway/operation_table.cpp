/*
 * Holds a fixed table of the gateway's operations and works out which reply members enter the
 * reply check. The table is built once, on first use, and is looked up by path or by name. For a
 * given reply, reply_check_pairs walks the operation's check list: the gate decides whether a
 * member is read at all, the source decides how its text is obtained, and the need decides whether
 * an empty text still enters. The pairs come out in table order; sorting them by name is left to
 * sign_string.
 */
#include "tests/fakes/gateway/operation_table.h"

namespace fakegw {
namespace {

// A and N differ only for an empty text: with A an empty ordId still enters as "ordId=", with N
// the pair is left out.
constexpr CheckNeed A = CheckNeed::kAlways;
constexpr CheckNeed N = CheckNeed::kWhenNonEmpty;
constexpr CheckGate kFree = CheckGate::kNone;
constexpr CheckGate kPay = CheckGate::kPayResultCodeIsString;
constexpr CheckGate kStat = CheckGate::kOrdStatIsString;
constexpr CheckGate kLogin = CheckGate::kLoginSucceeded;
constexpr CheckSource kText = CheckSource::kText;

// Shorthand for a check member whose text is taken as it stands. Without a third argument the
// member is read whatever the rest of the reply holds.
CheckMember text(const char* name, CheckNeed need, CheckGate gate = kFree) {
    return CheckMember{name, need, gate, kText};
}

// Adds the members that every operation except the sign-in sends. Passing false for version leaves
// out versionId, so a new row must choose this to match what its request really carries.
std::vector<RequestMember> with_tvs(std::vector<RequestMember> members, bool version = true) {
    members.push_back({"token", false});
    if (version) {
        members.push_back({"versionId", false});
    }
    members.push_back({"signType", false});
    return members;
}

std::vector<Operation> build_operations() {
    std::vector<Operation> ops;
    // The only row with rsa set. It lists its members without with_tvs because a sign-in has no
    // token to send yet: the token comes with this reply. All its check members are gated, so a
    // refused sign-in is checked over resultCode and resultDesc alone.
    ops.push_back({"user_login", "/user_login", true,
                   {{"merId", false}, {"merDepId", false}, {"merTermId", false},
                    {"deviceId", false}, {"productId", false}, {"versionId", false},
                    {"deviceType", false}, {"signType", false}},
                   {text("signType", N, kLogin), text("macKey", N, kLogin),
                    text("pinKey", N, kLogin), text("token", N, kLogin),
                    text("secretKey", N, kLogin), text("invalidTime", N, kLogin),
                    text("gateTypeMap", N, kLogin)}});
    // The kPay members count only when payResultCode is a string, whatever its value; an empty
    // string opens the gate too. If payResultCode is missing or a number, an ordSeq in the reply
    // is left out of the check.
    ops.push_back({"pay", "/pay", false,
                   with_tvs({{"merTermId", false}, {"gateId", false}, {"merId", false},
                             {"merDepId", false}, {"ordAmt", false}, {"merOrdId", false},
                             {"merOrdDate", false}, {"accId", false}, {"userId", true},
                             {"addiInfo", true}, {"payPwd", true}, {"ordDetail", false}}),
                   {text("payResultCode", N), text("ordSeq", N, kPay), text("ordDate", N, kPay),
                    text("chnlSeq", N, kPay), text("payResultDesc", N), text("ordStat", N, kPay),
                    text("merId", N), text("merOrdId", N), text("signType", N),
                    text("merDepId", N), text("merTermId", N), text("chnlDate", N, kPay),
                    text("merOrdDate", N), text("addiInfo", N), text("ordAmt", N),
                    text("userId", N)}});
    // ordStat is itself ungated and opens the gate for the four kStat members. A reply without it
    // is checked without ordSeq, ordDate, ordAmt and chnlInfoList, even if they are present.
    ops.push_back({"trans_query", "/trans_query", false,
                   with_tvs({{"merOrdDate", false}, {"merTermId", false}, {"merId", false},
                             {"merDepId", false}, {"merOrdId", false}}),
                   {text("ordSeq", N, kStat), text("ordDate", N, kStat), text("ordAmt", N, kStat),
                    text("chnlInfoList", N, kStat), text("ordStat", N), text("merId", N),
                    text("merDepId", N), text("merTermId", N), text("merOrdDate", N),
                    text("merOrdId", N), text("signType", N)}});
    // Name and path differ here, so the two lookups are not interchangeable. ordStat enters even
    // when empty, unlike in bankcard_create_order, where an empty one is dropped.
    ops.push_back({"pay_onsite", "/smsk_create_order", false,
                   with_tvs({{"merId", false}, {"merDepId", false}, {"merTermId", false},
                             {"merOrdDate", false}, {"merOrdId", false}, {"ordAmt", false},
                             {"mobile", false}, {"addiInfo", true}, {"userId", true},
                             {"ordDetail", false}}),
                   {text("ordStat", A), text("signType", N)}});
    ops.push_back({"trans_revoke", "/trans_revoke", false,
                   with_tvs({{"merOrdDate", false}, {"merTermId", false}, {"merId", false},
                             {"merDepId", false}, {"merOrdId", false}, {"ordDate", false},
                             {"ordSeq", false}, {"ordAmt", false}}),
                   {text("merId", N), text("merDepId", N), text("merTermId", N),
                    text("merOrdDate", N), text("merOrdId", N), text("ordStat", N),
                    text("ordDate", N), text("ordSeq", N), text("signType", N)}});
    // The request names both the original order and the refund, but the reply check covers the
    // refund's own identifiers and amount, not merOrdId or ordSeq.
    ops.push_back({"trans_refund", "/trans_refund", false,
                   with_tvs({{"ordDate", false}, {"ordSeq", false}, {"ordAmt", false},
                             {"merId", false}, {"merDepId", false}, {"merTermId", false},
                             {"merOrdDate", false}, {"merOrdId", false},
                             {"refundMerOrdDate", false}, {"refundMerOrdId", false},
                             {"refundAmt", false}, {"refundOrdDetail", false}}),
                   {text("merId", N), text("merDepId", N), text("merTermId", N),
                    text("refundMerOrdId", N), text("refundMerOrdDate", N),
                    text("refundOrdSeq", N), text("refundOrdDate", N), text("refundOrdStat", N),
                    text("refundAmt", N), text("signType", N)}});
    ops.push_back({"trans_invoice_check", "/invoice_check", false,
                   with_tvs({{"merId", false}, {"merDepId", false}, {"merTermId", false},
                             {"merOrdDate", false}, {"merOrdId", false}, {"ordPayType", false},
                             {"accId", false}, {"ordAmt", false}, {"addiInfo", true},
                             {"ordDetail", false}}),
                   {text("ordId", A), text("reqFlag", A), text("signType", N)}});
    ops.push_back({"trans_invoice_apply", "/invoice_req", false,
                   with_tvs({{"ordId", false}, {"mobile", false}}),
                   {text("returnInfo", A), text("signType", N)}});
    // ordPayType is optional here but required in trans_invoice_check, although the two requests
    // otherwise carry the same members.
    ops.push_back({"bonus_check", "/bonus_check", false,
                   with_tvs({{"merId", false}, {"merDepId", false}, {"merTermId", false},
                             {"merOrdDate", false}, {"merOrdId", false}, {"accId", false},
                             {"ordAmt", false}, {"ordPayType", true}, {"addiInfo", true},
                             {"ordDetail", false}}),
                   {text("ordId", A), text("ordDate", A), text("ordSeq", A),
                    text("bonusFlag", A), text("signType", N)}});
    ops.push_back({"order_bonus", "/order_bonus", false,
                   with_tvs({{"ordDate", false}, {"ordSeq", false}, {"userId", false}}, false),
                   {text("signType", N)}});
    ops.push_back({"trans_get_membership", "/mbr_get_member_info", false,
                   with_tvs({{"accNo", false}, {"merId", false}}, false),
                   {text("memberInfo", A), text("userId", A), text("memberRealName", A),
                    text("signType", N)}});
    ops.push_back({"trans_check_smscode_membership", "/mbr_send_sms_code", false,
                   with_tvs({{"accNo", false}, {"merId", false}}, false),
                   {text("signType", N)}});
    ops.push_back({"wanda_check_cert", "/wanda_check_cert", false,
                   with_tvs({{"certType", false}, {"certNo", false}, {"name", true}}),
                   {text("isShangbaoNo", N), text("shangbaoNo", N), text("signType", N)}});
    ops.push_back({"trans_notify", "/trans_notify", false,
                   with_tvs({{"payDate", false}, {"paySeq", false}, {"chnlDate", false},
                             {"chnlSeq", false}, {"chnlRespCode", false},
                             {"chnlRespMsg", false}, {"gateId", false}, {"payAccount", true},
                             {"addiInfo", true}}),
                   {text("signType", N)}});
    // termList is the one member in the table that is not taken as plain text; held_term_list
    // decides whether its text counts.
    ops.push_back({"bankcard_get_term_list", "/bankcard_get_term_list", false,
                   with_tvs({{"merId", false}, {"merDepId", false}}, false),
                   {CheckMember{"termList", A, kFree, CheckSource::kTermListHeld},
                    text("signType", N)}});
    ops.push_back({"bankcard_create_order", "/bankcard_create_order", false,
                   with_tvs({{"merTermId", false}, {"gateId", false}, {"merId", false},
                             {"merDepId", false}, {"ordAmt", false}, {"merOrdId", false},
                             {"merOrdDate", false}, {"pushUserId", false}, {"userId", true},
                             {"addiInfo", true}, {"ordDetail", false}}),
                   {text("ordStat", N), text("signType", N)}});
    return ops;
}

// The object test comes first because jsoncpp throws when an array or a scalar is indexed by name.
// A missing member reads as null, so missing, null and numeric members all give an empty text.
std::string member_text(const Json::Value& reply, const char* name) {
    if (!reply.isObject()) {
        return std::string();
    }
    const Json::Value& value = reply[name];
    return value.isString() ? value.asString() : std::string();
}

bool member_is_string(const Json::Value& reply, const char* name) {
    return reply.isObject() && reply[name].isString();
}

// Returns the text exactly as received, not a rewritten form, so blanks and escapes inside it
// still count in the check. "[]" and "null" are kept; "{}" or broken JSON gives an empty text, and
// since termList is always needed the pair then becomes "termList=".
std::string held_term_list(const Json::Value& reply) {
    if (!member_is_string(reply, "termList")) {
        return std::string();
    }
    std::string text = reply["termList"].asString();
    Json::Value inner;
    std::string error;
    // Parsed leniently, as the client does with nested texts; strict mode would turn away lists
    // that the client accepts.
    if (!parse_json(text, false, &inner, &error) || !(inner.isArray() || inner.isNull())) {
        return std::string();
    }
    return text;
}

bool gate_open(CheckGate gate, const Json::Value& reply) {
    switch (gate) {
    case CheckGate::kNone:
        return true;
    case CheckGate::kPayResultCodeIsString:
        return member_is_string(reply, "payResultCode");
    case CheckGate::kOrdStatIsString:
        return member_is_string(reply, "ordStat");
    case CheckGate::kLoginSucceeded:
        // Compares text, so a numeric 0 in resultCode does not count as success.
        return member_text(reply, "resultCode") == "0000";
    }
    // Reached only for a value outside the enum. A new gate needs its own case above, or its
    // members would be read unconditionally.
    return true;
}

}  // namespace

const std::vector<Operation>& operations() {
    // A function-local static is initialised once even when several threads arrive together. The
    // vector is const afterwards, so pointers to its elements stay valid until program exit.
    static const std::vector<Operation> kOperations = build_operations();
    return kOperations;
}

// Exact match on the whole path: a query string or a trailing slash gives null. The result points
// into the shared table and must not be freed.
const Operation* find_operation_by_path(const std::string& path) {
    for (const Operation& op : operations()) {
        if (path == op.path) {
            return &op;
        }
    }
    return nullptr;
}

const Operation* find_operation_by_name(const std::string& name) {
    for (const Operation& op : operations()) {
        if (name == op.name) {
            return &op;
        }
    }
    return nullptr;
}

// Example for user_login: resultCode "0001", resultDesc "x" and token "t" give only the first two
// pairs, as the gate stays shut. With resultCode "0000" the pair token=t is added.
Pairs reply_check_pairs(const Operation& op, const Json::Value& reply) {
    // null reads as an object without members; any other non-object root has no members.
    Pairs pairs{{"resultCode", member_text(reply, "resultCode")},
                {"resultDesc", member_text(reply, "resultDesc")}};
    for (const CheckMember& member : op.check) {
        std::string value;
        if (gate_open(member.gate, reply)) {
            value = member.source == CheckSource::kTermListHeld ? held_term_list(reply)
                                                                : member_text(reply, member.name);
        }
        // A shut gate leaves value empty, so a kWhenNonEmpty member disappears, while a kAlways
        // member would still enter as an empty pair.
        if (member.need == CheckNeed::kAlways || !value.empty()) {
            pairs.emplace_back(member.name, value);
        }
    }
    return pairs;
}

}  // namespace fakegw
