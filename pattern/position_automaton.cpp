#include "pattern/position_automaton.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "pattern/elements/literal_element.h"
#include "pattern/pattern.h"
#include "pattern/pattern_element.h"

namespace {

std::uint64_t bit(int position) { return std::uint64_t{1} << position; }

// Calls f with every position of the set.
template <typename F>
void for_each_position(std::uint64_t set, F f) {
    for (; set != 0; set &= set - 1) {
        f(__builtin_ctzll(set));
    }
}

// 1 + w + w^2 + ... + w^(k-1).
double geometric(double w, int k) {
    double sum = 0;
    double power = 1;
    for (int i = 0; i < k; ++i) {
        sum += power;
        power *= w;
    }
    return sum;
}

double power(double w, int k) {
    double product = 1;
    for (int i = 0; i < k; ++i) {
        product *= w;
    }
    return product;
}

} // namespace

void PositionAutomaton::build(const PatternElement* top, int flags, bool prunes) {
    usable_ = false;
    if (top == nullptr || (flags & kRegexRightToLeft) != 0) {
        return;
    }
    AutomatonBuilder builder(*this, prunes);
    AutomatonFragment whole;
    if (top->add_to_automaton(builder, whole)) {
        usable_ = builder.finish(top, whole);
    }
}

const PositionAutomaton& PositionAutomaton::none() {
    static const PositionAutomaton unusable{};
    return unusable;
}

AutomatonBuilder::AutomatonBuilder(PositionAutomaton& automaton, bool prunes)
    : automaton_(automaton), prunes_(prunes) {
    automaton_.steps_ = 0;
    automaton_.jumps_ = 0;
}

int AutomatonBuilder::take_positions(int count) {
    if (count > PositionAutomaton::kMaxPositions - positions_) {
        return -1;
    }
    const int first = positions_;
    positions_ += count;
    return first;
}

void AutomatonBuilder::link(std::uint64_t from, std::uint64_t to) {
    for_each_position(from, [&](int p) {
        const std::uint64_t next = p + 1 < PositionAutomaton::kMaxPositions ? bit(p + 1) : 0;
        if ((to & next) != 0) {
            automaton_.steps_ |= bit(p);
        }
        if ((to & ~next) == 0) {
            return;
        }
        if ((automaton_.jumps_ & bit(p)) == 0) {
            automaton_.jumps_ |= bit(p);
            automaton_.jump_[p] = 0;
        }
        automaton_.jump_[p] |= to & ~next;
    });
}

std::uint64_t AutomatonBuilder::follow(int p) const {
    const PositionAutomaton& a = automaton_;
    std::uint64_t after = 0;
    if ((a.steps_ & bit(p)) != 0) {
        after |= bit(p + 1);
    }
    if ((a.jumps_ & bit(p)) != 0) {
        after |= a.jump_[p];
    }
    return after;
}

void AutomatonBuilder::add_class(const ByteClass& bytes, std::uint64_t positions) {
    for (int i = 0; i < class_count_; ++i) {
        if (classes_[i].bytes == &bytes) {
            classes_[i].positions |= positions;
            return;
        }
    }
    if (class_count_ < kMaxClasses) {
        classes_[class_count_++] = ClassPositions{&bytes, positions};
        return;
    }
    // Many classes: this one's bytes are entered now, the table cleared beforehand.
    if (!table_cleared_) {
        std::memset(automaton_.byte_positions_, 0, sizeof automaton_.byte_positions_);
        table_cleared_ = true;
    }
    enter_class(bytes, positions);
}

void AutomatonBuilder::enter_class(const ByteClass& bytes, std::uint64_t positions) {
    for (int w = 0; w < 4; ++w) {
        for (std::uint64_t set = bytes.bits[w]; set != 0; set &= set - 1) {
            automaton_.byte_positions_[w * 64 + __builtin_ctzll(set)] |= positions;
        }
    }
}

bool AutomatonBuilder::byte_test(const ByteClass& bytes, AutomatonFragment& out) {
    return repeat_byte(bytes, 1, 0, false, out);
}

bool AutomatonBuilder::repeat_byte(const ByteClass& bytes, int minimum, int optional,
                                   bool unbounded, AutomatonFragment& out) {
    const int count = minimum + optional;
    const int p = take_positions(count);
    if (p < 0) {
        return false;
    }
    out = AutomatonFragment();
    if (count == 0) {
        return true;
    }
    // One position per copy, each leading to the next: the optional copies nest, so that
    // the last position taken may be any from the minimum on.
    const std::uint64_t all = (count == 64 ? ~std::uint64_t{0} : (bit(count) - 1)) << p;
    add_class(bytes, all);
    byte_tests_ |= all;
    automaton_.steps_ |= all & ~bit(p + count - 1);
    if (unbounded) {
        link(bit(p + count - 1), bit(p + count - 1));
    }
    out.first = bit(p);
    out.last = minimum > 0 ? all & ~(bit(p + minimum - 1) - 1) : all;
    out.nullable = minimum == 0;
    out.consumes = true;
    out.steps = 2;  // match, then match_next
    return true;
}

