#pragma once
// What the repeat elements share: fixed runs of iterations and adding iterations.

struct MatchContext;
class PatternElement;
struct ByteClass;

// count iterations in a row, backtracking among them as a sequence of count copies would.
int match_iterations(MatchContext& context, const PatternElement* element, int count);
// The next way of such a run; 0 leaves the context as before the run.
int match_iterations_next(MatchContext& context, const PatternElement* element, int count);
// Further iterations while fewer than extra were added; an iteration that consumes nothing
// gets one match_next to consume something, and is undone and ends the loop if it still does
// not. Returns the new number of added iterations.
int add_iterations(MatchContext& context, const PatternElement* element, int added, int extra);
// How many bytes in a row from the position, at most limit, the class accepts.
int byte_run(MatchContext& context, const ByteClass& bytes, bool backwards, int limit);
