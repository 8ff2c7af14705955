/*
 * Checks that a handler registered before Start() is reachable over plain HTTP at the port the
 * server reports, with the body that the handler set.
 */
#include "support/http_test_server.h"

#include <gtest/gtest.h>

namespace pm::test {
namespace {

TEST(TestHttpServer, ServesOnAnEphemeralLoopbackPort) {
  TestHttpServer server;
  server.server().Get("/ping",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
  server.Start();
  ASSERT_GT(server.port(), 0);
  httplib::Client client("127.0.0.1", server.port());
  auto res = client.Get("/ping");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "pong");
}

}  // namespace
}  // namespace pm::test
