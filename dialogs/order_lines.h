#pragma once
// The order lines of a pay request: its "ordDetail" member, a JSON array of line objects,
// decoded into OrderItem records in the local code page, and the texts under which the main
// cashier dialog and the order details show them.

#include <string>
#include <vector>

#include "platform/platform.h"

// One order line, each field named after the JSON member that fills it (local code page).
struct OrderItem {
    std::string unit;
    std::string itemName;
    std::string price; // fen, decimal text
    std::string desc;
    std::string std;
    std::string itemType;
    std::string quantity;
    std::string itemId;
};

// The lines of an "ordDetail" text (UTF-8 as the request carried it), in array order. The text
// is outside input: anything but an array gives no lines; an element that is no object is
// skipped; a member that is no JSON string reads as "" (a number as its text); every text is
// converted to the local code page, broken UTF-8 becoming replacement characters; a line
// with an empty quantity is dropped. Never throws.
std::vector<OrderItem> parse_order_lines(const std::string& ord_detail_utf8);

// The texts of one order line: the row of the main cashier dialog (" * 2", "12.50元") and
// the columns of the order details ("2", "12.50").
CString order_row_quantity(const OrderItem& item);
CString order_row_price(const OrderItem& item);
CString order_detail_price(const OrderItem& item);
