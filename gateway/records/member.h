#pragma once
// Request and reply records of the membership information and SMS code operations: texts
// in the local code page. The spare texts keep their place; nothing sets, reads or sends
// them.

#include <string>

// Shared by trans_get_membership and trans_check_smscode_membership.
struct MemberRequest {
    std::string spare_1;
    std::string mer_id; // merchant id of the running order
    std::string acc_no; // member card information, or the mobile number for an SMS code
    std::string spare_2;
    std::string spare_3;
};

struct MemberInfoReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string member_info; // display text, shown unchanged
    std::string user_id;     // sent by the order-bonus request
    std::string member_real_name;
    std::string spare_1;
    std::string spare_2;
};

struct SmsCodeReply {
    std::string result_code; // "0000" success
    std::string result_desc;
    std::string spare_1;
    std::string spare_2;
};

extern MemberRequest g_memberReq;
extern MemberInfoReply g_memberInfoResp;
extern SmsCodeReply g_smsCodeResp;
