// The pattern matcher against PCRE2 (interpreter with its match data made once or for every
// try, JIT) and std::regex on the code corpus, and how fast the caps stop hostile rules.
// Before it times anything it checks that every engine gives the same verdict for every rule
// and code, and that the walk chooses the rule the corpus names; it fails when not.
//
//   build/normal/bin/pattern_bench --benchmark_repetitions=9
//       --benchmark_enable_random_interleaving=true --benchmark_out=run.json
//   python3 benchmarks/pattern/ratios.py run.json
//
// Families (engines side by side in each):
//   Walk/CompileAndMatch/<engine>  the cashier dialog's scan: for each code, rule by rule,
//                                  compile and match until one matches (first match wins)
//   Walk/Match/<engine>            the same walk over rules compiled beforehand
//   Rule/<nn>/<engine>             match alone: one compiled rule against every code
//   RuleHits/<nn>/<engine>         match alone: one compiled rule against the codes it matches
//   Hostile/<n>                    rules that need a cap, compile and match

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "code_corpus.h"
#include "pattern/match_driver.h"
#include "pattern/pattern.h"

namespace {

using corpus::kCodeCount;
using corpus::kCodes;
using corpus::kRuleCount;
using corpus::kRules;

int rule_length(const char* rule) { return static_cast<int>(std::strlen(rule)); }

class Ours {
public:
    explicit Ours(const char* rule) { pattern_.compile(rule, rule_length(rule), 0); }
    bool match(const char* code) const {
        return pattern_.matches(code);  // the cashier dialog's test
    }

private:
    RegexPattern pattern_;
};

// One match data for every PCRE2 engine that makes it once: enough pairs for any rule here.
pcre2_match_data* shared_match_data() {
    static pcre2_match_data* const data = pcre2_match_data_create(16, nullptr);
    return data;
}

enum class PcreMode { kDataOnce, kDataPerTry, kJit };

template <PcreMode kMode>
class Pcre2 {
public:
    explicit Pcre2(const char* rule) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // Whole-text match, as the cashier dialog asks of ours.
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rule), PCRE2_ZERO_TERMINATED,
                              PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
        if (code_ != nullptr && kMode == PcreMode::kJit &&
            pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE) != 0) {
            pcre2_code_free(code_);
            code_ = nullptr;
        }
    }
    ~Pcre2() { pcre2_code_free(code_); }
    Pcre2(const Pcre2&) = delete;
    Pcre2& operator=(const Pcre2&) = delete;

    bool ok() const { return code_ != nullptr; }
    bool match(const char* code) const {
        const auto* text = reinterpret_cast<PCRE2_SPTR>(code);
        const size_t length = std::strlen(code);
        if (kMode == PcreMode::kJit) {
            return pcre2_jit_match(code_, text, length, 0, 0, shared_match_data(), nullptr) >= 0;
        }
        if (kMode == PcreMode::kDataOnce) {
            return pcre2_match(code_, text, length, 0, 0, shared_match_data(), nullptr) >= 0;
        }
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code_, nullptr);
        const int rc = pcre2_match(code_, text, length, 0, 0, data, nullptr);
        pcre2_match_data_free(data);
        return rc >= 0;
    }

private:
    pcre2_code* code_ = nullptr;
};

using Pcre2Interpreter = Pcre2<PcreMode::kDataOnce>;
using Pcre2InterpreterDataPerTry = Pcre2<PcreMode::kDataPerTry>;
using Pcre2Jit = Pcre2<PcreMode::kJit>;

class StdRegex {
public:
    explicit StdRegex(const char* rule) : regex_(rule) {}
    bool match(const char* code) const { return std::regex_match(code, regex_); }

private:
    std::regex regex_;
};

template <typename Engine>
std::vector<std::unique_ptr<Engine>> compile_all() {
    std::vector<std::unique_ptr<Engine>> engines;
    for (const char* rule : kRules) {
        engines.emplace_back(new Engine(rule));
    }
    return engines;
}

// The sum of the chosen rules' numbers (plus one), so that nothing is optimised away.
template <typename Match>
int walk(Match match) {
    int chosen = 0;
    for (const corpus::Code& code : kCodes) {
        for (int r = 0; r < kRuleCount; ++r) {
            if (match(r, code.text)) {
                chosen += r + 1;
                break;
            }
        }
    }
    return chosen;
}

// --- the check before timing ----------------------------------------------------------