bool AutomatonBuilder::literal(const unsigned char* bytes, int count, bool ignore_case,
                               AutomatonFragment& out) {
    const int p = take_positions(count);
    if (p < 0) {
        return false;
    }
    out = AutomatonFragment();
    out.steps = 2 + count / 32;  // match (which counts the compare), then match_next
    if (count == 0) {
        return true;
    }
    for (int i = 0; i < count; ++i) {
        literals_[p + i] = LiteralPosition{bytes[i], ignore_case};
    }
    const std::uint64_t all = (count == 64 ? ~std::uint64_t{0} : (bit(count) - 1)) << p;
    literal_positions_ |= all;
    byte_tests_ |= all;
    automaton_.steps_ |= all & ~bit(p + count - 1);
    out.first = bit(p);
    out.last = bit(p + count - 1);
    out.nullable = false;
    out.consumes = true;
    return true;
}

bool AutomatonBuilder::anchor(bool start, AutomatonFragment& out) {
    const int p = take_positions(1);
    if (p < 0) {
        return false;
    }
    (start ? start_anchors_ : end_anchors_) |= bit(p);
    out = AutomatonFragment();
    out.first = out.last = bit(p);
    out.nullable = false;
    out.steps = 2;
    return true;
}

AutomatonFragment AutomatonBuilder::nothing() const {
    AutomatonFragment part;
    part.steps = 2;
    return part;
}

AutomatonFragment AutomatonBuilder::group_marker(bool opens) {
    if (opens) {
        (unbounded_depth_ > 0 ? unbounded_openers_ : openers_) += 1;
    }
    AutomatonFragment part = nothing();
    part.marker_calls = 2;
    return part;
}

AutomatonFragment AutomatonBuilder::then(const AutomatonFragment& before,
                                         const AutomatonFragment& after) {
    link(before.last, after.first);
    AutomatonFragment part;
    part.first = before.first | (before.nullable ? after.first : 0);
    part.last = after.last | (after.nullable ? before.last : 0);
    part.nullable = before.nullable && after.nullable;
    part.consumes = before.consumes || after.consumes;
    // Every way of the part before runs the part after through all of its ways.
    part.ways = before.ways * after.ways;
    part.steps = before.steps + before.ways * after.steps;
    part.marker_calls = before.marker_calls + before.ways * after.marker_calls;
    part.height = before.height > after.height ? before.height : after.height;
    return part;
}

AutomatonFragment AutomatonBuilder::alternation_start() const {
    AutomatonFragment part;
    part.nullable = false;
    part.ways = 0;
    return part;
}

AutomatonFragment AutomatonBuilder::either(const AutomatonFragment& earlier,
                                           const AutomatonFragment& next) const {
    AutomatonFragment part;
    part.first = earlier.first | next.first;
    part.last = earlier.last | next.last;
    part.nullable = earlier.nullable || next.nullable;
    part.consumes = earlier.consumes || next.consumes;
    part.ways = earlier.ways + next.ways;
    part.steps = earlier.steps + next.steps;
    part.marker_calls = earlier.marker_calls + next.marker_calls;
    part.height = earlier.height > next.height ? earlier.height : next.height;
    return part;
}

void AutomatonBuilder::own_calls(AutomatonFragment& part) {
    part.steps += 1 + part.ways;  // match and every match_next step once
    part.height += 1;
}

