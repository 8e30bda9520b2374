#include "pattern/pattern.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>
#include <cstring>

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

namespace {

// The cashier dialog makes a pattern object for every rule it tries on a scanned code. The
// compiled rules of destroyed pattern objects are kept, emptied, for the next ones, so that
// a scan allocates none. The spares are process-wide under a lock, not thread_local: a
// thread_local object with a destructor keeps the shared library from unloading.
class SpareCompiledPatterns {
public:
    ~SpareCompiledPatterns() {
        for (CompiledPattern* spare : spares_) {
            delete spare;
        }
    }
    std::unique_ptr<CompiledPattern> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        if (spares_.empty()) {
            return nullptr;
        }
        std::unique_ptr<CompiledPattern> spare(spares_.back());
        spares_.pop_back();
        return spare;
    }
    // Keeps the rule when there is room (and the list can grow without throwing).
    void give_back(std::unique_ptr<CompiledPattern> compiled) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (spares_.size() < kKept) {
            compiled->reset();
            spares_.push_back(compiled.release());
        }
    }

private:
    static constexpr size_t kKept = 4; // as many as threads scan at once
    std::mutex mutex_;
    std::vector<CompiledPattern*> spares_ = [] {
        std::vector<CompiledPattern*> v;
        v.reserve(kKept);
        return v;
    }();
};

SpareCompiledPatterns& spare_compiled() {
    static SpareCompiledPatterns spares;
    return spares;
}

std::unique_ptr<CompiledPattern> take_compiled() {
    if (std::unique_ptr<CompiledPattern> spare = spare_compiled().take()) {
        return spare;
    }
    // Not make_unique: that would fill the arena's room with zeros first.
    return std::unique_ptr<CompiledPattern>(new CompiledPattern);
}

void give_back_compiled(std::unique_ptr<CompiledPattern> compiled) {
    spare_compiled().give_back(std::move(compiled));
}

} // namespace

RegexPattern::RegexPattern() = default;

RegexPattern::~RegexPattern() {
    if (compiled_) {
        give_back_compiled(std::move(compiled_));
    }
}

void RegexPattern::compile(const char* text, int length, int flags) {
    compile_status_ = kPatternOk;
    try {
        if (!compiled_) {
            compiled_ = take_compiled();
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

bool RegexPattern::matches(const char* text, int* status) const {
    if (!compiled_) {
        if (status != nullptr) {
            *status = compile_status_;
        }
        return false;
    }
    return compiled_->matches(text, status);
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
    automaton_state_.store(kAutomatonUnbuilt, std::memory_order_relaxed);
    if (!arena_.in_use()) {
        // Nothing was made since the last reset (a pattern object's compile after the spare
        // was emptied): only the numbers are set back.
        top_ = nullptr;
        highest_group_ = 0;
        compile_status_ = kPatternOk;
        captures_steer_ = false;
        return;
    }
    // Only the elements that own memory are listed; the others hold nothing but the arena.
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
    captures_steer_ = false;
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

namespace {

// The length of a code that the automaton may decide, anything longer when it is longer.
size_t decided_length(const char* text) {
    return text != nullptr ? strnlen(text, PositionAutomaton::kMaxLength + 1) : 0;
}

const unsigned char* bytes_of(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}

} // namespace

const PositionAutomaton& CompiledPattern::automaton_for_match() const {
    int state = automaton_state_.load(std::memory_order_acquire);
    if (state == kAutomatonBuilt) {
        return automaton_;
    }
    if (state == kAutomatonUnbuilt) {
        automaton_state_.compare_exchange_strong(state, kAutomatonWanted,
                                                 std::memory_order_relaxed);
        return PositionAutomaton::none();
    }
    return automaton();
}

const PositionAutomaton& CompiledPattern::automaton() const {
    int state = automaton_state_.load(std::memory_order_acquire);
    if (state == kAutomatonUnbuilt || state == kAutomatonWanted) {
        if (!automaton_state_.compare_exchange_strong(state, kAutomatonBuilding,
                                                      std::memory_order_acquire)) {
            return state == kAutomatonBuilt ? automaton_ : PositionAutomaton::none();
        }
        automaton_.build(top_, flags_, !captures_steer_);
        automaton_state_.store(kAutomatonBuilt, std::memory_order_release);
        return automaton_;
    }
    // While another thread builds it, this match runs the engine.
    return state == kAutomatonBuilt ? automaton_ : PositionAutomaton::none();
}

CompiledPattern::Verdict CompiledPattern::verdict_without_engine(const char* text,
                                                                size_t length) const {
    if (top_ == nullptr || length == 0 || length > PositionAutomaton::kMaxLength) {
        return Verdict::kNone;
    }
    // The engine would say the same and could not have been stopped.
    const PositionAutomaton& automaton = automaton_for_match();
    if (automaton.decides(length)) {
        return automaton.accepts(bytes_of(text), static_cast<int>(length)) ? Verdict::kMatch
                                                                           : Verdict::kNoMatch;
    }
    return fails_at_once(*this, text, length) ? Verdict::kNoMatch : Verdict::kNone;
}

MatchResult CompiledPattern::match_exact(const char* text, int* status) const {
    const size_t length = decided_length(text);
    const Verdict verdict = verdict_without_engine(text, length);
    // Only the groups of a match need the engine itself.
    if (verdict == Verdict::kNoMatch || (verdict == Verdict::kMatch && highest_group_ == 0)) {
        if (status != nullptr) {
            *status = kPatternOk;
        }
        MatchResult result;
        if (verdict == Verdict::kMatch) {
            result.push_back(1);  // one group, group 0 the whole text
            result.push_back(0);
            result.push_back(0);
            result.push_back(static_cast<int>(length));
        }
        return result;
    }
    MatchRun run;
    MatchResult result = match_whole_text(*this, text, kPatternStepBudget, &run);
    if (status != nullptr) {
        *status = run.status;
    }
    return result;  // moved, or built in place
}

bool CompiledPattern::matches(const char* text, int* status) const {
    const Verdict verdict = verdict_without_engine(text, decided_length(text));
    if (verdict != Verdict::kNone) {
        if (status != nullptr) {
            *status = kPatternOk;
        }
        return verdict == Verdict::kMatch;
    }
    MatchRun run;
    const MatchResult result = match_whole_text(*this, text, kPatternStepBudget, &run);
    if (status != nullptr) {
        *status = run.status;
    }
    return result.size() > 0 && result[0] != 0;
}
