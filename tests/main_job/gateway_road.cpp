// gateway_road: the payment road through the gateway client against the test gateway server,
// run as the library runs it while the pay flow and the cashier dialogs that drive it are not
// built yet: configuration files, key-file check, sign-in on a worker thread, gateway list
// and logos, a scanned code matched against the gateways' rules, the payment, the order
// queries of the wait-for-customer dialog, and the answers handed to the host's callbacks.
//
//   gateway_road [--poll-ms N] [--pay-state S] [--query-states S,S,...] [BASE64_REQUEST]
//
// BASE64_REQUEST is a pay request as VemtoraConsole takes it (operation code "00"); without
// one a built-in order is paid. The server answers the payment with --pay-state ("01": in
// progress) and the order queries with --query-states in turn (default 01,02,00); queries
// follow each other after --poll-ms (2000, the wait dialog's timer). Exit code 0 when the
// order ended paid, 1 when it did not, 2 when the road could not be run.
//
// The client reads and writes beside its executable, so the program copies itself into a
// fresh folder below /tmp, runs the copy there and removes the folder afterwards.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "gateway/digest.h"
#include "gateway/gateway.h"
#include "gateway/json_text.h"
#include "gateway/logger.h"
#include "gateway/message_box.h"
#include "pattern/pattern.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "service/request_entry.h"
#include "service/service.h"
#include "tests/fakes/gateway/fake_gateway.h"
#include "tests/service/program_run.h"

namespace {

// Marks the second run, the one from the copied executable. main tests whether the variable exists
// and ignores its value, so setting it by hand makes the program write its files beside the
// original executable. If the copy were started without it, the copy would copy itself again and
// the road would not be reached.
constexpr const char* kOwnFolderVariable = "VEMTORA_GATEWAY_ROAD_FOLDER";
// install gives this name to the server double and also writes it as public_key into
// vemtora_config.ini, so the file laid down and the file configured stay the same.
constexpr const char* kPublicKeyName = "server_pub.pem";
// The cashier gives up waiting (cancel key) after this many order queries.
constexpr int kMaxPolls = 30;
// The scanned code: a code of the first gateway of the server's default list.
constexpr const char* kScannedCode = "134567890123456789";

// The defaults describe a road that ends paid: the payment answers 01, then the queries answer 01,
// 02 and 00, so the third query settles it.
struct Options {
    int poll_ms = 2000;
    std::string pay_state = "01";
    std::vector<std::string> query_states{"01", "02", "00"};
    std::string request; // Base64, as VemtoraConsole takes it
};

// Texts of the client are held in GBK while this program prints UTF-8, so an answer text must pass
// through here before it is printed, or Chinese text comes out garbled.
std::string utf8(const std::string& gbk) {
    return gbk_to_utf8(gbk);
}

std::string quoted(const std::string& gbk) {
    return "\"" + utf8(gbk) + "\"";
}

// Empty parts are dropped: "01,,00" gives 01 and 00, and an empty text or a lone separator gives
// an empty list.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        if (!part.empty()) {
            parts.push_back(part);
        }
    }
    return parts;
}

// False means that the usage text is due. An option that stands last without its value fails the
// has_value test, falls through to the final else and is refused, as are a second request and an
// empty argument.
bool parse_options(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--poll-ms" && has_value) {
            // atoi yields 0 for text that does not start with a number, and 0 is accepted here:
            // the queries then follow each other without a pause.
            options.poll_ms = std::atoi(argv[++i]);
            if (options.poll_ms < 0) {
                return false;
            }
        } else if (arg == "--pay-state" && has_value) {
            options.pay_state = argv[++i];
        } else if (arg == "--query-states" && has_value) {
            options.query_states = split(argv[++i], ',');
        } else if (!arg.empty() && arg[0] != '-' && options.request.empty()) {
            // The value options are tested first, so a word that reaches this branch is a
            // free-standing one, and the first of them becomes the request.
            options.request = arg;
        } else {
            return false;
        }
    }
    return true;
}

// The date is the local one, not UTC. It takes eight characters plus the terminating zero, which
// fit the 16-byte buffer.
std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y%m%d", &local);
    return buffer;
}

