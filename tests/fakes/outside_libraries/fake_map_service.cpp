// Double of the Ping An channel library: the entry MapService over its two fixed-layout
// records. It writes the 5389-byte request it received to "<library>.request" and answers
// from its script: "<library>.answer" is copied into the answer record as it stands (at
// most the record and a few bytes past it, as a careless library might), "<library>.result"
// holds the integer it returns (0 when missing).

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/fakes/outside_libraries/script_files.h"

namespace {

constexpr std::size_t kRequestSize = 5389;
constexpr std::size_t kAnswerSize = 5655;
constexpr std::size_t kMostPastTheAnswer = 16;

} // namespace

extern "C" __attribute__((visibility("default"))) int MapService(char* request, char* answer) {
    using namespace fakeoutside;
    count_call();
    write_side_file("request", request, kRequestSize);
    const std::string scripted = read_side_file("answer");
    std::memcpy(answer, scripted.data(),
                std::min(scripted.size(), kAnswerSize + kMostPastTheAnswer));
    const std::string result = read_side_file("result");
    return result.empty() ? 0 : std::atoi(result.c_str());
}