bool AutomatonBuilder::repeat(const PatternElement* element, int minimum, int extra, Repeat kind,
                              AutomatonFragment& out) {
    const bool unbounded = static_cast<long long>(minimum) + extra >= INT_MAX;
    const int optional = kind == Repeat::kFixed ? 0 : unbounded ? 1 : extra;
    if (minimum > PositionAutomaton::kMaxPositions || optional > PositionAutomaton::kMaxPositions) {
        return false;
    }
    const ByteClass* one_byte = element->single_byte();
    AutomatonFragment body = nothing();
    if (one_byte != nullptr) {
        if (element->backwards() ||
            !repeat_byte(*one_byte, minimum, optional, unbounded, out)) {
            return false;
        }
        body.ways = 1;
        body.steps = 2;
    } else {
        // The language: minimum copies of the element, then optional copies, each leading
        // to the next (one copy that leads back to itself when there is no upper bound).
        AutomatonFragment copies = sequence_start();
        for (int i = 0; i < minimum; ++i) {
            if (!element->add_to_automaton(*this, body)) {
                return false;
            }
            copies = then(copies, body);
        }
        AutomatonFragment tail = sequence_start();
        std::uint64_t previous_last = 0;
        for (int i = 0; i < optional; ++i) {
            unbounded_depth_ += unbounded ? 1 : 0;
            const bool described = element->add_to_automaton(*this, body);
            unbounded_depth_ -= unbounded ? 1 : 0;
            if (!described) {
                return false;
            }
            if (i == 0) {
                tail.first = body.first;
            } else {
                link(previous_last, body.first);
            }
            if (unbounded) {
                link(body.last, body.first);
            }
            tail.last |= body.last;
            tail.consumes = tail.consumes || body.consumes;
            previous_last = body.last;
        }
        out = then(copies, tail);
    }
    out.height = body.height + 1;

    // What the engine could spend: a fixed repeat runs its copies as a sequence; the others
    // then add iterations, each a new start for all of the element's ways.
    const double n = PositionAutomaton::kMaxLength;
    const double min_ways = one_byte ? 1 : power(body.ways, minimum);
    const double min_steps = one_byte ? minimum : body.steps * geometric(body.ways, minimum);
    const double min_marker_calls = body.marker_calls * geometric(body.ways, minimum);
    if (kind == Repeat::kFixed) {
        out.ways = min_ways;
        out.steps = min_steps + 1 + out.ways;
        out.marker_calls = min_marker_calls;
        return true;
    }
    const int least = element->min_length();
    if (least < 1) {
        return false;  // an iteration that consumes nothing is retried in the engine's own way
    }
    const int iterations = extra < n / least ? extra : static_cast<int>(n / least);
    if (one_byte) {
        // Byte runs: each added byte counted once, then given back one at a time.
        out.ways = iterations + 1;
        out.steps = 3 + minimum + iterations + 2 * out.ways;
        out.marker_calls = 0;
        return true;
    }
    // For each way of the minimum the added iterations form a tree: each iteration's ways lead
    // to further iterations, and the repeat offers each node once.
    double nodes = min_ways * geometric(body.ways, iterations + 1);
    if (kind == Repeat::kGreedy && prunes_) {
        // A greedy repeat goes on only from a position that no way of the same call reached
        // before with as many added iterations or fewer: from each position (n + 1 of them)
        // once without an upper bound, else after each way of the minimum and once per number
        // of added iterations.
        const double roots = min_ways < n + 1 ? min_ways : n + 1;
        const double pruned = unbounded ? n + 1 : roots + (n + 1) * iterations;
        if (pruned < nodes) {
            nodes = pruned;
        }
    }
    out.ways = nodes;
    out.steps = min_steps + nodes * body.steps + 1 + nodes;
    out.marker_calls = min_marker_calls + nodes * body.marker_calls;
    return true;
}

bool AutomatonBuilder::finish(const PatternElement* top, const AutomatonFragment& whole) {
    if (whole.height >= kPatternMaxCallDepth / 2) {
        return false;
    }
    // The driver asks for the top element's ways until one ends at the end of the text, then
    // finds every group's record. A marker's call looks for capture records at most twice; a
    // look counts a step for every 16 records it passes.
    const double records = 1 + openers_ + unbounded_openers_ * PositionAutomaton::kMaxLength;
    const double look = std::floor(records / 16);
    const double bound = whole.steps + (whole.marker_calls * 2 + 1 + openers_) * look;
    if (!(bound <= static_cast<double>(kPatternStepBudget))) {
        return false;
    }
    PositionAutomaton& a = automaton_;
    // A code has at least one byte: the start anchors hold before it, the end anchors fail.
    std::uint64_t start = whole.first;
    std::uint64_t passed = 0;
    for (std::uint64_t anchors; (anchors = start & start_anchors_ & ~passed) != 0;) {
        passed |= anchors;
        for_each_position(anchors, [&](int p) { start |= follow(p); });
    }
    a.start_ = start & byte_tests_;
    // After the last byte the end anchors hold and the start anchors fail.
    std::uint64_t ending = whole.last & end_anchors_;
    for (bool grew = true; grew;) {
        grew = false;
        for_each_position(end_anchors_ & ~ending, [&](int p) {
            if ((follow(p) & ending) != 0) {
                ending |= bit(p);
                grew = true;
            }
        });
    }
    a.accept_ = whole.last & byte_tests_;
    if (ending != 0) {
        for_each_position(byte_tests_ & ~a.accept_, [&](int p) {
            if ((follow(p) & ending) != 0) {
                a.accept_ |= bit(p);
            }
        });
    }
    // Between two bytes every anchor fails.
    a.steps_ &= byte_tests_ & (byte_tests_ >> 1);
    a.jumps_ &= byte_tests_;
    for_each_position(a.jumps_, [&](int p) {
        a.jump_[p] &= byte_tests_;
        if (a.jump_[p] == 0) {
            a.jumps_ &= ~bit(p);
        }
    });
    if (!table_cleared_) {
        std::memset(a.byte_positions_, 0, sizeof a.byte_positions_);
    }
    for_each_position(literal_positions_, [&](int p) {
        const unsigned char c = literals_[p].byte;
        a.byte_positions_[c] |= bit(p);
        // Ignoring case, both letters that upper-case alike.
        if (literals_[p].ignore_case && ascii_upper(c) >= 'A' && ascii_upper(c) <= 'Z') {
            a.byte_positions_[ascii_upper(c)] |= bit(p);
            a.byte_positions_[ascii_upper(c) + ('a' - 'A')] |= bit(p);
        }
    });
    for (int i = 0; i < class_count_; ++i) {
        enter_class(*classes_[i].bytes, classes_[i].positions);
    }
    a.least_ = top->min_length();
    a.step_bound_ = bound;
    return true;
}
