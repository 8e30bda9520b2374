#pragma once

#include "pattern/buffer.h"
#include "pattern/pattern_element.h"

// Its alternatives in order; the first that matches wins, the later ones are the next ways.
class AlternationElement : public PatternElement {
public:
    explicit AlternationElement(Buffer<const PatternElement*>&& alternatives);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;

    const Buffer<const PatternElement*>& alternatives() const { return alternatives_; }

private:
    int try_from(MatchContext& context, int first) const;

    Buffer<const PatternElement*> alternatives_;
};
