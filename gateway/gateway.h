#pragma once
// The gateway client: the one header through which other subsystems, the tests and
// outside checks reach it.

#include "gateway/codepage.h"
#include "gateway/crypto.h"
#include "gateway/digest.h"
#include "gateway/envelope.h"
#include "gateway/gateway_client.h"
#include "gateway/http_client.h"
#include "gateway/json_text.h"
#include "gateway/logger.h"
#include "gateway/records/bankcard.h"
#include "gateway/records/bonus.h"
#include "gateway/records/cert.h"
#include "gateway/records/invoice.h"
#include "gateway/records/login.h"
#include "gateway/records/member.h"
#include "gateway/records/notify.h"
#include "gateway/records/onsite.h"
#include "gateway/records/pay.h"
#include "gateway/records/query.h"
#include "gateway/records/refund.h"
#include "gateway/records/revoke.h"
