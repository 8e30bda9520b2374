#include "platform/ui/resource_store.h"

#include <mutex>
#include <string>
#include <system_error>
#include <wx/icon.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/ui/dialog_template.h"
#include "resources/resources.h"

namespace platform::ui {
namespace {

std::mutex g_mutex;

std::vector<const EmbeddedResourceTable*>& tables() {
    static std::vector<const EmbeddedResourceTable*> list;
    return list;
}

wxImage decode(const EmbeddedResource& entry) {
    wxMemoryInputStream stream(entry.data, entry.size);
    wxImage image;
    // wx reports an undecodable stream through its log; that is no error of ours to show.
    wxLogNull quiet;
    // The type is found by asking the registered image handlers, so a format decodes only after
    // its handler was added.
    if (!image.LoadFile(stream, wxBITMAP_TYPE_ANY)) {
        return wxImage();
    }
    return image;
}

} // namespace

// Keeps the table's address, so the table must outlive the store's use of it. Adding the same
// table again changes nothing, not even its place in the search order.
void add_resource_table(const EmbeddedResourceTable& table) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const EmbeddedResourceTable* known : tables()) {
        if (known == &table) {
            return;
        }
    }
    tables().push_back(&table);
}

std::vector<const EmbeddedResource*> find_resources(std::string_view kind, int id) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // the last table that has the id wins, as a program's own resources come first
    for (auto it = tables().rbegin(); it != tables().rend(); ++it) {
        // Starts empty for each table, so entries of two tables never mix: if an older table has
        // three sizes of icon 5 and a newer one has a single size, only that one is returned.
        std::vector<const EmbeddedResource*> found;
        for (std::size_t i = 0; i < (*it)->count; ++i) {
            const EmbeddedResource& entry = (*it)->entries[i];
            if (entry.id == id && kind == entry.kind) {
                found.push_back(&entry);
            }
        }
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

// Unlike find_resources, no table hides another here: the templates of all tables come back,
// oldest table first, even when ids repeat.
std::vector<const EmbeddedResource*> template_resources() {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::vector<const EmbeddedResource*> found;
    for (const EmbeddedResourceTable* table : tables()) {
        for (std::size_t i = 0; i < table->count; ++i) {
            if (std::string_view(table->entries[i].kind) == "template") {
                found.push_back(&table->entries[i]);
            }
        }
    }
    return found;
}

wxImage load_image(std::string_view kind, int id) {
    std::vector<const EmbeddedResource*> found = find_resources(kind, id);
    if (found.empty()) {
        return wxImage();
    }
    // an icon group: the largest size stands for the group
    const EmbeddedResource* best = found.front();
    wxImage image = decode(*best);
    for (std::size_t i = 1; i < found.size(); ++i) {
        wxImage other = decode(*found[i]);
        // Any entry that decodes replaces one that did not, and after that only a wider one wins:
        // widths 16, 48, 32 give 48. Of equal widths the first stays.
        if (other.IsOk() && (!image.IsOk() || other.GetWidth() > image.GetWidth())) {
            image = other;
        }
    }
    return image;
}

namespace {

// One picture ready for the window about to be made: a bitmap decoded on the UI thread, or
// a picture decoded elsewhere and offered. Only the UI thread touches it.
struct Preloaded {
    int id = 0;
    wxBitmap bitmap;
    wxImage picture;
};

Preloaded& preloaded() {
    static Preloaded entry;
    return entry;
}

} // namespace

wxBitmap load_bitmap(int id) {
    Preloaded& ready = preloaded();
    if (ready.id == id && id != 0) {
        Preloaded taken = std::move(ready);
        ready = Preloaded();
        if (taken.bitmap.IsOk()) {
            return taken.bitmap;
        }
        if (taken.picture.IsOk()) {
            return wxBitmap(taken.picture);
        }
    }
    wxImage image = load_image("bitmap", id);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

void preload_bitmap(int id) {
    Preloaded& ready = preloaded();
    if (ready.id == id && (ready.bitmap.IsOk() || ready.picture.IsOk())) {
        return;
    }
    ready = Preloaded();
    wxImage image = load_image("bitmap", id);
    if (image.IsOk()) {
        ready.id = id;
        ready.bitmap = wxBitmap(image);
    }
}

// load_image's decode without the UI thread's things: a PNG handler of its own (the
// registered list may still be filling while the toolkit starts; it refuses bytes that are
// no PNG by their signature) and no log lines (a log target belongs to the UI thread).
wxImage decode_bitmap_apart(int id) {
    std::vector<const EmbeddedResource*> found = find_resources("bitmap", id);
    if (found.size() != 1) {
        return wxImage();
    }
    wxImage image;
    wxPNGHandler png;
    wxMemoryInputStream stream(found.front()->data, found.front()->size);
    if (!png.LoadFile(&image, stream, false)) {
        return wxImage();
    }
    return image;
}

void offer_bitmap(int id, wxImage picture) {
    if (id == 0 || !picture.IsOk()) {
        return;
    }
    Preloaded& ready = preloaded();
    ready = Preloaded();
    ready.id = id;
    ready.picture = std::move(picture);
}

int dialog_background_bitmap(int template_id) {
    std::string error;
    const DialogTemplate* dialog = find_dialog_template(template_id, error);
    if (!dialog || dialog->controls.empty()) {
        return 0;
    }
    const ControlTemplate& first = dialog->controls.front();
    if (first.kind == ControlKind::Picture && first.x == 0 && first.y == 0 &&
        !first.has(style::kNotify)) {
        return first.bitmap;
    }
    return 0;
}

void preload_dialog_background(int template_id) {
    if (const int bitmap = dialog_background_bitmap(template_id); bitmap != 0) {
        preload_bitmap(bitmap);
    }
}

wxIconBundle load_icon_group(int id) {
    wxIconBundle bundle;
    for (const EmbeddedResource* entry : find_resources("icon", id)) {
        wxImage image = decode(*entry);
        // A size that does not decode is left out and the others still load; the bundle is empty
        // when none does.
        if (image.IsOk()) {
            wxIcon icon;
            icon.CopyFromBitmap(wxBitmap(image));
            bundle.AddIcon(icon);
        }
    }
    return bundle;
}

wxCursor load_cursor(int id) {
    std::vector<const EmbeddedResource*> found = find_resources("cursor", id);
    if (found.empty()) {
        return wxNullCursor;
    }
    wxImage image = decode(*found.front());
    if (!image.IsOk()) {
        return wxNullCursor;
    }
    // wxCursor reads the hot spot from the image's options, so they must be set before it is
    // built. A negative coordinate becomes 0, the left or top edge.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X,
                    found.front()->hot_x < 0 ? 0 : found.front()->hot_x);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y,
                    found.front()->hot_y < 0 ? 0 : found.front()->hot_y);
    return wxCursor(image);
}

} // namespace platform::ui