// Each engine's verdict for every rule and code, then the walk's choice for every code and
// the corpus's promise that every rule is the first match of some code.
bool corpus_holds() {
    const auto ours = compile_all<Ours>();
    const auto once = compile_all<Pcre2Interpreter>();
    const auto per_try = compile_all<Pcre2InterpreterDataPerTry>();
    const auto jit = compile_all<Pcre2Jit>();
    const auto std_regex = compile_all<StdRegex>();
    bool holds = true;
    for (int r = 0; r < kRuleCount; ++r) {
        if (!once[r]->ok() || !per_try[r]->ok() || !jit[r]->ok()) {
            std::fprintf(stderr, "PCRE2 cannot compile rule %s\n", kRules[r]);
            return false;
        }
    }
    std::vector<int> firsts(kRuleCount, 0);
    for (const corpus::Code& code : kCodes) {
        int chosen = -1;
        for (int r = 0; r < kRuleCount; ++r) {
            const bool verdict = ours[r]->match(code.text);
            if (once[r]->match(code.text) != verdict || per_try[r]->match(code.text) != verdict ||
                jit[r]->match(code.text) != verdict || std_regex[r]->match(code.text) != verdict) {
                std::fprintf(stderr,
                             "engines differ on rule %s, code \"%s\": ours %d, PCRE2 %d/%d, "
                             "JIT %d, std::regex %d\n",
                             kRules[r], code.text, verdict, once[r]->match(code.text),
                             per_try[r]->match(code.text), jit[r]->match(code.text),
                             std_regex[r]->match(code.text));
                holds = false;
            }
            if (verdict && chosen < 0) {
                chosen = r;
            }
        }
        if (chosen != code.chosen) {
            std::fprintf(stderr, "code \"%s\" chooses rule %d, the corpus says %d\n", code.text,
                         chosen, code.chosen);
            holds = false;
        }
        if (code.kind == corpus::kFirstMatch && chosen >= 0) {
            ++firsts[chosen];
        }
        if (code.kind == corpus::kNoMatch && chosen >= 0) {
            std::fprintf(stderr, "code \"%s\" of no gateway matches rule %d\n", code.text, chosen);
            holds = false;
        }
    }
    for (int r = 0; r < kRuleCount; ++r) {
        if (firsts[r] == 0) {
            std::fprintf(stderr, "rule %s is the first match of no code\n", kRules[r]);
            holds = false;
        }
    }
    return holds;
}

// --- timings --------------------------------------------------------------------------

// As the cashier dialog does it: each rule compiled afresh for each scanned code.
template <typename Engine>
void walk_compile_and_match(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(walk([](int r, const char* code) {
            const Engine engine(kRules[r]);
            return engine.match(code);
        }));
    }
    state.SetItemsProcessed(state.iterations() * kCodeCount);
}

template <typename Engine>
void walk_match(benchmark::State& state) {
    const auto engines = compile_all<Engine>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            walk([&](int r, const char* code) { return engines[r]->match(code); }));
    }
    state.SetItemsProcessed(state.iterations() * kCodeCount);
}

std::vector<const char*> all_codes() {
    std::vector<const char*> codes;
    for (const corpus::Code& code : kCodes) {
        codes.push_back(code.text);
    }
    return codes;
}

std::vector<const char*> codes_matching(int rule) {
    const Ours ours(kRules[rule]);
    std::vector<const char*> codes;
    for (const corpus::Code& code : kCodes) {
        if (ours.match(code.text)) {
            codes.push_back(code.text);
        }
    }
    return codes;
}

template <typename Engine>
void match_codes(benchmark::State& state, int rule, const std::vector<const char*>& codes) {
    const Engine engine(kRules[rule]);
    for (auto _ : state) {
        int matched = 0;
        for (const char* code : codes) {
            matched += engine.match(code) ? 1 : 0;
        }
        benchmark::DoNotOptimize(matched);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(codes.size()));
    state.SetLabel(kRules[rule]);
}

// PATTERN_PASSES=n runs each benchmark for exactly n passes, once: instructions.py counts the
// instructions of two such runs under callgrind.
benchmark::internal::Benchmark* fixed_passes(benchmark::internal::Benchmark* benchmark) {
    if (const char* passes = std::getenv("PATTERN_PASSES")) {
        benchmark->Iterations(std::atoll(passes));
    }
    return benchmark;
}

