/*
 * Compiles a pattern with PCRE2, matches it against the whole text and flattens the result into
 * start and end offsets, returning early with the later fields at their defaults when compiling or
 * matching fails.
 */
#include "pcre_reference.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace {

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct DataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

} // namespace

PcreOutcome pcre_match(const std::string& pattern, const std::string& text, unsigned options) {
    PcreOutcome outcome;
    int error = 0;
    PCRE2_SIZE offset = 0;
    std::unique_ptr<pcre2_code, CodeFree> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_ANCHORED | PCRE2_ENDANCHORED | options, &error, &offset, nullptr));
    if (!code) {
        return outcome;
    }
    outcome.compiled = true;
    std::unique_ptr<pcre2_match_data, DataFree> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                               text.size(), 0, 0, data.get(), nullptr);
    // Negative codes cover no match as well as errors such as a match limit that was hit.
    if (rc < 0) {
        return outcome;
    }
    outcome.matched = true;
    uint32_t top = 0;
    pcre2_pattern_info(code.get(), PCRE2_INFO_CAPTURECOUNT, &top);
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data.get());
    for (uint32_t g = 0; g <= top; ++g) {
        // rc is one above the highest group that was set: "(a)|(b)" on "a" gives 2, so group 2
        // becomes -1, -1.
        const bool set = static_cast<int>(g) < rc && vector[2 * g] != PCRE2_UNSET;
        outcome.groups.push_back(set ? static_cast<long>(vector[2 * g]) : -1);
        outcome.groups.push_back(set ? static_cast<long>(vector[2 * g + 1]) : -1);
    }
    return outcome;
}
