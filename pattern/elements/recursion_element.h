#pragma once

#include <string>

#include "pattern/pattern_element.h"

// "(?R)", "(?n)", "(?R<name>)": matches the whole pattern or a group's sequence again at the
// position; without a target it matches the empty text.
class RecursionElement : public PatternElement {
public:
    static constexpr bool kOwnsMemory = true;  // its name

    RecursionElement(int number, std::string name);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;

    int number() const { return number_; }
    void set_number(int number) { number_ = number; }
    void set_target(const PatternElement* target) { target_ = target; }
    const std::string& name() const { return name_; }

private:
    const PatternElement* target_ = nullptr;
    int number_;  // -3 while only a name is known
    std::string name_;
};
