// Test child: sleeps argv[2] milliseconds (default 0), touches argv[3] when given, exits argv[1].
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/owners/file.h"

int main(int argc, char** argv) {
    int code = argc > 1 ? std::atoi(argv[1]) : 0;
    int ms = argc > 2 ? std::atoi(argv[2]) : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (argc > 3) {
        FilePtr touched(std::fopen(argv[3], "w"));
    }
    return code;
}
