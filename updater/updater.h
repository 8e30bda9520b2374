#pragma once
// The updater: asks the update service whether a new version exists, downloads and checks
// the offered files into the program folder's "update" folder, and installs them once no
// console runs. The one header through which the program and the tests reach it.

#include "updater/install.h"
#include "updater/update_checker.h"
#include "updater/update_files.h"
#include "updater/update_run.h"
