// The layer's tests draw with the payment library's artwork and read its templates, as the
// library's windows do: the table joins the layer's resources when the test program loads,
// as it does when the library loads.

#include "platform/ui/resource_store.h"
#include "resources/resources.h"

namespace {

const bool g_libraryArtwork = [] {
    platform::ui::add_resource_table(library_resources());
    return true;
}();

} // namespace
