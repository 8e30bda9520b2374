/*
 * Finds a group's record by walking the capture stack downward from a given index. Also keeps the
 * hash table of repeat arrivals, keyed by record and position. An arrival first makes room, then
 * probes linearly until it meets its own key or an empty slot.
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
            // One step per 16 records passed over; a hit after fewer than 16 is free.
            charge(scanned / 16);
            return r;
        }
    }
    charge(scanned / 16);
    return -1;
}

namespace {

unsigned slot_hash(int record, int position) {
    return static_cast<unsigned>(record) * 0x9E3779B1u ^ static_cast<unsigned>(position) * 0x85EBCA77u;
}

} // namespace

bool RepeatArrivals::arrive(int record, int position, int count, bool any_count) {
    // Keeps the table at most half full, so the probe loop below is sure to meet an empty slot and
    // end: 64 slots hold 32 entries, and the next arrival doubles them.
    if (2 * (used_ + 1) > static_cast<int>(slots_.size())) {
        grow();
    }
    const unsigned mask = static_cast<unsigned>(slots_.size()) - 1;
    for (unsigned i = slot_hash(record, position) & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.record < 0) {
            slot = Slot{record, position, count};
            ++used_;
            return true;
        }
        if (slot.record == record && slot.position == position) {
            // With 5 noted, arriving with 3 lowers the note and returns true; a later 4 is
            // refused.
            if (any_count || slot.count <= count) {
                return false;
            }
            slot.count = count;
            return true;
        }
    }
}

void RepeatArrivals::grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{-1, 0, 0});
    const unsigned mask = static_cast<unsigned>(slots_.size()) - 1;
    for (const Slot& slot : old) {
        if (slot.record < 0) {
            continue;
        }
        unsigned i = slot_hash(slot.record, slot.position) & mask;
        while (slots_[i].record >= 0) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}
