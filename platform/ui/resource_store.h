#pragma once
// The resources of the running program by kind and id, as the framework's resource calls
// find them in the module. The layer holds no table of its own: each program adds the
// tables built into it with add_resource_table before its first window (the payment
// library's windows add the library's when it is loaded, the assistant its own), so no
// program is ever served another's pictures. Later tables win on equal ids.

#include <string_view>
#include <vector>
#include <wx/bitmap.h>
#include <wx/cursor.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

struct EmbeddedResource;
struct EmbeddedResourceTable;

namespace platform::ui {

void add_resource_table(const EmbeddedResourceTable& table);

// The entries of one kind and id ("bitmap", "icon", "cursor", "gif"); an icon group has
// one entry per size. Empty when there is none.
std::vector<const EmbeddedResource*> find_resources(std::string_view kind, int id);
// The template files of every table.
std::vector<const EmbeddedResource*> template_resources();

// Decoded pictures; an invalid (not IsOk) result when the resource is missing or its bytes
// do not decode. Call these only once start_framework succeeded.
wxImage load_image(std::string_view kind, int id);
wxBitmap load_bitmap(int id);
// Decodes the bitmap now, while the thread has nothing else to do, for a window that is
// about to be made: the next load_bitmap(id) takes it instead of decoding. One bitmap is
// kept at a time (a later call replaces it). UI thread.
void preload_bitmap(int id);
// The same for a picture decoded elsewhere (decode_bitmap_apart): the next load_bitmap(id)
// makes its bitmap from it. Shares preload_bitmap's one place. UI thread.
void offer_bitmap(int id, wxImage picture);
// Decodes an embedded PNG bitmap on any thread, before or beside the framework's start
// (start_framework's beside_start): what load_bitmap would show. An invalid result when
// the bitmap is missing or no PNG or does not decode (load_bitmap then decodes as ever).
wxImage decode_bitmap_apart(int id);
// The bitmap id of a dialog template's background picture (its first control, a picture at
// 0, 0), 0 when it has none. Any thread.
int dialog_background_bitmap(int template_id);
// That picture, decoded as the dialog's window will draw it, through preload_bitmap.
void preload_dialog_background(int template_id);
// All sizes of an icon group, for a window's big and small icon.
wxIconBundle load_icon_group(int id);
// A cursor with its hot spot; wxNullCursor when missing.
wxCursor load_cursor(int id);

} // namespace platform::ui
