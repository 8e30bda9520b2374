// The shared library's own unit. Its code is the subsystem libraries, linked in whole; this
// file holds the checks that keep the face header and the exported entries in step, since
// hosts bind the entries by name through the types of service/vemtora.h.

#include <type_traits>

#include "service/vemtora.h"

static_assert(std::is_same_v<decltype(&vemtora_request), VemtoraRequestFn>);
static_assert(std::is_same_v<decltype(&vemtora_response_callback), VemtoraResponseCallbackFn>);
static_assert(
    std::is_same_v<decltype(&vemtora_responseJson_callback), VemtoraResponseJsonCallbackFn>);
