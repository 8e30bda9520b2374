#pragma once
// The window layer: what the system's windows expect of the Windows framework, on
// wxWidgets 3.2 with GTK 3. Only dialogs/, the programs and the window tests include it.
//
//   framework.h       start the framework on demand (also in a host that is no wx program)
//   dialog.h          CDialog, result codes, dialog keys, bound controls
//   dialog_template.h templates as data: kinds, styles, dialog units
//   open_dialogs.h    the dialogs that have a window; the default owner
//   picture_ctrl.h    picture control with a window of its own (clicks, painting)
//   picture_header.h  a picture's pixel size from its header, before it is decoded
//   owner_drawn_key.h the window of an owner-drawn key: hover, held mouse, space bar, focus
//   static_ctrl.h     text static: drawn over the artwork, its ink kept inside
//   edit_ctrl.h       edit that takes its template height
//   ui_timer.h        UI-thread timers for controls that animate
//   look.h            COLORREF colours, point fonts of mapped faces, GBK <-> wxString
//   resource_store.h  bitmaps, icons, cursors and animations by resource id
//   dialog_probe.h    timers as the window test rig sees them

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_probe.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/edit_ctrl.h"
#include "platform/ui/framework.h"
#include "platform/ui/look.h"
#include "platform/ui/open_dialogs.h"
#include "platform/ui/owner_drawn_key.h"
#include "platform/ui/picture_ctrl.h"
#include "platform/ui/picture_header.h"
#include "platform/ui/resource_store.h"
#include "platform/ui/static_ctrl.h"
#include "platform/ui/ui_timer.h"
