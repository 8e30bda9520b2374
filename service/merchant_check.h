#pragma once
// The checks every operation runs on its merchant before it signs in: merchants configured,
// the request's merchant among them (an empty id standing for the first configured one), its
// key file present. A failed check has shown its "配置错误" box (or the key-file check its
// own), which answered the host. Host thread only.

#include <string>

#include "gateway/gateway.h"

// mer_id: the request's merchant id; on success the id the operation goes on with.
bool check_operation_merchant(const ClientConfig& config, std::string& mer_id);
