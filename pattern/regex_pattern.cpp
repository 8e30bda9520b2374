#include "pattern/pattern.h"

#include <new>

#include "pattern/match_driver.h"
#include "pattern/pattern_element.h"
#include "pattern/pattern_parser.h"
#include "pattern/pattern_text.h"

// The texts name the caps.
static_assert(kPatternMaxNesting == 100, "update the nesting text");
static_assert(kPatternStepBudget == 200000, "update the step budget text");
static_assert(kPatternMaxCallDepth == 1000, "update the call depth text");

const char* pattern_status_text(int status) {
    switch (status) {
    case kPatternOk:
        return "ok";
    case kPatternNestingTooDeep:
        return "code rule nests groups or brackets more than 100 levels deep";
    case kPatternStepBudgetSpent:
        return "code rule needed more than 200000 matching steps";
    case kPatternCallsTooDeep:
        return "code rule nests matching calls more than 1000 levels deep";
    case kPatternTextTooLong:
        return "code too long to match";
    case kPatternOutOfMemory:
        return "out of memory while matching the code rule";
    default:
        return "unknown pattern status";
    }
}

RegexPattern::RegexPattern() = default;

RegexPattern::~RegexPattern() {
    reset();
    elements_.release();
    group_table_.release();
}

void RegexPattern::reset() {
    for (int i = 0; i < elements_.size(); ++i) {
        if (elements_[i] != nullptr) {  // null when memory ran out while it was made
            elements_[i]->~PatternElement();  // the arena holds their memory
        }
    }
    elements_.clear();
    arena_.release();
    for (PatternElement*& builtin : builtins_) {
        builtin = nullptr;
    }
    top_ = nullptr;
    highest_group_ = 0;
    compile_status_ = kPatternOk;
}

void RegexPattern::compile(const char* text, int length, int flags) {
    reset();
    group_table_.clear();
    named_group_count_ = 0;
    group_table_count_ = 0;
    flags_ = flags;
    if (text == nullptr) {
        return;
    }
    int status;
    try {
        PatternParser parser(*this, PatternText(text, length), flags);
        parser.run();
        return;
    } catch (const CompileAbort& abort) {
        status = abort.status;
    } catch (const std::bad_alloc&) {
        status = kPatternOutOfMemory;
    }
    // A rule that was given up matches nothing, and says why.
    reset();
    group_table_.clear();
    named_group_count_ = 0;
    group_table_count_ = 0;
    compile_status_ = status;
}

MatchResult RegexPattern::match_exact(const char* text, int* status) const {
    MatchRun run;
    MatchResult result = match_whole_text(*this, text, kPatternStepBudget, &run);
    if (status != nullptr) {
        *status = run.status;
    }
    return result;  // moved, or built in place
}
