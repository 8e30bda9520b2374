/*
 * Lays out the receipt of a paid order and deals with the printer that is to take it. The payment
 * method comes from the result file: pay_channel_name_in_file checks that the file belongs to the
 * order, and pay_channel_name_of looks up the start of its ordSeq. That name is one of the
 * ReceiptFields which draw_receipt turns into positioned texts on a canvas, without knowing what
 * is behind the canvas. The receipt_printer functions are separate from the drawing and work on a
 * queue name, such as the one default_printer yields.
 */
#include "assistant/receipt.h"

#include <cups/cups.h>
#include <json/value.h>

#include "gateway/gateway.h"
#include "service/service.h"

namespace {

const char* const kDashes = "- - - - - - - - - - - - - - - - - - - - - - - -";

CString gbk(const char* utf8) {
    return CString(gbk_text(utf8));
}

// The format must hold exactly one %s; the value goes in as a char pointer because a variadic call
// cannot format a CString object.
CString with(const char* format_utf8, const CString& value) {
    CString text;
    text.Format(gbk_text(format_utf8).c_str(), value.GetString());
    return text;
}

struct ChannelRow {
    const char* prefix;
    const char* name;
};

// The first fourteen rows stand as the payment products are named; the last six name the
// further products the service offers.
constexpr ChannelRow kChannels[] = {
    {"00", "Ombrix保险支付"}, {"CA", "现金"},       {"AL", "支付宝"},       {"WX", "微信"},
    {"UP", "银联钱包"},       {"BD", "百度钱包"},   {"JD", "京东钱包"},     {"PA", "平安付壹卡会"},
    {"QQ", "QQ钱包"},         {"LK", "拉卡拉银行卡"}, {"BP", "翼支付"},     {"UM", "银联刷卡ums"},
    {"PK", "普康卡"},         {"UQ", "银联二维码"}, {"MB", "会员卡"},       {"PP", "预付卡"},
    {"IC", "医保卡"},         {"SC", "商场卡"},     {"GC", "礼品卡"},       {"CP", "积分支付"},
};

} // namespace

void draw_receipt(ReceiptCanvas& canvas, const ReceiptFields& fields) {
    CString amount = format_fen_text(fields.amount);
    CString goods;
    // The receipt shows a single item with quantity 1, so its unit price and its total are the
    // same amount.
    goods.Format(gbk_text("其他    %s    x1     %s").c_str(), amount.GetString(),
                 amount.GetString());
    struct Line {
        int points;
        int x;
        int y;
        CString text;
    };
    // Positions are fixed, not measured from the text: a line inserted here needs the y of those
    // below it moved by hand.
    const Line lines[] = {
        {16, 60, 0, gbk("Ombrix收银凭条")},
        {12, 0, 30, CString(kDashes)},
        {12, 0, 50, CString(fields.printed_at)},
        {12, 0, 80, with("商户：%s", fields.mer_name)},
        {12, 0, 110, with("门店：%s", fields.dep_name)},
        {12, 0, 140, with("订单号：%s", fields.mer_ord_id)},
        {12, 0, 170, with("支付方式：%s", fields.channel)},
        {12, 0, 190, CString(kDashes)},
        {12, 0, 210, gbk("名称       单价      数量     金额")},
        {12, 0, 230, CString(kDashes)},
        {12, 0, 250, goods},
        {16, 20, 280, with("应收金额：%s", amount)},
        {16, 20, 310, with("实收金额：%s", amount)},
        {16, 0, 330, CString(kDashes)},
        {10, 20, 350, gbk(kReceiptServiceLine)},
    };
    for (const Line& line : lines) {
        canvas.select_font(line.points);
        canvas.text_out(line.x, line.y, line.text);
    }
}

// Matching is exact and case-sensitive: an ordSeq starting with "CA" gives 现金, while "ca" or a
// leading "20" has no row and gives an empty text.
CString pay_channel_name_of(const std::string& ord_seq) {
    if (ord_seq.size() < 2) {
        return CString();
    }
    for (const ChannelRow& row : kChannels) {
        if (ord_seq.compare(0, 2, row.prefix) == 0) {
            return gbk(row.name);
        }
    }
    return CString();
}

CString pay_channel_name_in_file(const std::string& path, const CString& mer_ord_id) {
    std::string text;
    if (!platform::file_exists(path) || !platform::read_file(path, text)) {
        return CString();
    }
    // The tests run left to right, so members are looked up only once the text is known to be an
    // object, and ordSeq only after the order id matched.
    Json::Value answer;
    std::string ord_seq;
    std::string order;
    // the file is in the local code page; the members read are ASCII
    if (!json_parse(text, answer) || !answer.isObject() ||
        !json_string_member(answer, "merOrdId", order) || order != mer_ord_id.str() ||
        !json_string_member(answer, "ordSeq", ord_seq)) {
        return CString();
    }
    return pay_channel_name_of(ord_seq);
}

namespace receipt_printer {

namespace {

// cupsGetNamedDest hands over an allocated destination that the caller must free; unique_ptr skips
// the deleter for null.
struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;

} // namespace

bool default_printer(std::string& name) {
    DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr));
    if (!dest || !dest->name || !*dest->name) {
        return false;
    }
    // Copied here because the destination, and its name with it, is freed on return.
    name = dest->name;
    return true;
}

State printer_state(const std::string& name) {
    DestPtr dest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr));
    if (!dest) {
        return State::Missing;
    }
    // Both values point into dest's options and are null when the queue does not report them; a
    // missing value does not count against the printer, so it ends as Ready.
    const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const char* accepting =
        cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
    // 5 is IPP's "stopped"; a queue that refuses jobs is as good as not connected
    if ((state && std::string(state) == "5") || (accepting && std::string(accepting) == "false")) {
        return State::Offline;
    }
    return State::Ready;
}

bool print_file(const std::string& name, const std::string& path, const std::string& title) {
    // cupsPrintFile returns the job id, or 0 on failure; a positive id means the job is queued,
    // not that it has been printed.
    return cupsPrintFile(name.c_str(), path.c_str(), title.c_str(), 0, nullptr) > 0;
}

} // namespace receipt_printer
