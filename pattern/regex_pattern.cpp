#include "pattern/pattern.h"

#include <new>

#include "pattern/compiled_pattern.h"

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

void MatchResult::reserve(int n) {
    if (n > kInline && !spilled_) {
        spill_.reserve(static_cast<size_t>(n));
        spill_.assign(inline_, inline_ + size_);
        spilled_ = true;
    }
}

void MatchResult::push_back(int value) {
    if (!spilled_ && size_ < kInline) {
        inline_[size_++] = value;
        return;
    }
    if (!spilled_) {
        spill_.assign(inline_, inline_ + size_);
        spilled_ = true;
    }
    spill_.push_back(value);
    ++size_;
}

void MatchResult::clear() {
    spill_.clear();
    spilled_ = false;
    size_ = 0;
}

RegexPattern::RegexPattern() = default;
RegexPattern::~RegexPattern() = default;

void RegexPattern::compile(const char* text, int length, int flags) {
    compile_status_ = kPatternOk;
    try {
        if (!compiled_) {
            compiled_ = std::make_unique<CompiledPattern>();
        }
    } catch (const std::bad_alloc&) {
        compile_status_ = kPatternOutOfMemory;
        return;
    }
    compiled_->compile(text, length, flags);
}

MatchResult RegexPattern::match_exact(const char* text, int* status) const {
    if (!compiled_) {
        if (status != nullptr) {
            *status = compile_status_;
        }
        return MatchResult();
    }
    return compiled_->match_exact(text, status);
}

void RegexPattern::reset() {
    compile_status_ = kPatternOk;
    if (compiled_) {
        compiled_->reset();
    }
}

int RegexPattern::compile_status() const {
    return compiled_ ? compiled_->compile_status() : compile_status_;
}

int RegexPattern::flags() const {
    return compiled_ ? compiled_->flags() : 0;
}

int RegexPattern::highest_group() const {
    return compiled_ ? compiled_->highest_group() : 0;
}

CompiledPattern::~CompiledPattern() {
    reset();
    elements_.release();
    group_table_.release();
}

void CompiledPattern::reset() {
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

void CompiledPattern::compile(const char* text, int length, int flags) {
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

MatchResult CompiledPattern::match_exact(const char* text, int* status) const {
    MatchRun run;
    MatchResult result = match_whole_text(*this, text, kPatternStepBudget, &run);
    if (status != nullptr) {
        *status = run.status;
    }
    return result;  // moved, or built in place
}
