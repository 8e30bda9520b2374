#pragma once
// The length limit of the payment password, card password and mobile edits: a text longer
// than the limit is cut to it in one write, so the change notification that the write
// raises finds nothing more to do (a long paste costs one write, not one per character).

#include "platform/platform.h"
#include "platform/ui/ui.h"

// Cuts edit id of dialog to at most limit bytes of the local code page when it is longer
// (in whole characters: a double-byte character is never split), then puts the caret at
// the end and scrolls it into view. Call it from the edit's change notification.
void keep_edit_within(CDialog& dialog, int id, int limit);
