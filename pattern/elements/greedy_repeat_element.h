#pragma once

#include "pattern/pattern_element.h"

// As many iterations as it can, then each other way of the last one, then one fewer.
class GreedyRepeatElement : public PatternElement {
public:
    GreedyRepeatElement(const PatternElement* element, int minimum, int extra);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

private:
    // After a way of the minimum: adds iterations and pushes a record numbered record; 0
    // when no way of the minimum left leads anywhere new.
    int start_record(MatchContext& context, int record) const;
    // Further iterations while fewer than extra were added, each at its first way worth
    // trying; the new number of added iterations.
    int add_iterations(MatchContext& context, int record, int added) const;
    // Whether the way the iteration that began at began just took, making count added
    // iterations, is worth offering: it consumes something and leads somewhere new.
    bool fresh(MatchContext& context, int record, int count, int began) const;
    // The iteration's next way worth offering; 0 (at began, its state gone) when none is left.
    int other_way(MatchContext& context, int record, int count, int began) const;
    int match_next_bytes(MatchContext& context) const;

    const PatternElement* element_;
    int minimum_;
    int extra_;
    bool unbounded_;  // no upper bound: the number of iterations never stops one
};
