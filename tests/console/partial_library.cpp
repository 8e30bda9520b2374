// A libvemtora.so that lacks entries, for the console's missing-entry paths.

#include <cstdio>
#include <string>

typedef int (*JsonCb)(std::string);

#ifdef WITH_JSON_REGISTRATION
// Says on standard output that it ran: a console that lacks an entry must call nothing.
extern "C" __attribute__((visibility("default"))) int vemtora_responseJson_callback(JsonCb) {
    std::fputs("registered\n", stdout);
    std::fflush(stdout);
    return 1;
}
#endif

extern "C" __attribute__((visibility("default"))) int vemtora_unrelated_entry() { return 0; }
