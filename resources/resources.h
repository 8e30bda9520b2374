#pragma once
// The artwork and dialog templates built into the programs, and the one header through
// which the window layer reaches them: plain tables of bytes that the build makes from the
// files in resources/ (see embed.cmake). Tables are constant data; nothing runs when a
// program or the library is loaded.

#include <cstddef>

struct EmbeddedResource {
    const char* kind;          // "bitmap", "icon", "cursor", "gif" or "template"
    int id;                    // resource id; 0 for a template file
    const unsigned char* data; // the file's bytes (PNG, GIF or template text)
    std::size_t size;
    int hot_x; // a cursor's hot spot, else -1
    int hot_y;
    const char* name; // the file it came from, for messages
};

struct EmbeddedResourceTable {
    const EmbeddedResource* entries;
    std::size_t count;
};

// The payment library's resources: its artwork and its dialog templates.
const EmbeddedResourceTable& library_resources();
// The assistant's resources.
const EmbeddedResourceTable& assistant_resources();
