#pragma once
// Reads a pattern into a tree of match elements: a recursive-descent parser over the token
// window (previous, current, next and the one after). Every byte sequence yields a tree; names
// used before or after their group are resolved once the whole pattern is read.

#include <cstring>
#include <new>
#include <string>
#include <map>
#include <type_traits>
#include <utility>
#include <vector>

#include "pattern/buffer.h"
#include "pattern/compiled_pattern.h"
#include "pattern/pattern_element.h"
#include "pattern/pattern_text.h"
#include "pattern/tokeniser.h"

class PatternElement;
class CharSetElement;
class GroupMarkerElement;
class BackReferenceElement;
class ConditionalElement;
class RecursionElement;

// Thrown when the nesting cap stops a compile; caught by CompiledPattern::compile.
struct CompileAbort {
    int status;
};

class PatternParser {
public:
    PatternParser(CompiledPattern& pattern, PatternText text, int flags);
    // Reads the whole pattern into the pattern object: top element, group table, numbers.
    void run();

private:
    struct NamedGroup {
        std::string name;
        GroupMarkerElement* open;
        GroupMarkerElement* close;
        const PatternElement* sequence;
        int number;
    };

    // A new element in the compiled rule's arena; one that owns memory is also listed, so
    // that the rule destroys it.
    template <typename E, typename... Args>
    E* make(Args&&... args) {
        if constexpr (std::is_same_v<E, BackReferenceElement> ||
                      std::is_same_v<E, ConditionalElement> ||
                      std::is_same_v<E, RecursionElement>) {
            pattern_.captures_steer_ = true;
        }
        void* place = pattern_.arena_.allocate(sizeof(E));
        if constexpr (E::kOwnsMemory) {
            pattern_.elements_.push_back(nullptr);  // room first, so that nothing can leak
            E* element = new (place) E(std::forward<Args>(args)...);
            pattern_.elements_.back() = element;
            return element;
        } else {
            return new (place) E(std::forward<Args>(args)...);
        }
    }
    // A copy of count entries in the arena, for an element to hold.
    template <typename T>
    ArenaList<T> in_arena(const T* entries, int count) {
        T* copy = static_cast<T*>(pattern_.arena_.allocate(sizeof(T) * static_cast<size_t>(count)));
        std::memcpy(static_cast<void*>(copy), entries, sizeof(T) * static_cast<size_t>(count));
        return ArenaList<T>{copy, count};
    }
    ElementSpan in_arena(const ElementList& list) { return in_arena(list.data(), list.size()); }
    const PatternElement* builtin(int index);
    const PatternElement* empty() { return builtin(0); }
    // The shared class for ".", "\w", "\W", "\s", "\S", "\d", "\D" (by its letter).
    const PatternElement* builtin_class(unsigned char letter, int flags);

    // The window: the current token, the next and the one after.
    void advance() {
        ++at_;
        load_window();
    }
    void load_window() {
        cur_ = tokens_[at_];
        next_ = tokens_[at_ + 1];
        after_ = tokens_[at_ + 2];
    }
    // Cuts text into the token list and reads from its first token.
    void start_reading(PatternText text);
    // Returns to an earlier token, by its index.
    void restore(int at) {
        at_ = at;
        load_window();
    }
    void enter_nesting();
    void leave_nesting() { --depth_; }
    // Consumes a special ")" (nothing when the pattern has ended).
    void close_group();

    const PatternElement* alternation(int flags);
    const PatternElement* sequence(int& flags);
    const PatternElement* piece(int& flags);
    const PatternElement* atom(int& flags);
    const PatternElement* quantified(const PatternElement* atom);
    const PatternElement* counted(const PatternElement* atom);
    const PatternElement* repeat(const PatternElement* atom, int minimum, int maximum);
    const PatternElement* literal_run(int flags);
    const PatternElement* anchor(int flags);
    const PatternElement* back_reference(int flags);

    const PatternElement* bracket_or_class_name(int flags);
    const PatternElement* class_name(int flags);  // null after returning to the "["
    const PatternElement* bracket(int flags);

    const PatternElement* group(int& flags);
    const PatternElement* capturing_group(int flags);
    const PatternElement* named_group(int flags, unsigned char closer);
    const PatternElement* lookaround(int flags, bool behind, bool positive);
    const PatternElement* conditional(int flags);
    const PatternElement* recursion_by_r();
    const PatternElement* recursion_by_number_or_flags(int& flags);
    const PatternElement* flag_group(int& flags);
    // The sequence of an opening marker, content and a closing marker.
    const PatternElement* wrap_group(const PatternElement* content, int number, bool backwards,
                                     GroupMarkerElement** open, GroupMarkerElement** close);
    // Reads text as a pattern of its own (a condition's text), sharing numbering and lists.
    const PatternElement* sub_pattern(PatternText text, int flags);

    // Token characters up to one of the closers (or the end); the closer is consumed.
    std::string collect_name(unsigned char closer, unsigned char other_closer);
    // Token characters up to a special ")" (or the end), which is not consumed.
    std::string collect_to_close();
    RecursionElement* recursion_to(int number, std::string name);

    void resolve();
    void resolve_recursions();
    void number_named_groups();
    int number_for_name(const std::string& name) const;

    CompiledPattern& pattern_;
    PatternText text_;
    int flags_;
    TokenList tokens_;
    int at_ = 0;
    Token cur_, next_, after_;
    int depth_ = 0;

    std::vector<NamedGroup> named_groups_;
    std::vector<RecursionElement*> recursions_;
    std::vector<BackReferenceElement*> named_references_;
    std::vector<ConditionalElement*> named_conditions_;
    std::map<std::string, int> name_numbers_;  // lower-cased name, first number
};

// "up to three digits with optional blanks around them": the number, or -1.
int small_number(const std::string& text);
