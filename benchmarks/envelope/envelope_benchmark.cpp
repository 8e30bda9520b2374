// One pay request's envelope as the client builds and checks it, without the network:
// encrypt the password and the order lines, sign string and MAC, styled write, parse the
// reply, check its MAC, store it; beside the bare OpenSSL and jsoncpp calls it is made of.
// The ratio of the two is what the envelope costs over its parts (target: at most 1.15); the
// log line alone shows what of it is the log's.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "gateway/digest.h"
#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/json_text.h"
#include "gateway/logger.h"
#include "platform/codepage.h"
#include "platform/owners/evp.h"

namespace {

// Serves as both the PIN key and the secret key. Its 32 characters are eight full Base64 groups
// without padding, so decoding gives exactly the 24 bytes that triple DES takes.
const char* const kKeyText = "MDEyMzQ1Njc4OWFiY2RlZkZFRENCQTk4"; // Base64 of 24 bytes
// pay_reply() signs with this key and bench_client() checks with it; if the two differed, the
// reply would be refused in both benchmarks.
const char* const kMacKey = "Bench-MacKey-0001";

// The members the pay reply's check covers, all optional.
const char* const kPayCheckNames[] = {"payResultCode", "ordSeq",   "ordDate",   "chnlSeq",
                                      "payResultDesc", "ordStat",  "merId",     "merOrdId",
                                      "signType",      "merDepId", "merTermId", "chnlDate",
                                      "merOrdDate",    "addiInfo", "ordAmt",    "userId"};
// The 24 reply members the pay operation stores, and the 23 of the host answer.
const char* const kPayStored[] = {
    "resultCode", "resultDesc", "payResultCode", "payResultDesc", "merId",          "merOrdId",
    "ordDate",    "ordSeq",     "chnlSeq",       "ordStat",       "merDepId",       "merTermId",
    "merOrdDate", "chnlDate",   "addiInfo",      "ordAmt",        "payDate",        "paySeq",
    "params",     "mbrHasOpen", "addBonus",      "bonus",         "invoiceHasOpen", "invoiceAmt"};
const char* const kHostStored[] = {
    "resultCode", "resultDesc", "merId",         "merDepId",       "merTermId", "merOrdDate",
    "merOrdId",   "ordStat",    "payResultDesc", "ordDate",        "ordSeq",    "chnlDate",
    "chnlSeq",    "addiInfo",   "ordAmt",        "params",         "payDate",   "paySeq",
    "mbrHasOpen", "addBonus",   "bonus",         "invoiceHasOpen", "invoiceAmt"};

// The lines add up to the ordAmt used in the request and the reply: 2 x 1580 + 1 x 950 = 4110.
std::string order_lines() {
    return gbk_text("[{\"itemId\":\"100234\",\"itemName\":\"阿莫西林胶囊\",\"itemType\":\"药品\","
                    "\"unit\":\"盒\",\"quantity\":\"2\",\"price\":\"1580\"},{\"itemId\":"
                    "\"100871\",\"itemName\":\"复方甘草片\",\"itemType\":\"药品\",\"unit\":"
                    "\"瓶\",\"quantity\":\"1\",\"price\":\"950\"}]");
}

// The pay reply a conforming server sends (UTF-8), with its MAC.
std::string pay_reply() {
    Json::Value reply(Json::objectValue);
    reply["resultCode"] = "0000";
    reply["resultDesc"] = "\xe6\x88\x90\xe5\x8a\x9f"; // 成功
    reply["payResultCode"] = "00";
    reply["payResultDesc"] = "\xe6\x94\xaf\xe4\xbb\x98\xe6\x88\x90\xe5\x8a\x9f"; // 支付成功
    reply["merId"] = "M0001";
    reply["merOrdId"] = "ORD20261221000123";
    reply["ordDate"] = "20261221";
    reply["ordSeq"] = "202612210000456789";
    reply["chnlSeq"] = "4200001234202612219876543210";
    reply["ordStat"] = "00";
    reply["merDepId"] = "S01";
    reply["merTermId"] = "T001";
    reply["merOrdDate"] = "20261221";
    reply["chnlDate"] = "20261221";
    reply["ordAmt"] = "4110";
    reply["signType"] = "YES";
    reply["payDate"] = "20261221";
    reply["paySeq"] = "P000123";
    reply["mbrHasOpen"] = "1";
    reply["addBonus"] = "41";
    reply["bonus"] = "1200";
    reply["invoiceHasOpen"] = "1";
    reply["invoiceAmt"] = "4110";
    std::string sign_string;
    // getMemberNames returns the names in ascending order, which is the order the sign string
    // needs. Members outside the check, such as addBonus and bonus, are passed over, so the string
    // starts "chnlDate=20261221&chnlSeq=4200001234202612219876543210&merDepId=S01".
    for (const std::string& name : reply.getMemberNames()) {
        bool covered = name == "resultCode" || name == "resultDesc";
        for (const char* check : kPayCheckNames) {
            covered = covered || name == check;
        }
        if (covered) {
            sign_string += (sign_string.empty() ? "" : "&") + name + "=" + reply[name].asString();
        }
    }
    // Added after the loop so that the MAC does not become part of its own input. The key follows
    // the last value directly, with no "&" between them.
    reply["signContent"] = md5_base64(sign_string + kMacKey);
    Json::FastWriter writer;
    return writer.write(reply);
}

// Both benchmarks take token, version, sign type and keys from this client, so the request they
// build carries the same values on either side of the comparison.
GatewayClient bench_client() {
    GatewayClient client;
    client.config.sign_type = "YES";
    client.config.version_id = "2.0";
    client.config.server_url = "http://127.0.0.1:1";
    client.token = "BENCH-TOKEN-0123456789abcdef0123";
    client.mac_key = kMacKey;
    client.pin_key = kKeyText;
    client.secret_key = kKeyText;
    return client;
}

// Called inside the timed loop of both benchmarks, so filling in these members costs each side the
// same and a change here keeps them comparable.
void add_order_members(Json::Value& request) {
    request["merTermId"] = "T001";
    request["gateId"] = "0001";
    request["merId"] = "M0001";
    request["merDepId"] = "S01";
    request["ordAmt"] = "4110";
    request["merOrdId"] = "ORD20261221000123";
    request["merOrdDate"] = "20261221";
    request["accId"] = "134567890123456789";
    request["addiInfo"] = gbk_text("会员日");
}

// ENVELOPE_PASSES=n runs each benchmark for exactly n passes, once: instructions.py counts the
// instructions of two such runs under callgrind.
void fixed_passes(benchmark::internal::Benchmark* benchmark) {
    // Apply calls this while the benchmarks are being registered, before main runs, so the
    // variable must be set when the program starts. Without it the library picks the number of
    // passes itself. atoll turns text that is no number into 0, so the value has to be a positive
    // count.
    if (const char* passes = std::getenv("ENVELOPE_PASSES")) {
        benchmark->Iterations(std::atoll(passes));
    }
}

// --- the envelope ----------------------------------------------------------------------

void BM_PayEnvelope(benchmark::State& state) {
    set_log_suffix("_envelope_benchmark");
    const GatewayClient client = bench_client();
    const std::string detail = order_lines();
    const std::string reply_bytes = pay_reply();
    // OperationTexts is given bare pointers into these two strings, so they must live at least as
    // long as texts does.
    static const std::string parse = gbk_text("支付数据解析失败");
    static const std::string mismatch = gbk_text("支付接口本地验签失败");
    const OperationTexts texts{"/pay", "Send pay request:", "Get pay response:", parse.c_str(),
                               mismatch.c_str()};
    std::vector<CheckMember> check;
    for (const char* name : kPayCheckNames) {
        // The false leaves the name optional: pay_reply() sends neither addiInfo nor userId, and
        // the check still has to pass.
        check.push_back({name, false});
    }
    // The two tables fill 24 + 23 = 47 slots, indexes 0 to 46, which leaves one spare. Names added
    // to either table need this size raised, here and in BM_BareCalls, since the index is not
    // checked.
    std::vector<std::string> stored(48);
    for (auto _ : state) {
        Json::Value request(Json::objectValue);
        add_order_members(request);
        envelope_add_client_members(request, client, kToken | kVersionId | kSignType);
        envelope_set_password(request, client, "123456");
        envelope_set_detail(request, client, "ordDetail", detail);
        // Signing comes after the password and order lines are in place, because the MAC is to
        // cover them in their encrypted form; the bare version keeps the same order.
        if (!envelope_sign_mac(client, request)) {
            state.SkipWithError("not signed");
        }
        std::string body = json_styled_write(request);
        // Marks the text as used, so the optimizer cannot drop the work that produced it; nothing
        // else reads it.
        benchmark::DoNotOptimize(body);

        ReplyLocals reply;
        if (!envelope_parse(texts, reply_bytes, reply) ||
            !envelope_check(client, texts, reply, check)) {
            state.SkipWithError("reply refused");
        }
        size_t i = 0;
        for (const char* name : kPayStored) {
            stored[i++] = reply.get(name);
        }
        for (const char* name : kHostStored) {
            stored[i++] = reply.get(name);
        }
        benchmark::DoNotOptimize(stored);
    }
}
BENCHMARK(BM_PayEnvelope)->Apply(fixed_passes);

// --- the same work in bare library calls ----------------------------------------------

std::string bare_base64(const unsigned char* data, int n) {
    // Base64 takes four characters for every three bytes begun, and EVP_EncodeBlock writes a
    // terminating zero after them, hence the + 1. A 16-byte digest needs 4 x 6 + 1 = 25 bytes; the
    // returned length, 24, leaves out the zero and resize cuts it off.
    std::string out(4 * ((static_cast<size_t>(n) + 2) / 3) + 1, '\0');
    out.resize(static_cast<size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, n)));
    return out;
}

