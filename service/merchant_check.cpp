/*
 * Settles which merchant id an operation runs under, stopping at the first check that fails.
 */
#include "service/merchant_check.h"

#include "service/softpos_interface.h"

namespace {

void configuration_error(const char* text) {
    show_message_box_hooked(gbk_text("配置错误"), gbk_text(text));
}

} // namespace

bool check_operation_merchant(const ClientConfig& config, std::string& mer_id) {
    if (config.mer_ids.empty()) {
        configuration_error("配置文件中未定义商户号，请联系管理员");
        return false;
    }
    if (mer_id.empty()) {
        // front() is valid because an empty list returned above; the caller's id stays replaced
        // even when a later check fails.
        mer_id = config.mer_ids.front();
    }
    if (!SoftposInterface::is_configured_merchant(config, mer_id)) {
        configuration_error("商户号不正确，请联系管理员");
        return false;
    }
    return g_gatewayClient.check_merchant_key_file(mer_id) != 0; // false: it showed its box
}
