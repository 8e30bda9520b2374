// A libvemtora.so that lacks entries, for the console's missing-entry paths.

#include <string>

typedef int (*JsonCb)(std::string);

#ifdef WITH_JSON_REGISTRATION
extern "C" __attribute__((visibility("default"))) int vemtora_responseJson_callback(JsonCb) {
    return 1;
}
#endif

extern "C" __attribute__((visibility("default"))) int vemtora_unrelated_entry() { return 0; }
