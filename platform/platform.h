#pragma once
// The small layer in place of the Windows framework: the one header through which other
// subsystems reach it (the windows have a face of their own: platform/ui/ui.h).
//
//   codepage.h         GBK <-> UTF-8 (gbk_to_utf8, utf8_to_gbk, gbk_text)
//   cstring.h          CString, the framework's text in the local code page
//   dynamic_library.h  dlopen handles
//   files.h            files and folders, whole-file writes
//   process.h          child processes, the running-process check
//   program_paths.h    exe_dir, exe_path, log_dir, FileUtil and g_fileUtil
//
// The owners of library handles (platform/owners/: BIO, EVP, X509, TLS, curl, FILE, DIR)
// bring their library's header, so this face leaves them out; a file that uses the library
// includes its owner directly.

#include "platform/codepage.h"
#include "platform/cstring.h"
#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program_paths.h"
