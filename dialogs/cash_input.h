#pragma once
// The received amount of the cash entry dialog as the cashier types it on the numeric
// keypad: at most 7 digits before the point, a point only while at most 6 digits precede
// it, at most 2 digits after it, never a leading zero (the point key on an empty input
// gives "0."). Backspace drops the last character, Delete empties the input. Pure code: the
// dialog hands it the Windows virtual keys.

#include <string>

class CashInput {
public:
    // Applies one key. True when the key belongs to the keypad rules (it is consumed then,
    // changed or not); false for every other key, which the dialog handles as usual.
    bool apply_key(int vk);

    const std::string& text() const { return text_; }
    // The amount in fen: 0 for an empty input; the digits after the point count as tenths
    // and hundredths of a yuan.
    long long received_fen() const;

private:
    bool too_long() const;
    int digits_after_point() const;

    std::string text_;
};
