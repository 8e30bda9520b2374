#pragma once

#include "pattern/buffer.h"
#include "pattern/pattern_element.h"

// Its alternatives in order; the first that matches wins, the later ones are the next ways.
class AlternationElement : public PatternElement {
public:
    explicit AlternationElement(ElementList&& alternatives);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;

    const ElementList& alternatives() const { return alternatives_; }

private:
    int try_from(MatchContext& context, int first) const;

    ElementList alternatives_;
};
