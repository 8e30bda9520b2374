// The pattern matcher against PCRE2 (interpreter and JIT) and std::regex on realistic code
// rules, and how fast the caps stop hostile rules.
//
//   build/normal/bin/pattern_bench --benchmark_counters_tabular=true

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "pattern/match_driver.h"
#include "pattern/pattern.h"

namespace {

// Code rules of the kind a gateway sends: fixed prefixes, digit classes, counted repeats,
// alternations; in the order of a sign-in reply's gateway list.
const char* const kRules[] = {
    "^1[0-5]\\d{16}$",                // wallet A: 18 digits, 10 to 15
    "^(2[5-9]|30)\\d{14,22}$",        // wallet B: 16 to 24 digits, 25 to 30
    "^62\\d{17}$",                    // bank QR code
    "^(10|11|12|13|14|15)\\d{16}$",   // wallet A, older rule
    "^18\\d{16}$",                    // wallet C
    "^91\\d{16}$",                    // wallet D
    "^0[1-3]\\d{17}$",                // digital currency wallet
    "^78\\d{14}$",                    // prepaid card, paid with a password
    "^79\\d{16}$",                    // membership card
    "^M\\d{10}$",                     // store membership
    "^[A-Z]{3}\\d{9}$",               // insurance card
    "^(GC|GIFT)[0-9A-F]{12}$",        // gift card
    "^(\\d{4}[ -]?){3}\\d{4}$",       // card number typed with separators
    "^(4|5[1-5]|62)\\d{14,17}$",      // bank card
    "^\\d{16,19}$",                   // any bank card
};

// Codes a cash desk scans or types: most match one rule, some none.
const char* const kCodes[] = {
    "134567890123456789", "281234567890123456", "6212345678901234567", "181234567890123456",
    "911234567890123456", "021234567890123456789", "7812345678901234", "791234567890123456",
    "M0012345678",        "ABC123456789",       "GIFT0123456789AB",    "1234 5678 9012 3456",
    "4123456789012345",   "6222021234567890123", "12345",              "ABCDEFGHIJKLMNOPQR",
    "301234567890123456789012", "1234-5678-9012-3456", "0000000000000000000", "999",
};

constexpr int kRuleCount = sizeof kRules / sizeof kRules[0];
constexpr int kCodeCount = sizeof kCodes / sizeof kCodes[0];

std::vector<std::unique_ptr<RegexPattern>> compile_ours() {
    std::vector<std::unique_ptr<RegexPattern>> patterns;
    for (const char* rule : kRules) {
        patterns.emplace_back(new RegexPattern());
        patterns.back()->compile(rule, static_cast<int>(std::strlen(rule)), 0);
    }
    return patterns;
}

struct Pcre {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    Pcre(const char* rule, bool jit) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rule), PCRE2_ZERO_TERMINATED,
                             PCRE2_ANCHORED | PCRE2_ENDANCHORED, &error, &offset, nullptr);
        if (jit) {
            pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        }
        data = pcre2_match_data_create_from_pattern(code, nullptr);
    }
    ~Pcre() {
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
    bool match(const char* text) const {
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text), std::strlen(text), 0, 0,
                           data, nullptr) >= 0;
    }
};

// Which rule each code chooses: the first that matches, as the cashier dialog walks them.
template <typename Match>
int choose_all(Match match) {
    int chosen = 0;
    for (int c = 0; c < kCodeCount; ++c) {
        for (int r = 0; r < kRuleCount; ++r) {
            if (match(r, kCodes[c])) {
                chosen += r + 1;
                break;
            }
        }
    }
    return chosen;
}

void BM_Corpus_Ours(benchmark::State& state) {
    const auto patterns = compile_ours();
    for (auto _ : state) {
        benchmark::DoNotOptimize(choose_all([&](int r, const char* code) {
            MatchResult result = patterns[r]->match_exact(code);
            return result.size() > 0 && result[0] != 0;
        }));
    }
}
BENCHMARK(BM_Corpus_Ours);

void pcre_corpus(benchmark::State& state, bool jit) {
    std::vector<std::unique_ptr<Pcre>> patterns;
    for (const char* rule : kRules) {
        patterns.emplace_back(new Pcre(rule, jit));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            choose_all([&](int r, const char* code) { return patterns[r]->match(code); }));
    }
}
void BM_Corpus_Pcre2Interpreter(benchmark::State& state) { pcre_corpus(state, false); }
void BM_Corpus_Pcre2Jit(benchmark::State& state) { pcre_corpus(state, true); }
BENCHMARK(BM_Corpus_Pcre2Interpreter);
BENCHMARK(BM_Corpus_Pcre2Jit);

void BM_Corpus_StdRegex(benchmark::State& state) {
    std::vector<std::regex> patterns;
    for (const char* rule : kRules) {
        patterns.emplace_back(rule);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(choose_all(
            [&](int r, const char* code) { return std::regex_match(code, patterns[r]); }));
    }
}
BENCHMARK(BM_Corpus_StdRegex);

// As the cashier dialog does it: each rule compiled afresh for each scanned code.
void BM_CompileAndMatch_Ours(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(choose_all([&](int r, const char* code) {
            RegexPattern pattern;
            pattern.compile(kRules[r], static_cast<int>(std::strlen(kRules[r])), 0);
            MatchResult result = pattern.match_exact(code);
            return result.size() > 0 && result[0] != 0;
        }));
    }
}
BENCHMARK(BM_CompileAndMatch_Ours);

void BM_CompileAndMatch_Pcre2Interpreter(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(choose_all([&](int r, const char* code) {
            Pcre pattern(kRules[r], false);
            return pattern.match(code);
        }));
    }
}
BENCHMARK(BM_CompileAndMatch_Pcre2Interpreter);

void BM_CompileAndMatch_StdRegex(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(choose_all([&](int r, const char* code) {
            return std::regex_match(code, std::regex(kRules[r]));
        }));
    }
}
BENCHMARK(BM_CompileAndMatch_StdRegex);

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
    };
}

void BM_Hostile(benchmark::State& state) {
    const Hostile hostile = hostile_rules()[static_cast<size_t>(state.range(0))];
    state.SetLabel(hostile.name);
    MatchRun run;
    for (auto _ : state) {
        RegexPattern pattern;
        pattern.compile(hostile.rule.data(), static_cast<int>(hostile.rule.size()), 0);
        MatchResult result = match_whole_text(pattern, hostile.text.c_str(), kPatternStepBudget,
                                              &run);
        benchmark::DoNotOptimize(result.size());
    }
    state.counters["status"] = run.status;
    state.counters["steps"] = static_cast<double>(run.steps);
}
BENCHMARK(BM_Hostile)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

} // namespace
