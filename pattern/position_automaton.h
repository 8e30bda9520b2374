#pragma once
// A second way to decide a whole-text match, for rules that need nothing but the bytes: a
// position automaton (one state bit per byte test or anchor of the rule, at most 64) run over
// the code in one pass, however the rule's repeats and alternatives would have backtracked.
//
// A rule gets one only when the backtracking engine's verdict is plainly the automaton's and
// the caps could not have stopped that engine: literals, classes, groups, alternations,
// repeats and the text's start and end, matched left to right; a repeat with a range repeats
// a part that consumes something (the engine tries every way of such a rule, so its verdict is
// the language's); and the steps the engine could take on a code of up to kMaxLength bytes
// stay within the step budget. Any other rule, and any longer code, is left to the
// engine, which is also what reports steps (pattern/match_driver.h).

#include <cstddef>
#include <cstdint>

struct ByteClass;
class PatternElement;

class PositionAutomaton {
public:
    static constexpr int kMaxPositions = 64;
    static constexpr int kMaxLength = 128;

    // Reads the tree of a rule compiled with flags; the automaton is usable when the rule
    // qualifies (see above). prunes: the engine's greedy repeats skip ways that arrive where
    // earlier ones did (MatchContext::prune_repeats), which bounds its steps more tightly.
    void build(const PatternElement* top, int flags, bool prunes);
    // An automaton that decides nothing.
    static const PositionAutomaton& none();

    // Whether accepts() gives the engine's verdict for a code of this many bytes (the empty
    // code is left to the engine).
    bool decides(size_t length) const {
        return usable_ && length >= 1 && length <= static_cast<size_t>(kMaxLength);
    }
    // The verdict on the length bytes of text: whether some way of matching the rule from the
    // first byte ends at the last.
    bool accepts(const unsigned char* text, int length) const {
        if (length < least_) {
            return false;  // shorter than every way of matching
        }
        std::uint64_t state = start_ & byte_positions_[text[0]];
        for (int i = 1; i < length && state != 0; ++i) {
            // Most positions lead on to the next one, which one shift moves all at once.
            std::uint64_t next = (state & steps_) << 1;
            for (std::uint64_t left = state & jumps_; left != 0; left &= left - 1) {
                next |= jump_[__builtin_ctzll(left)];
            }
            state = next & byte_positions_[text[i]];
        }
        return (state & accept_) != 0;
    }
    // The most steps the engine could take on a code the automaton decides, for the tests.
    double step_bound() const { return step_bound_; }

private:
    friend class AutomatonBuilder;

    // Left unset until built: a compiled rule is made without a zero fill.
    std::uint64_t start_;                     // positions a first byte may take
    std::uint64_t accept_;                    // positions a last byte may take
    // After a position the next byte may take the next position (when its bit is in steps_)
    // and the positions of jump_ (when its bit is in jumps_).
    std::uint64_t steps_;
    std::uint64_t jumps_;
    std::uint64_t jump_[kMaxPositions];
    std::uint64_t byte_positions_[256];       // positions whose test the byte passes
    int least_;                               // the fewest bytes a match consumes
    double step_bound_;
    bool usable_ = false;
};

// A part of a rule as the automaton sees it, with what the engine could spend on it.
struct AutomatonFragment {
    std::uint64_t first = 0;    // positions that can come first
    std::uint64_t last = 0;     // positions that can come last
    bool nullable = true;       // can be passed consuming nothing
    bool consumes = false;      // holds a byte test
    // The engine on this part, from one start: at most this many successful ways, and at most
    // this many steps for match and every match_next until none is left.
    double ways = 1;
    double steps = 0;
    // Of those, calls of group markers, which also count the capture records they pass.
    double marker_calls = 0;
    int height = 0;             // nested element calls
};

// Builds a rule's automaton: the elements describe themselves through it
// (PatternElement::add_to_automaton), the repeats through repeat().
class AutomatonBuilder {
public:
    enum class Repeat { kFixed, kGreedy, kLazy };

    AutomatonBuilder(PositionAutomaton& automaton, bool prunes);

    // Elements of one byte. False when the positions are used up.
    bool byte_test(const ByteClass& bytes, AutomatonFragment& out);
    bool literal(const unsigned char* bytes, int count, bool ignore_case,
                 AutomatonFragment& out);
    bool text_start(AutomatonFragment& out) { return anchor(true, out); }
    bool text_end(AutomatonFragment& out) { return anchor(false, out); }
    // An element that always holds and consumes nothing.
    AutomatonFragment nothing() const;
    // A group's marker: the same, but it finds capture records, and the one that opens the
    // group pushes one.
    AutomatonFragment group_marker(bool opens);

    // A sequence: the identity, then each element after the one before.
    AutomatonFragment sequence_start() const { return AutomatonFragment(); }
    AutomatonFragment then(const AutomatonFragment& before, const AutomatonFragment& after);
    // An alternation: the identity, then each alternative beside the earlier ones.
    AutomatonFragment alternation_start() const;
    AutomatonFragment either(const AutomatonFragment& earlier, const AutomatonFragment& next) const;
    // The composite element's own calls (one step each, one nesting level).
    static void own_calls(AutomatonFragment& part);

    // element repeated minimum times, then up to extra times more.
    bool repeat(const PatternElement* element, int minimum, int extra, Repeat kind,
                AutomatonFragment& out);

    // Seals the automaton for the rule's top element; false when it does not qualify.
    bool finish(const PatternElement* top, const AutomatonFragment& whole);

private:
    struct ClassPositions {
        const ByteClass* bytes;
        std::uint64_t positions;
    };
    struct LiteralPosition {
        unsigned char byte;
        bool ignore_case;
    };
    static constexpr int kMaxClasses = 8;

    bool anchor(bool start, AutomatonFragment& out);
    // count new positions in a row, -1 when there is no room.
    int take_positions(int count);
    // Every position of from may be followed by every position of to.
    void link(std::uint64_t from, std::uint64_t to);
    std::uint64_t follow(int p) const;
    void add_class(const ByteClass& bytes, std::uint64_t positions);
    void enter_class(const ByteClass& bytes, std::uint64_t positions);
    bool repeat_byte(const ByteClass& bytes, int minimum, int optional, bool unbounded,
                     AutomatonFragment& out);

    PositionAutomaton& automaton_;
    bool prunes_;
    int positions_ = 0;
    std::uint64_t byte_tests_ = 0;
    std::uint64_t start_anchors_ = 0;
    std::uint64_t end_anchors_ = 0;
    // Positions by class: a class's bytes are gone through once, however often it is used.
    ClassPositions classes_[kMaxClasses];
    int class_count_ = 0;
    bool table_cleared_ = false;  // classes beyond kMaxClasses are entered at once
    // Opening group markers described, and those of them inside a repeat without an upper
    // bound: together they bound the capture records of one match.
    double openers_ = 0;
    double unbounded_openers_ = 0;
    int unbounded_depth_ = 0;
    // The bytes of literals, entered once the rule is known to qualify.
    LiteralPosition literals_[PositionAutomaton::kMaxPositions];
    std::uint64_t literal_positions_ = 0;
};