// The order VemtoraConsole's example request carries, when none was given.
std::string default_request() {
    // The order number is ROAD plus the Unix time in seconds, so runs started in different seconds
    // pay different orders. The amount is in fen: 1205 is 12.05 yuan, which equals the single item
    // line of quantity 1 at price 1205. Change both together to keep the order consistent.
    const std::string json =
        "{\"operationCode\":\"00\",\"merId\":\"M0001\",\"merDepId\":\"D0001\","
        "\"merTermId\":\"T0001\",\"deviceId\":\"DEV01\",\"merOrdDate\":\"" +
        today() + "\",\"merOrdId\":\"ROAD" + std::to_string(std::time(nullptr)) +
        "\",\"ordAmt\":\"1205\",\"addiInfo\":\"gateway-road\",\"ordDetail\":[{\"itemId\":\"1\","
        "\"itemName\":\"阿莫西林胶囊\",\"itemType\":\"01\",\"unit\":\"盒\",\"quantity\":\"1\","
        "\"price\":\"1205\",\"desc\":\"\",\"std\":\"0.25g*24\"}]}";
    return base64_encode(json);
}

// The order of a pay request, as the request entry hands it to the pay entry.
struct Order {
    // read_order fills these by position from the nine decoded arguments, so the order of
    // declaration matters. As they are all strings, swapping two members would still compile and
    // would, for example, put the amount into the order detail.
    std::string device_id, ord_detail, ord_amt, mer_ord_date, mer_ord_id, mer_term_id, mer_dep_id,
        mer_id, addi_info;
};

bool read_order(const std::string& base64_request, Order& order) {
    DecodedRequest decoded;
    // The decoding result is tested first, so the operation code and the argument count are looked
    // at only after a successful decode. The count of nine must hold before a[0] to a[8] are read
    // below. On failure the caller's order is left as it was.
    if (decode_request(base64_request, decoded) != kRequestDecoded ||
        decoded.operation_code != "00" || decoded.arguments.size() != 9) {
        return false;
    }
    const std::vector<std::string>& a = decoded.arguments;
    order = {a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]};
    return true;
}

void print_box(const std::string& title, const std::string& text) {
    std::cout << "  box: " << quoted(title) << " / " << quoted(text) << "\n";
}

// The host's record callback: the 23 texts of the pay answer.
int print_record(CString resultCode, CString resultDesc, CString merId, CString merDepId,
                 CString merTermId, CString merOrdDate, CString merOrdId, CString ordStat,
                 CString payResultDesc, CString ordDate, CString ordSeq, CString chnlDate,
                 CString chnlSeq, CString addiInfo, CString ordAmt, CString params, CString payDate,
                 CString paySeq, CString mbrHasOpen, CString addBonus, CString bonus,
                 CString invoiceHasOpen, CString invoiceAmt) {
    // The table holds pointers to the parameters, which saves copying 23 texts; they stay valid
    // because it is used only inside this call. Keep names and values paired when a field is
    // added.
    const std::pair<const char*, const CString*> fields[] = {
        {"resultCode", &resultCode},
        {"resultDesc", &resultDesc},
        {"merId", &merId},
        {"merDepId", &merDepId},
        {"merTermId", &merTermId},
        {"merOrdDate", &merOrdDate},
        {"merOrdId", &merOrdId},
        {"ordStat", &ordStat},
        {"payResultDesc", &payResultDesc},
        {"ordDate", &ordDate},
        {"ordSeq", &ordSeq},
        {"chnlDate", &chnlDate},
        {"chnlSeq", &chnlSeq},
        {"addiInfo", &addiInfo},
        {"ordAmt", &ordAmt},
        {"params", &params},
        {"payDate", &payDate},
        {"paySeq", &paySeq},
        {"mbrHasOpen", &mbrHasOpen},
        {"addBonus", &addBonus},
        {"bonus", &bonus},
        {"invoiceHasOpen", &invoiceHasOpen},
        {"invoiceAmt", &invoiceAmt},
    };
    std::cout << "record callback (PayResp, 23 texts):\n";
    for (const auto& [name, value] : fields) {
        // The name is padded to 15 columns, and the road's test looks for rows with exactly this
        // spacing, so a different width breaks it. The converted text is a temporary that lives
        // until printf returns.
        std::printf("  %-15s %s\n", name, utf8(value->str()).c_str());
    }
    std::fflush(stdout);
    return 0;
}

