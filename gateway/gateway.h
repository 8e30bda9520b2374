#pragma once
// The gateway client: the one header through which other subsystems reach it. No library
// header (jsoncpp, libcurl, OpenSSL, iconv) comes through it; what the operations share
// among themselves (the envelope, keys and ciphers, the gateway list reader, the logo cache)
// stays behind it.
//
//   gateway_client.h  GatewayClient, g_gatewayClient, ClientConfig: configuration, key file,
//                     the sixteen server operations
//   records/          the operations' request and reply records with their g_ instances,
//                     and the host answer records they fill (host_answers.h)
//   logger.h          write_log and the log level texts (log_levels.h)
//   message_box.h     the hook through which the client shows its one box
//   config_file.h     the key=value format of every configuration file
//   http_client.h     HttpClient and download_to_file
//   digest.h          Base64, SHA-1, MD5
//   rsa_sign.h        SHA1withRSA signatures with PEM key files
//   sign_string.h     sign_content_build
//   log_masks.h       the secret members of a request or reply masked for a log line
//   json_text.h       the project's one styled JSON writer, a reader that never throws
//   map_service.h     the outside MapService request record from a pay reply's "params"
//
// Through it come too the platform layer's helpers that the system counts as the gateway
// client's: code pages (gbk_to_utf8, utf8_to_gbk) and program paths (exe_dir, exe_path,
// log_dir, g_fileUtil).

#include "gateway/config_file.h"
#include "gateway/digest.h"
#include "gateway/gateway_client.h"
#include "gateway/http_client.h"
#include "gateway/json_text.h"
#include "gateway/log_masks.h"
#include "gateway/logger.h"
#include "gateway/map_service.h"
#include "gateway/message_box.h"
#include "gateway/records/bankcard.h"
#include "gateway/records/bonus.h"
#include "gateway/records/cert.h"
#include "gateway/records/host_answers.h"
#include "gateway/records/invoice.h"
#include "gateway/records/login.h"
#include "gateway/records/member.h"
#include "gateway/records/notify.h"
#include "gateway/records/onsite.h"
#include "gateway/records/pay.h"
#include "gateway/records/query.h"
#include "gateway/records/refund.h"
#include "gateway/records/revoke.h"
#include "gateway/rsa_sign.h"
#include "gateway/sign_string.h"
#include "platform/platform.h"
