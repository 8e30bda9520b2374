/*
 * Edits a cash amount as text, key by key, and turns it into fen on request. Keys that would break
 * the limits on length or decimals leave the text alone; the conversion parses it unchecked and
 * relies on that.
 */
#include "dialogs/cash_input.h"

#include "platform/ui/ui.h"

namespace {

using platform::ui::VK_BACK;
using platform::ui::VK_DECIMAL;
using platform::ui::VK_DELETE;
using platform::ui::VK_NUMPAD0;

constexpr int kMaxWholeDigits = 6; // a longer input without a point is too long
constexpr int kMaxPointIndex = 6;  // a point at a later index makes the input too long
constexpr int kDecimals = 2;

// Expects digits only; an empty string gives 0.
long long digits_value(const std::string& digits) {
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

bool CashInput::too_long() const {
    const size_t point = text_.find('.');
    if (point == std::string::npos) {
        // Tested before a key is added: six digits still take a seventh, after which digits and
        // the point are refused.
        return text_.size() > static_cast<size_t>(kMaxWholeDigits);
    }
    return point > static_cast<size_t>(kMaxPointIndex);
}

int CashInput::digits_after_point() const {
    const size_t point = text_.find('.');
    return point == std::string::npos ? 0 : static_cast<int>(text_.size() - point - 1);
}

// True means the key belongs to this input, even when the text stays as it was.
bool CashInput::apply_key(int vk) {
    if (vk == VK_BACK) {
        if (!text_.empty()) {
            text_.pop_back();
        }
        return true;
    }
    if (vk == VK_DELETE) {
        text_.clear();
        return true;
    }
    if (vk > VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) {
        if (!too_long() && digits_after_point() < kDecimals) {
            text_ += static_cast<char>('0' + (vk - VK_NUMPAD0));
        }
        return true;
    }
    if (vk == VK_NUMPAD0) {
        // A zero cannot start the text; the point key on empty text writes "0." instead.
        if (!text_.empty() && !too_long() && digits_after_point() < kDecimals) {
            text_ += '0';
        }
        return true;
    }
    if (vk == VK_DECIMAL) {
        if (!too_long() && text_.find('.') == std::string::npos) {
            text_ += text_.empty() ? "0." : ".";
        }
        return true;
    }
    return false;
}

long long CashInput::received_fen() const {
    const size_t point = text_.find('.');
    if (point == std::string::npos) {
        return digits_value(text_) * 100;
    }
    const std::string decimals = text_.substr(point + 1);
    long long fen = digits_value(text_.substr(0, point)) * 100;
    // A single decimal counts tens of fen: "12.5" gives 1200 + 50 = 1250, "12.34" gives 1234,
    // "12." stays 1200.
    if (decimals.size() == 1) {
        fen += 10 * (decimals[0] - '0');
    } else if (decimals.size() >= 2) {
        fen += digits_value(decimals.substr(0, 2));
    }
    return fen;
}
