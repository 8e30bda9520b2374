#pragma once
// The small layer in place of the Windows framework (no windows: see platform/ui/ui.h).

#include "platform/codepage.h"
#include "platform/cstring.h"
#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/process.h"
