// A store that fails mid-service: the player is told to try again, and the operator is told which
// store failed.
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>

namespace tls::test {
namespace {

class FailingStore final : public Store {
 public:
  // The work is never called, so no handler code that needs a Tx runs; the server sees only the
  // error, as when the database cannot be reached.
  StoreError Run(TxMode, const std::function<void(Tx&)>&) override { return StoreError::Unavailable; }
  std::string Describe() const override { return "sqlite:/srv/tidelark/tidelark.db"; }
};

TEST(StoreFailure, TheReplyAsksToRetryAndTheLogNamesTheStore) {
  TempDir dir;
  FailingStore store;
  const Rules rules = TestRules();
  OutboxMailer mailer(dir.Path() / "outbox");
  ManualClock clock(kStartTime);
  GameServerOptions options;
  options.apiKey = kApiKey;
  // Built directly on the failing store, with a manual clock and an outbox in a temporary folder.
  // Handle is then called without a network in between, so the reply and the stderr text come from
  // this one request.
  GameServer server(options, store, rules, mailer, clock);
  const auto form = Form::FromPairs({{"app_ver", "1"}, {"device_id", "phone"}, {"platform", "1"}});
  ASSERT_TRUE(form);

  testing::internal::CaptureStderr();
  const GameServer::Outcome outcome = server.Handle("play_as_guest", *form, "", kApiKey);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(outcome.reply["status"], "E");
  EXPECT_EQ(outcome.reply["msg"], "The server is busy. Please try again.");
  EXPECT_NE(log.find("sqlite:/srv/tidelark/tidelark.db"), std::string::npos) << log;
  EXPECT_NE(log.find("play_as_guest"), std::string::npos) << log;
}

}  // namespace
}  // namespace tls::test