// The host's JSON callback.
int print_json(std::string answer) {
    int length = 0;
    // The number of decoded bytes comes back through length, and the printing below cuts the text
    // to that number, so bytes beyond it are not shown.
    const std::string decoded =
        base64_decode(answer.c_str(), static_cast<int>(answer.size()), false, &length);
    std::cout << "JSON callback (Base64): " << answer << "\n"
              << "decoded:\n"
              << decoded.substr(0, static_cast<size_t>(length));
    return 0;
}

std::string yes_no(bool value) {
    return value ? "yes" : "no";
}

// Reads the whole file to learn its size. A file that exists but cannot be read also shows as
// "missing", while an empty one shows as "0 bytes".
std::string file_size(const std::string& path) {
    std::string content;
    return platform::read_file(path, content) ? std::to_string(content.size()) + " bytes"
                                              : "missing";
}

// Configuration files and keys in the program folder, as an installation holds them.
void install(const fakegw::FakeGateway& server) {
    const std::string dir = exe_dir();
    // The keys and the configuration are laid down for M0001, whichever merchant a request from
    // the command line names. run_road checks the key file with the merchant number of the order,
    // so such a request should carry M0001 as well.
    server.install_client_keys(dir, "M0001", kPublicKeyName);
    platform::write_file_atomic(dir + "/vemtora_config.ini",
                                std::string("mer_id=M0001\npublic_key=") + kPublicKeyName + "\n");
    platform::write_file_atomic(dir + "/serviceconfig.ini",
                                "product_id=P01\nversion_id=1.0.0\ndevice_type=02\n"
                                "sign_type=YES\nserver_url=" +
                                    server.https_url() + "\n");
    // The 1 replaces a value inherited from the caller's environment. This must happen before
    // sign_in starts its worker, because changing the environment while another thread reads it is
    // a data race.
    setenv("VEMTORA_CA_FILE", server.ca_file().c_str(), 1);
}

