#include "tests/fakes/gateway/fake_gateway.h"

#include <gtest/gtest.h>

namespace fakegw {
namespace {

TEST(FakeGatewayStart, Answers) {
    FakeGateway gateway;
    PostResult result = gateway.post(gateway.http_url(), "/pay", "{}");
    ASSERT_TRUE(result.ok) << result.error;
}

}  // namespace
}  // namespace fakegw
