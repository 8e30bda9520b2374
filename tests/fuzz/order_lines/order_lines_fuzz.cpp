// Any bytes as a request's order lines: decoding never crashes, throws or reads out of bounds,
// and every line it gives has a quantity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dialogs/order_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (const OrderItem& item : parse_order_lines(text)) {
        if (item.quantity.empty()) {
            std::abort();
        }
        (void)order_row_price(item);
    }
    return 0;
}
