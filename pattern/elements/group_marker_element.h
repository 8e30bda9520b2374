#pragma once

#include "pattern/pattern_element.h"

// One end of a capturing group: the opening marker starts the group's capture record, the
// closing one ends it. In a right-to-left group the flags are swapped, so that the marker met
// first while matching opens.
class GroupMarkerElement : public PatternElement {
public:
    GroupMarkerElement(int number, bool closes);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;
    bool add_to_automaton(AutomatonBuilder& builder, AutomatonFragment& out) const override;

    // Named groups get their number once the whole pattern is read.
    void set_number(int number) { number_ = number; }
    int number() const { return number_; }

private:
    int open(MatchContext& context) const;
    int close(MatchContext& context) const;
    void undo_open(MatchContext& context) const;
    void undo_close(MatchContext& context) const;

    int number_;
    bool closes_;
};