// The key text is decoded at each call, as the sign-in hands it out.
std::string bare_des3(const std::string& plain, const std::string& key_text) {
    unsigned char key[64] = {};
    EVP_DecodeBlock(key, reinterpret_cast<const unsigned char*>(key_text.data()),
                    static_cast<int>(key_text.size()));
    // Padding adds one to eight bytes, so 16 spare bytes are enough for any length.
    std::string cipher(plain.size() + 16, '\0');
    EvpCipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    int m = 0;
    // ECB mode uses no initialisation vector, hence the last nullptr.
    EVP_EncryptInit_ex(ctx.get(), EVP_des_ede3_ecb(), nullptr, key, nullptr);
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    EVP_EncryptUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    // The final call writes the padded last block behind the n bytes already there. For "123456"
    // the update yields n = 0 and this call m = 8, six bytes of text and two of padding, which
    // become 12 Base64 characters.
    EVP_EncryptFinal_ex(ctx.get(), out + n, &m);
    return bare_base64(out, n + m);
}

std::string bare_md5_base64(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(text.data(), text.size(), digest, &n, EVP_md5(), nullptr);
    return bare_base64(digest, static_cast<int>(n));
}

// Repeats the steps of BM_PayEnvelope with direct library calls, as the baseline for the ratio. A
// step added to one loop has to be added to the other, or the ratio no longer compares equal work.
// Unlike the envelope, this loop writes no log line itself.
void BM_BareCalls(benchmark::State& state) {
    const std::string detail = order_lines();
    const std::string reply_bytes = pay_reply();
    const GatewayClient client = bench_client();
    std::vector<std::string> stored(48);
    Json::StyledWriter writer;
    for (auto _ : state) {
        Json::Value request(Json::objectValue);
        add_order_members(request);
        request["token"] = client.token;
        request["versionId"] = client.config.version_id;
        request["signType"] = client.config.sign_type;
        request["payPwd"] = bare_des3("123456", client.pin_key);
        request["ordDetail"] = bare_des3(detail, client.secret_key);
        std::string sign_string;
        // jsoncpp walks an object in ascending name order, so no sort is needed: the string starts
        // with accId, then addiInfo. signContent is set only after the loop and so stays out of
        // it.
        for (auto it = request.begin(); it != request.end(); ++it) {
            sign_string += (sign_string.empty() ? "" : "&") + it.name() + "=" + it->asString();
        }
        request["signContent"] = bare_md5_base64(sign_string + kMacKey);
        std::string body = writer.write(request);
        benchmark::DoNotOptimize(body);

        Json::Reader reader;
        Json::Value reply;
        // The false tells the reader not to collect comments, which the reply does not need.
        reader.parse(reply_bytes, reply, false);
        std::string check;
        for (auto it = reply.begin(); it != reply.end(); ++it) {
            const std::string name = it.name();
            bool covered = name == "resultCode" || name == "resultDesc";
            for (const char* c : kPayCheckNames) {
                covered = covered || name == c;
            }
            if (covered) {
                check += (check.empty() ? "" : "&") + name + "=" + it->asString();
            }
        }
        const std::string local = bare_md5_base64(check + client.mac_key);
        const std::string remote = reply["signContent"].asString();
        // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
        // both texts. A reply without signContent gives an empty text and already fails here.
        if (local.size() != remote.size() ||
            CRYPTO_memcmp(local.data(), remote.data(), local.size()) != 0) {
            state.SkipWithError("reply refused");
        }
        size_t i = 0;
        for (const char* name : kPayStored) {
            // Names the reply lacks, such as params, give an empty text: operator[] adds a null
            // member and asString turns it into "". This changes reply, so it must stay behind the
            // loop that builds the check string.
            stored[i++] = reply[name].asString();
        }
        for (const char* name : kHostStored) {
            stored[i++] = reply[name].asString();
        }
        benchmark::DoNotOptimize(stored);
    }
}
BENCHMARK(BM_BareCalls)->Apply(fixed_passes);

