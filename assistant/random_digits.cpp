#include "assistant/random_digits.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <sys/random.h>

namespace {

// Fills the buffer from the kernel's pool; getrandom only blocks before the pool is seeded
// at boot, and a signal may cut a read short.
void fill_random(unsigned char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t n = getrandom(buffer + done, size - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // else: no source at all (a kernel before 3.17); fall back to the stream device
            FILE* device = std::fopen("/dev/urandom", "rb");
            size_t got = device ? std::fread(buffer + done, 1, size - done, device) : 0;
            if (device) {
                std::fclose(device);
            }
            done += got;
            if (got == 0) {
                return; // nothing to read: the zero bytes stay, still a valid text
            }
        }
    }
}

} // namespace

std::string random_digits(size_t count) {
    std::string digits;
    while (digits.size() < count) {
        unsigned char bytes[32];
        fill_random(bytes, sizeof bytes);
        for (unsigned char byte : bytes) {
            // 250 is the largest multiple of 10 below 256: no digit is favoured
            if (byte < 250 && digits.size() < count) {
                digits += static_cast<char>('0' + byte % 10);
            }
        }
    }
    return digits;
}

std::string new_merchant_order_id(std::time_t at) {
    static std::mutex mutex;
    static std::set<std::string> issued;
    std::tm local{};
    localtime_r(&at, &local);
    char stamp[32];
    size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S", &local);
    std::string prefix = "P" + std::string(stamp, n);
    std::lock_guard<std::mutex> lock(mutex);
    for (;;) {
        std::string id = prefix + random_digits(5);
        if (issued.insert(id).second) {
            return id;
        }
    }
}
