#pragma once

#include "pattern/pattern_element.h"

// As many iterations as it can, then fewer. Within one record's life it never offers the same
// end position twice, which keeps repeated backtracking from retrying equal outcomes.
class GreedyRepeatElement : public PatternElement {
public:
    GreedyRepeatElement(const PatternElement* element, int minimum, int extra);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

private:
    // Adds iterations after the minimum and pushes a fresh record.
    void add_with_fresh_record(MatchContext& context) const;
    int match_next_bytes(MatchContext& context) const;

    const PatternElement* element_;
    int minimum_;
    int extra_;
};
