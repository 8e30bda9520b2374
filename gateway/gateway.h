#pragma once
// The gateway client: the one header through which other subsystems, the tests and
// outside checks reach it.

#include "gateway/codepage.h"
#include "gateway/digest.h"
#include "gateway/json_text.h"
#include "gateway/logger.h"
