#pragma once
// GatewayClient: the library's one client of the gateway server. It holds the
// configuration of the two key=value files, the keys of the last sign-in and the key-file
// paths; every server operation is one method on the process-wide g_gatewayClient.
//
// An operation takes its request record by value and fills the reply record it is given;
// it returns 1 when a reply was received, parsed and (where the reply check applies) its
// MAC or signature matched, else 0. The business result is the reply's result_code.

#include <optional>
#include <string>
#include <vector>

namespace Json {
class Value;
}

struct LoginRequest;
struct LoginReply;
struct PayRequest;
struct PayReply;
struct QueryRequest;
struct QueryReply;
struct PayOnsiteRequest;
struct PayOnsiteReply;
struct RevokeRequest;
struct RevokeReply;
struct RefundRequest;
struct RefundReply;
struct InvoiceCheckRequest;
struct InvoiceCheckReply;
struct InvoiceApplyRequest;
struct InvoiceApplyReply;
struct BonusCheckRequest;
struct BonusCheckReply;
struct OrderBonusRequest;
struct OrderBonusReply;
struct MemberRequest;
struct MemberInfoReply;
struct SmsCodeReply;
struct CertCheckRequest;
struct CertCheckReply;
struct NotifyRequest;
struct NotifyReply;
struct TermListRequest;
struct TermListReply;
struct BankcardOrderRequest;
struct BankcardOrderReply;

// The configuration read from the two files; copied out whole by the service and windows.
struct ClientConfig {
    std::vector<std::string> mer_ids; // "mer_id", first file
    std::string product_id;           // second file, like the rest
    std::string version_id;
    std::string softpos_version_id;
    std::string device_type;
    std::string sign_type; // exactly "YES" switches on field encryption and reply checks
    std::string server_url;
    // "ca_file", second file, optional: the CA certificates HTTPS trusts in place of the
    // system's store (for a server with a certificate of its own issuer, such as the local
    // test servers); a path relative to the program folder or absolute, stored as the
    // resolved path; empty: the system's store.
    std::string ca_file;
};

class GatewayClient {
public:
    GatewayClient();

    // Reads both files (names relative to the program folder) into config, base_dir and
    // public_key_path. 1 when the configuration is complete, else 0 with a log line.
    int load_config(const std::string& first_file, const std::string& second_file);
    // Sets private_key_path for the merchant; true when its key file can be opened, else
    // the "配置错误" box is shown and false returned once it is closed.
    bool check_merchant_key_file(const std::string& mer_id);

    // Sign-in: keys, token and the gateway list (g_gateList) from a verified reply, then the
    // logo cache. A sign-in that fails in any way (a "0000" reply that does not yield all
    // three keys, non-empty, among them) returns 0 and leaves reply->result_code empty, the
    // keys as they were and no gateway of an unverified reply.
    int user_login(LoginRequest request, LoginReply* reply);
    // A sign-in key member of the parsed reply: with sign_type "YES" the RSA block it
    // carries decrypted with the merchant's key (none when that fails), else the text
    // itself; either way cut at its first zero byte.
    std::optional<std::string> take_key_field(const Json::Value& reply, const char* name,
                                              const std::string& sign_type) const;
    int pay(PayRequest request, PayReply* reply);
    int trans_query(QueryRequest request, QueryReply* reply);
    int pay_onsite(PayOnsiteRequest request, PayOnsiteReply* reply);
    int trans_revoke(RevokeRequest request, RevokeReply* reply);
    int trans_refund(RefundRequest request, RefundReply* reply);
    int trans_invoice_check(InvoiceCheckRequest request, InvoiceCheckReply* reply);
    int trans_invoice_apply(InvoiceApplyRequest request, InvoiceApplyReply* reply);
    int bonus_check(BonusCheckRequest request, BonusCheckReply* reply);
    int order_bonus(OrderBonusRequest request, OrderBonusReply* reply);
    int trans_get_membership(MemberRequest request, MemberInfoReply* reply);
    int trans_check_smscode_membership(MemberRequest request, SmsCodeReply* reply);
    int wanda_check_cert(CertCheckRequest request, CertCheckReply* reply);
    int trans_notify(NotifyRequest request, NotifyReply* reply);
    int bankcard_get_term_list(TermListRequest request, TermListReply* reply);
    int bankcard_create_order(BankcardOrderRequest request, BankcardOrderReply* reply);

    // Fields, local-code-page texts; the sign-in writes the five key fields.
    std::string token;
    std::string secret_key; // Base64 of the triple-DES key for detail members
    std::string invalid_time;
    std::string pin_key; // Base64 of the triple-DES key for the payment password
    std::string mac_key; // appended to every sign string before its MAC
    ClientConfig config;
    std::string private_key_path;
    std::string base_dir;
    std::string public_key_path;
};

extern GatewayClient g_gatewayClient;
