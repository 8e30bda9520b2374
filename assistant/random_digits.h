#pragma once
// Nonces and order-id digits from the system's strong random source.

#include <ctime>
#include <string>

// count decimal digits, each uniform, from getrandom(2); never from a generator seeded with
// the clock, so two texts drawn within one second differ as any two draws do.
std::string random_digits(size_t count);

// A merchant order id: "P", the local time of at as "%Y%m%d%H%M%S" and five random digits
// (20 characters). Never the same twice within the process: a drawn id that was handed out
// before is drawn again.
std::string new_merchant_order_id(std::time_t at);
