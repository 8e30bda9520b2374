#pragma once
// The gateway logos in the folder "pic" of the program folder: one picture per gateway,
// named by its gate id and ".jpg", and "logo.tmp", one line without a line break holding
// the Base64 form of the logo list (the logo URLs of all gateways in list order, joined
// with nothing between them), which records what the folder holds.

#include <string>
#include <vector>

#include "gateway/records/login.h"

// The logo list of the gateways: their gate_logo texts in order, nothing between them.
std::string logo_list_of(const std::vector<GateInfo>& gates);

// 1 when "pic/logo.tmp" exists and its first line is exactly the Base64 form of the logo
// list, else 0 (also for an empty file, a line break after the text, or a first line
// longer than 10239 bytes).
int logo_list_unchanged(const std::string& logo_list);

// Writes the Base64 form of the logo list to "pic/logo.tmp" (folder created when missing)
// as a whole file; 1 when written, else 0.
int save_logo_list(const std::string& logo_list);

// Whether a gate id can stand as a plain file name: not empty, and no path separator,
// drive colon, parent-folder reference or zero byte.
bool is_plain_gate_id(const std::string& gate_id);
