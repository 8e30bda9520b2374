#include "pattern/match_context.h"

int MatchContext::capture_at_or_below(int group, int record) {
    const int top = capture_count() - 1;
    if (record > top) {
        record = top;
    }
    int scanned = 0;
    for (int r = record; r >= 0; --r, ++scanned) {
        if (capture(r)[kCaptureGroup] == group) {
            charge(scanned / 16);
            return r;
        }
    }
    charge(scanned / 16);
    return -1;
}

int MatchContext::latest_capture(int group) {
    if (group < 0 || group >= capture_index.size()) {
        return -1;
    }
    const int index = capture_index[group];
    if (index < 0) {
        return -1;
    }
    return capture_at_or_below(group, index);
}