// --- the envelope's log line alone --------------------------------------------------------

// The one line a pass writes (the reply's sign string), what it costs of the envelope: the
// kept file's write and the look whether its path still names it.
void BM_LogLine(benchmark::State& state) {
    // The suffix is the one BM_PayEnvelope sets, so both measure writes under the same log name.
    set_log_suffix("_envelope_benchmark");
    const std::string line(360, 'x');
    for (auto _ : state) {
        // A result other than 1 counts as a lost line and is reported as an error, since the time
        // of a pass that wrote nothing would say nothing about the log's cost.
        if (write_log(line, kLogInfo) != 1) {
            state.SkipWithError("line lost");
        }
    }
}
BENCHMARK(BM_LogLine)->Apply(fixed_passes);

// --- the log masks of a pay's two lines ---------------------------------------------------

// What the pay's request and reply lines cost to mask: the request (account code, encrypted
// password and token) masked as a value and written, and the reply text (no secret, so shown
// as received once its reading found none).
void BM_PayLogMasks(benchmark::State& state) {
    const GatewayClient client = bench_client();
    Json::Value request(Json::objectValue);
    add_order_members(request);
    envelope_add_client_members(request, client, kToken | kVersionId | kSignType);
    envelope_set_password(request, client, "123456");
    envelope_set_detail(request, client, "ordDetail", order_lines());
    envelope_sign_mac(client, request);
    const std::string reply = pay_reply();
    for (auto _ : state) {
        std::string masked_body = envelope_mask_written(request);
        std::string masked_reply = envelope_mask_text(reply);
        benchmark::DoNotOptimize(masked_body);
        benchmark::DoNotOptimize(masked_reply);
    }
}
BENCHMARK(BM_PayLogMasks)->Apply(fixed_passes);

} // namespace

// Expands to main, which has to be a global function, so it stands outside the unnamed namespace.
BENCHMARK_MAIN();
