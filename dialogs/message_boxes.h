#pragma once
// The modal message and failure boxes through which the library shows its user-visible
// errors. Each returns once the box was closed (OK key, Enter or Esc) and its answers to
// the host were delivered. parent may be null: the box is then owned by the dialog shown
// last. When no window can be shown (no display), the box's absence is logged with its
// texts and the host still gets the box's answers.

#include <wx/window.h>

#include "platform/platform.h"

// CDlgGeneralFailure: title over text.
void show_message_box(const CString& title, const CString& text, wxWindow* parent);
// CDlgFailure: "交易失败" over reason; code is kept by the box but never shown.
void show_failure_box(const CString& code, const CString& reason, wxWindow* parent);
