#pragma once
// The gateway logos in the folder "pic" of the program folder: one picture per gateway,
// named by its gate id and ".jpg", and "logo.tmp", one line without a line break holding
// the Base64 form of the logo list (the logo URLs of all gateways in list order, joined
// with nothing between them), which records what the folder holds.

#include <cstddef>
#include <string>
#include <vector>

#include "gateway/records/login.h"

// The largest logo picture accepted; a gateway logo is a small picture.
constexpr size_t kLogoCap = 1u << 20;
// The cashier waits for the sign-in, logos included, and cannot close that wait: all logo
// downloads of one sign-in together take at most this.
constexpr long kLogoTimeLimitMs = 20000;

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

// Brings the folder "pic" up to date with the gateways of a "0000" sign-in: when the logo
// list is unchanged, logs "No Update for logos" and stops; otherwise empties the folder and
// downloads each gateway's logo (http or https, at most kLogoCap bytes, into a temporary
// file renamed when complete) as "<gate id>.jpg", logging each failure and going on. All
// downloads together stop at time_limit_ms; the pictures not fetched by then are left for
// the next sign-in. The logo list file is written only when every download succeeded, so
// a failure is retried at the next sign-in. A gate id that cannot stand as a plain file
// name gets no picture. ca_file: the CA file HTTPS trusts, empty for the system's store.
void refresh_logo_cache(const std::vector<GateInfo>& gates, const std::string& ca_file,
                        long time_limit_ms = kLogoTimeLimitMs);
