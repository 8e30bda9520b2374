#pragma once

#include <string>

#include "pattern/pattern_element.h"

// "(?(condition)yes|no)": the condition is whether a group has captured (number 0 or more) or
// whether an element matches at the position (consuming nothing); then the yes or the no
// branch, an absent branch matching at once.
class ConditionalElement : public PatternElement {
public:
    static constexpr bool kOwnsMemory = true;  // its name

    ConditionalElement(int number, const PatternElement* condition, const PatternElement* yes,
                       const PatternElement* no, std::string name);
    int match(MatchContext& context) const override;
    int match_next(MatchContext& context) const override;

    // A condition by name that names a group becomes the test of that group.
    void set_group(int number) {
        number_ = number;
        condition_ = nullptr;
    }
    const std::string& name() const { return name_; }

private:
    bool decide(MatchContext& context) const;

    int number_;
    const PatternElement* condition_;
    const PatternElement* yes_;
    const PatternElement* no_;
    std::string name_;
};
