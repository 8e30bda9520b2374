#pragma once
// The pieces of the service calls that depend on the clock, as pure functions.

#include <ctime>
#include <string>

// "%Y%m%d%H%M%S" of the local time followed by the milliseconds as "%d" (0 to 999).
std::string request_timestamp(std::time_t seconds, int milliseconds);
// The masked form of a password in log lines.
constexpr const char* kPasswordMask = "******";
