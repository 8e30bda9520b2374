/*
 * Searches the capture stack downward for a group's nearest record, charging one step for every 16
 * records passed over.
 */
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
