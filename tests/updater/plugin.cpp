// A shared object that a test process keeps mapped while the updater replaces it; built
// twice, with PLUGIN_VALUE 1 and 2. The table gives it pages of code and data worth mapping.

namespace {

int table[4096];

int fill() {
    for (int i = 0; i < 4096; ++i) {
        table[i] = (i * 7 + PLUGIN_VALUE) % 4096;
    }
    return 0;
}

const int filled = fill();

} // namespace

extern "C" __attribute__((visibility("default"))) int plugin_value() {
    int sum = filled;
    for (int i = 0; i < 4096; ++i) {
        sum += table[i] - (i * 7 + PLUGIN_VALUE) % 4096;
    }
    return sum + PLUGIN_VALUE;
}
