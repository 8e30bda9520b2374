#include "gateway/gateway_client.h"

GatewayClient g_gatewayClient;

// Every text starts empty; key files are read with a pass-phrase callback that refuses
// (see crypto), so nothing here prepares a prompt.
GatewayClient::GatewayClient() = default;
