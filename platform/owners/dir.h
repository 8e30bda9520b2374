#pragma once
// The owner of a folder listing from opendir.

#include <dirent.h>
#include <memory>

struct DirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirClose>;
