// Double of the insurance-card library: the entry InsuranceTrans. It writes the two texts it
// received to "<library>.strin" and "<library>.add_info" and answers from its script:
// "<library>.strout" goes into the 1024-byte answer buffer and "<library>.resp_add_info" into
// the 4096-byte one, each as it stands (at most the buffer and a few bytes past it, as a
// careless library might). It returns 0.

#include <algorithm>
#include <cstring>
#include <string>

#include "tests/fakes/outside_libraries/script_files.h"

namespace {

constexpr std::size_t kRespAddInfoSize = 4096;
constexpr std::size_t kStroutSize = 1024;
constexpr std::size_t kMostPastTheBuffer = 16;

void answer_into(const char* what, char* buffer, std::size_t size) {
    const std::string scripted = fakeoutside::read_side_file(what);
    std::memcpy(buffer, scripted.data(), std::min(scripted.size(), size + kMostPastTheBuffer));
}

} // namespace

extern "C" __attribute__((visibility("default"))) int InsuranceTrans(const char* strin,
                                                                    const char* add_info,
                                                                    char* resp_add_info,
                                                                    char* strout) {
    using namespace fakeoutside;
    count_call();
    write_side_file("strin", strin, std::strlen(strin));
    write_side_file("add_info", add_info, std::strlen(add_info));
    answer_into("resp_add_info", resp_add_info, kRespAddInfoSize);
    answer_into("strout", strout, kStroutSize);
    return 0;
}
