#include "pattern/elements/literal_element.h"

#include <cstring>
#include <utility>

#include "pattern/match_context.h"

LiteralElement::LiteralElement(Buffer<unsigned char>&& bytes, bool backwards, bool ignore_case)
    : bytes_(std::move(bytes)), ignore_case_(ignore_case) {
    backwards_ = backwards;
    if (bytes_.size() == 1) {
        for (int byte = 0; byte < 256; ++byte) {
            const auto b = static_cast<unsigned char>(byte);
            if (b == bytes_[0] || (ignore_case_ && ascii_upper(b) == ascii_upper(bytes_[0]))) {
                table_.add(byte);
            }
        }
        single_byte_ = &table_;
    }
}

int LiteralElement::match(MatchContext& context) const {
    context.step();
    const int count = bytes_.size();
    int from;
    if (backwards_) {
        if (context.position < count) {
            return 0;
        }
        from = context.position - count;
    } else {
        if (context.length - context.position < count) {
            return 0;
        }
        from = context.position;
    }
    context.charge(count / 32);
    const unsigned char* text = context.text + from;
    if (ignore_case_) {
        for (int i = 0; i < count; ++i) {
            if (ascii_upper(text[i]) != ascii_upper(bytes_[i])) {
                return 0;
            }
        }
    } else if (count > 0 && std::memcmp(text, bytes_.data(), static_cast<size_t>(count)) != 0) {
        return 0;
    }
    advance_position(context, backwards_, count);
    return 1;
}

int LiteralElement::match_next(MatchContext& context) const {
    context.step();
    advance_position(context, backwards_, -bytes_.size());
    return 0;
}