struct Engine {
    const char* name;
    void (*walk_compile_and_match)(benchmark::State&);
    void (*walk_match)(benchmark::State&);
    void (*match_codes)(benchmark::State&, int, const std::vector<const char*>&);
};

template <typename E>
Engine engine(const char* name) {
    return Engine{name, walk_compile_and_match<E>, walk_match<E>, match_codes<E>};
}

// Family by family, the engines next to each other.
void register_engines() {
    const Engine engines[] = {
        engine<Ours>("Ours"),
        engine<Pcre2Interpreter>("Pcre2Interpreter"),
        engine<Pcre2InterpreterDataPerTry>("Pcre2InterpreterDataPerTry"),
        engine<Pcre2Jit>("Pcre2Jit"),
        engine<StdRegex>("StdRegex"),
    };
    for (const Engine& e : engines) {
        fixed_passes(benchmark::RegisterBenchmark(
            (std::string("Walk/CompileAndMatch/") + e.name).c_str(), e.walk_compile_and_match));
    }
    for (const Engine& e : engines) {
        fixed_passes(benchmark::RegisterBenchmark((std::string("Walk/Match/") + e.name).c_str(),
                                                  e.walk_match));
    }
    for (const char* family : {"Rule/", "RuleHits/"}) {
        const bool hits = std::strcmp(family, "RuleHits/") == 0;
        for (int r = 0; r < kRuleCount; ++r) {
            char number[8];
            std::snprintf(number, sizeof number, "%02d/", r);
            const std::vector<const char*> codes = hits ? codes_matching(r) : all_codes();
            for (const Engine& e : engines) {
                const auto match_codes = e.match_codes;
                fixed_passes(benchmark::RegisterBenchmark(
                    (std::string(family) + number + e.name).c_str(),
                    [match_codes, r, codes](benchmark::State& state) {
                        match_codes(state, r, codes);
                    }));
            }
        }
    }
}

// Hostile rules: each must end with no match, stopped by a cap when it needs one.
struct Hostile {
    const char* name;
    std::string rule;
    std::string text;
};

std::string nested_groups(int depth) {
    return std::string(static_cast<size_t>(depth), '(') + "a" +
           std::string(static_cast<size_t>(depth), ')');
}

std::vector<Hostile> hostile_rules() {
    const std::string a30(30, 'a');
    return {
        {"NestedQuantifiers", "(a+)+b", a30},
        {"OverlappingAlternation", "(a|aa)+b", a30},
        {"NestedGroups5000", nested_groups(5000), "a"},
        {"FixedRepeatOfEmptyCapableGroup", "(a*){30}b", a30},
        {"FixedRepeatOfOptionalGroup", "(a?){30}a{30}b", a30 + "a"},
        {"BranchingRecursion", "((?1)|(?1)|a)*b", a30},
        {"BranchingWholeRecursion", "(?:(?R)|(?R)|a)b", a30},
        // A greedy repeat skips ways that arrive where earlier ones did: these two end on
        // their own; with a back-reference nothing is skipped and the budget stops it.
        {"EqualAlternatives", "(a|a)*b", a30},
        {"NestedStarsLongText", "(a*)*b", std::string(3000, 'a')},
        {"EqualAlternativesWithAReference", "(a|a)*b\\1", a30},
    };
}

void hostile(benchmark::State& state, const Hostile& hostile) {
    MatchRun run;
    for (auto _ : state) {
        RegexPattern pattern;
        pattern.compile(hostile.rule.data(), static_cast<int>(hostile.rule.size()), 0);
        MatchResult result = match_whole_text(pattern, hostile.text.c_str(), kPatternStepBudget,
                                              &run);
        if (result.size() > 0) {
            state.SkipWithError("a hostile rule matched");
        }
    }
    state.counters["status"] = run.status;
    state.counters["steps"] = static_cast<double>(run.steps);
    state.SetLabel(hostile.name);
}

void register_hostile() {
    const std::vector<Hostile> rules = hostile_rules();
    for (size_t i = 0; i < rules.size(); ++i) {
        const Hostile row = rules[i];
        benchmark::RegisterBenchmark(("Hostile/" + std::to_string(i)).c_str(),
                                     [row](benchmark::State& state) { hostile(state, row); })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (!corpus_holds()) {
        std::fprintf(stderr, "the engines or the corpus disagree: nothing timed\n");
        return 1;
    }
    register_engines();
    register_hostile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