// The sign-in as the run step runs it: the worker thread, and the wait dialog looking at
// the done flag every 20 ms.
bool sign_in(const Order& order, const fakegw::FakeGateway& server) {
    // The worker gets nullptr as its argument, so the sign-in data travels through the global
    // request, which has to be complete before the thread starts.
    g_loginReq.mer_id = order.mer_id;
    g_loginReq.mer_dep_id = order.mer_dep_id;
    g_loginReq.mer_term_id = order.mer_term_id;
    g_loginReq.device_id = order.device_id;
    // Reset before the thread starts. Done afterwards, it could wipe out a 1 the worker had
    // already stored, and the loop below would wait forever.
    g_loginDone = 0;
    std::thread worker(user_login_func, nullptr);
    while (g_loginDone.load(std::memory_order_acquire) != 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The join is needed even though the flag is already 1: destroying a std::thread that is still
    // joinable ends the program. It also guarantees that the worker has finished with the global
    // answer before it is read here.
    worker.join();

    const fakegw::RecordedRequest request = server.last_request("/user_login");
    std::cout << "user_login: result_code " << g_loginResp.result_code << " "
              << quoted(g_loginResp.result_desc) << ", valid until " << g_loginResp.invalid_time
              << "\n"
              << "  the double verified the request's RSA signature: " << yes_no(request.verified)
              << "\n";
    if (g_loginResp.result_code != "0000") {
        print_box(gbk_text("签到失败"), gbk_text("网络异常，请检测门店网络，\n请稍后重启"));
        return false;
    }
    // The double records the keys it issued for this very request, so comparing them with the
    // client's shows whether the client decrypted them correctly. A difference is printed as "no"
    // but does not stop the road; the test looks for "yes".
    const fakegw::Keys issued = request.issued_keys;
    std::cout << "  keys decrypted with the merchant key equal those the double issued: "
              << yes_no(g_gatewayClient.mac_key == issued.mac_key &&
                        g_gatewayClient.pin_key == issued.pin_key &&
                        g_gatewayClient.secret_key == issued.secret_key &&
                        g_gatewayClient.token == issued.token)
              << "\n"
              << "gateway list (" << g_gateList.size() << "):\n";
    for (const GateInfo& gate : g_gateList) {
        std::cout << "  " << gate.gate_id << "  " << utf8(gate.gate_name) << "  show type "
                  << gate.show_type << "  rule " << gate.gate_check_rule << "  logo pic/"
                  << gate.gate_id << ".jpg ("
                  << file_size(exe_dir() + "/pic/" + gate.gate_id + ".jpg") << ")\n";
    }
    return true;
}

// The main cashier dialog's Enter key: the first gateway whose rule matches the whole code.
const GateInfo* match_gateway(const std::string& code) {
    // List order decides when several rules match. The returned pointer points into g_gateList, so
    // it is valid only as long as that list is not changed. An empty list gives nullptr.
    for (const GateInfo& gate : g_gateList) {
        RegexPattern pattern;
        pattern.compile(gate.gate_check_rule.c_str(), static_cast<int>(gate.gate_check_rule.size()),
                        0);
        const MatchResult result = pattern.match_exact(code.c_str());
        // A match needs at least one entry in the result and a first entry other than 0; both are
        // tested because an empty result has no first entry to read.
        if (result.size() >= 1 && result[0] != 0) {
            return &gate;
        }
    }
    return nullptr;
}

// The wait-for-customer dialog: queries the order until a final answer. True when paid.
bool wait_for_customer(const Options& options) {
    std::cout << "waiting for the customer: order query every " << options.poll_ms << " ms\n";
    for (int poll = 1; poll <= kMaxPolls; ++poll) {
        // The pause comes before the query, so the first one goes out a full interval after the
        // payment. With the default states 01, 02, 00 and 2000 ms, the order is known to be paid
        // after about 6 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(options.poll_ms));
        // g_queryReq has been filled by run_road before the payment and names the same order in
        // each round, while the answer structure is reused from query to query.
        const int sent = g_gatewayClient.trans_query(g_queryReq, &g_queryResp);
        std::cout << "  query " << poll << ": trans_query " << sent << ", result_code "
                  << g_queryResp.result_code << ", ord_stat " << g_queryResp.ord_stat;
        // The checks go from the outside in: first whether the request went through, then whether
        // the server accepted it, and only then the state of the order. The first two end the wait
        // at once, without another try.
        if (sent == 0) {
            std::cout << " -> request failed\n";
            print_box(gbk_text("交易失败"), gbk_text("请求服务器错误，请联系管理员"));
            return false;
        }
        if (g_queryResp.result_code != "0000") {
            std::cout << " -> failure\n";
            print_box(g_queryResp.result_code, g_queryResp.result_desc);
            return false;
        }
        const std::string state = g_queryResp.ord_stat;
        // These two states are the only ones that lead to another round; the others leave the
        // function, so an unknown state does not keep the cashier waiting.
        if (state == "01" || state == "02") {
            std::cout << " -> still paying\n";
            continue;
        }
        if (state == "00") {
            std::cout << " -> paid\n";
            return true;
        }
        if (state == "99") {
            std::cout << " -> payment failed; the cashier cancels the wait\n";
            print_box(state, g_payResp.pay_result_desc);
            return false;
        }
        std::cout << " -> unknown state\n";
        print_box(gbk_text("交易失败"), gbk_text("服务器返回参数不正确，请联系管理员"));
        return false;
    }
    std::cout << "  the cashier cancels the wait after " << kMaxPolls << " queries\n";
    return false;
}

// The pay tail of the main cashier dialog. True when the order ended paid.
bool pay(const Order& order, const GateInfo& gate, const Options& options,
         const fakegw::FakeGateway& server) {
    PayRequest request;
    request.mer_id = order.mer_id;
    request.mer_dep_id = order.mer_dep_id;
    request.mer_term_id = order.mer_term_id;
    request.mer_ord_date = order.mer_ord_date;
    request.mer_ord_id = order.mer_ord_id;
    request.gate_id = gate.gate_id;
    request.acc_id = kScannedCode;
    request.ord_detail = order.ord_detail;
    request.ord_amt = order.ord_amt;
    request.addi_info = order.addi_info;
    // The answer goes into the global g_payResp rather than a local one, because wait_for_customer
    // reads its description when a query reports 99.
    const int sent = g_gatewayClient.pay(request, &g_payResp);

    const fakegw::RecordedRequest seen = server.last_request("/pay");
    std::cout << "pay: " << sent << ", result_code " << g_payResp.result_code << " "
              << quoted(g_payResp.result_desc) << ", pay_result_code " << g_payResp.pay_result_code
              << " " << quoted(g_payResp.pay_result_desc) << ", ord_seq " << g_payResp.ord_seq
              << "\n"
              << "  the double verified the MAC: " << yes_no(seen.verified)
              << "; ordDetail arrived encrypted and decrypted to the order lines: "
              << yes_no(seen.encrypted && seen.plain("ordDetail") == order.ord_detail) << "\n";
    if (sent == 0) {
        print_box(gbk_text("交易失败"), gbk_text("请求服务器错误，请联系管理员"));
        return false;
    }
    if (g_payResp.result_code != "0000") {
        print_box(g_payResp.result_code, g_payResp.result_desc);
        return false;
    }
    // result_code "0000" says only that the server accepted the request. Whether money was paid is
    // a separate value, which the branches below sort out.
    const std::string state = g_payResp.pay_result_code;
    // Set first so that "00" needs no branch of its own: it is paid at once and passes by the
    // others. For 01 and 02 the wait decides, 99 shows the server's description, and the last
    // branch tests !paid so that a paid order does not get the error box.
    bool paid = state == "00";
    if (state == "01" || state == "02") {
        paid = wait_for_customer(options);
    } else if (state == "99") {
        print_box(state, g_payResp.pay_result_desc);
    } else if (!paid) {
        print_box(gbk_text("交易失败"), gbk_text("服务器返回参数不正确，请联系管理员"));
    }
    if (paid) {
        std::cout << "pay-done dialog: invoice amount "
                  << utf8(format_fen_text(CString(g_payResp.invoice_amt)).str()) << " yuan, "
                  << "points " << quoted(g_payResp.add_bonus) << "\n";
    }
    return paid;
}

void script_server(fakegw::FakeGateway& server, const Options& options) {
    // For "00" no reply is queued, so the double answers the payment with its own default. Other
    // states need a scripted one; apart from 99 they carry the text for a payment in progress,
    // even when the state is an unknown one.
    if (options.pay_state != "00") {
        const char* desc = options.pay_state == "99" ? "支付失败" : "用户支付中";
        server.push_reply("/pay", fakegw::Reply()
                                      .set("payResultCode", options.pay_state)
                                      .set("payResultDesc", desc)
                                      .set("ordStat", options.pay_state));
    }
    server.push_query_states(options.query_states);
}

void list_folder(const std::string& sub) {
    std::vector<std::string> files;
    std::vector<std::string> folders;
    // A folder that cannot be listed is skipped without a message, since a road that stops early
    // may not have created it. Names are sorted because directory order is not fixed, which keeps
    // the output comparable between runs.
    if (!platform::list_dir(exe_dir() + "/" + sub, files, folders)) {
        return;
    }
    std::sort(files.begin(), files.end());
    for (const std::string& name : files) {
        std::cout << "  " << sub << "/" << name << " ("
                  << file_size(exe_dir() + "/" + sub + "/" + name) << ")\n";
    }
}

int run_road(const Options& options) {
    // Declared first so that the double lives until the end of the function, through sign-in,
    // payment, queries and the answers to the host.
    fakegw::FakeGateway server;
    std::cout << "program folder: " << exe_dir() << "\n"
              << "gateway double: " << server.https_url() << " (pid " << server.pid() << ")\n";
    // Set before the first call into the client, so that a box it raises is printed instead of
    // needing a user.
    set_message_box_function(&print_box);
    install(server);
    script_server(server, options);

    Order order;
    if (!read_order(options.request.empty() ? default_request() : options.request, order)) {
        std::cout << "the request is no readable pay request\n";
        return 2;
    }
    std::cout << "order: " << order.mer_id << " / " << order.mer_dep_id << " / "
              << order.mer_term_id << ", " << order.mer_ord_id << " of " << order.mer_ord_date
              << ", amount " << order.ord_amt << " fen\n";

    std::cout << "\n== configuration and key file\n";
    const int loaded = g_gatewayClient.load_config("vemtora_config.ini", "serviceconfig.ini");
    const ClientConfig& config = g_gatewayClient.config;
    std::cout << "load_config: " << loaded << " (sign_type " << config.sign_type << ", server_url "
              << config.server_url << ")\n";
    // The key file is checked only after the configuration has loaded; if either fails, the road
    // ends with 1 and without calling the host's callbacks.
    const bool key_ok = loaded == 1 && g_gatewayClient.check_merchant_key_file(order.mer_id);
    std::cout << "check_merchant_key_file(" << order.mer_id << "): " << yes_no(key_ok) << "\n";
    if (!key_ok) {
        return 1;
    }
    // Filled by position, so the sequence date, terminal, merchant, department, order number must
    // match the members of the query request. It has to be in place before pay, which may go
    // straight into the order queries.
    g_queryReq = {order.mer_ord_date, order.mer_term_id, order.mer_id, order.mer_dep_id,
                  order.mer_ord_id};

    std::cout << "\n== sign-in over HTTPS\n";
    // Stays false when the sign-in fails or no gateway matches. The road still goes on to the
    // answers below, because the host is to hear of an order that was not paid too.
    bool paid = false;
    if (sign_in(order, server)) {
        std::cout << "\n== scanned code " << kScannedCode << "\n";
        const GateInfo* gate = match_gateway(kScannedCode);
        if (gate == nullptr) {
            print_box(gbk_text("用户错误"), gbk_text("未找到匹配的支付网关，请手动选择！"));
        } else {
            std::cout << "matches gateway " << gate->gate_id << " " << utf8(gate->gate_name)
                      << "\n\n== payment\n";
            paid = pay(order, *gate, options, server);
        }
    }

    std::cout << "\n== answers to the host (the cashier dialog closes)\n";
    // Both callbacks must be registered before the answers are delivered, or there would be nobody
    // to hand them to.
    vemtora_response_callback(&print_record);
    vemtora_responseJson_callback(&print_json);
    deliver_channel_dialog_answers(false);
    std::cout << "\n== program folder\n";
    for (const char* sub : {"pic", "temp", "Log"}) {
        list_folder(sub);
    }
    // The word comes from this program's own course through the road, the ord_stat from the answer
    // prepared for the host, so the line shows whether both tell the same outcome.
    std::cout << "\n== order " << (paid ? "paid" : "not paid") << " (ord_stat "
              << g_hostPayResp.ordStat.str() << ")\n";
    return paid ? 0 : 1;
}

// Runs this program again from a copy in a folder of its own; its exit code.
int run_in_fresh_folder(int argc, char** argv) {
    TempFolder folder;
    const std::string copy = folder.path() + "/gateway_road";
    // /proc/self/exe leads to the running executable on Linux whatever name or path it was started
    // with, so argv[0] is not needed.
    if (folder.path().empty() || !platform::copy_file("/proc/self/exe", copy)) {
        std::cerr << "gateway_road: cannot copy itself into a folder of its own\n";
        return 2;
    }
    // The arguments are passed on without the program name. The temporary folder object must stay
    // alive until the copy has ended, as the copy works inside that folder.
    const ProgramRun run = run_program(copy, std::vector<std::string>(argv + 1, argv + argc),
                                       {std::string(kOwnFolderVariable) + "=1"}, 180000);
    // The copy's output is collected and printed after it has ended, so nothing shows while the
    // road is running, and its error texts follow the normal output whatever their real order was.
    std::cout << run.out << std::flush;
    std::cerr << run.err;
    if (run.timed_out) {
        std::cerr << "gateway_road: stopped after 180 s\n";
        return 2;
    }
    return run.exit_code;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    // Parsed in both runs: the first one refuses wrong arguments before a folder is made, and the
    // copy needs the values themselves.
    if (!parse_options(argc, argv, options)) {
        std::cerr << "usage: gateway_road [--poll-ms N] [--pay-state S] "
                     "[--query-states S,S,...] [BASE64_REQUEST]\n";
        return 2;
    }
    if (std::getenv(kOwnFolderVariable) == nullptr) {
        return run_in_fresh_folder(argc, argv);
    }
    // An exception counts as a road that could not be run, exit code 2, so it is not mistaken for
    // an unpaid order, which is 1. Output is flushed first to keep the error text behind the lines
    // already printed.
    try {
        return run_road(options);
    } catch (const std::exception& e) {
        std::cout << std::flush;
        std::cerr << "gateway_road: " << e.what() << "\n";
        return 2;
    }
}
