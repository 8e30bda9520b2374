#include "dialogs/order_lines.h"

#include <json/value.h>

#include "gateway/gateway.h"
#include "service/service.h"

namespace {

// A member as text: a string as it is (converted), a number as its decimal text, anything
// else (missing, null, bool, array, object) as "".
std::string member_text(const Json::Value& line, const char* name) {
    const Json::Value* member = line.find(name, name + std::char_traits<char>::length(name));
    if (!member) {
        return std::string();
    }
    if (member->isString()) {
        return utf8_to_gbk(member->asString());
    }
    if (member->isInt64() || member->isUInt64() || member->isDouble()) {
        return member->asString(); // ASCII digits: the same in both code pages
    }
    return std::string();
}

OrderItem item_of(const Json::Value& line) {
    OrderItem item;
    item.unit = member_text(line, "unit");
    item.itemName = member_text(line, "itemName");
    item.price = member_text(line, "price");
    item.desc = member_text(line, "desc");
    item.std = member_text(line, "std");
    item.itemType = member_text(line, "itemType");
    item.quantity = member_text(line, "quantity");
    item.itemId = member_text(line, "itemId");
    return item;
}

} // namespace

std::vector<OrderItem> parse_order_lines(const std::string& ord_detail_utf8) {
    std::vector<OrderItem> items;
    try {
        // Parsed as UTF-8 and converted text by text: a GBK trail byte 0x5C would read as
        // an escape if the whole text were converted first.
        Json::Value root;
        if (!json_parse(ord_detail_utf8, root) || !root.isArray()) {
            return items;
        }
        for (const Json::Value& line : root) {
            if (!line.isObject()) {
                continue;
            }
            OrderItem item = item_of(line);
            if (!item.quantity.empty()) {
                items.push_back(std::move(item));
            }
        }
    } catch (...) {
        // else: out of memory; the lines read so far stay
    }
    return items;
}

CString order_row_quantity(const OrderItem& item) {
    return CString(" * ") + item.quantity.c_str();
}

CString order_row_price(const OrderItem& item) {
    return order_detail_price(item) + gbk_text("元").c_str();
}

CString order_detail_price(const OrderItem& item) {
    return format_fen_text(CString(item.price));
}
