#pragma once

#include <string>

#include "pattern/pattern_element.h"

// The text that a group captured (up to the position while the group is still open).
class BackReferenceElement : public PatternElement {
public:
    static constexpr bool kOwnsMemory = true;  // its name

    BackReferenceElement(int number, bool backwards, bool ignore_case, std::string name);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;

    // References by name get their number once the whole pattern is read (-1: none).
    void set_number(int number) { number_ = number; }
    const std::string& name() const { return name_; }

private:
    int number_;
    bool ignore_case_;
    std::string name_;
};
