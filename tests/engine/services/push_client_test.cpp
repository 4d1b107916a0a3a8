/*
 * Checks the push client that works from a local folder: it keeps a token in a file and turns JSON
 * files dropped into an inbox into messages. Everything happens in BeginFrame, which the tests
 * call by hand, and messages wait in the inbox until there is a subscriber.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/services/push_client.hpp"

#include "tests/engine/storage/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

class PushClientTest : public ::testing::Test {
 protected:
  // The stream fails silently if the inbox is missing, so build a client before the first call.
  // The temporary closes at the end of the statement, so the content is on disk before the next
  // frame.
  void Drop(const std::string& name, const std::string& content) {
    std::ofstream(folder / "push/inbox" / name) << content;
  }
  tl::testing::TempFolder temp;
  fs::path folder{temp.path};
  tl::Engine engine;
};

TEST_F(PushClientTest, TheTokenIsReportedOnEveryStartAndStaysTheSame) {
  std::vector<std::string> tokens;
  for (int start = 0; start < 2; ++start) {
    tl::LocalPushClient client(engine, folder.string());
    tl::Subscription sub = client.OnTokenReceived.Subscribe([&](const std::string& t) { tokens.push_back(t); });
    client.BeginFrame();  // auto-init is off: nothing yet
    client.SetAutoInitEnabled(true);
    client.BeginFrame();
    client.BeginFrame();
  }
  // Each of the two clients reports once, although both get a further frame after the first
  // report.
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].size(), 64u);
  EXPECT_EQ(tokens[0], tokens[1]);
  // The mask leaves just the permission bits, which must be read and write for the owner alone.
  EXPECT_EQ(fs::status(folder / "push/token").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PushClientTest, InboxFilesBecomeMessagesInNameOrderOnceSomeoneListensAndBadOnesAreSetAside) {
  tl::LocalPushClient client(engine, folder.string());
  Drop("2.json", R"({"data":{"dataString":"{\"data\":3}"}})");
  client.BeginFrame();  // nobody listens yet: the message waits
  EXPECT_TRUE(fs::exists(folder / "push/inbox/2.json"));

  Drop("1.json", R"({"data":{"dataString":"{\"data\":1}","title":"Missions"}})");
  Drop("3.json", "not json");
  Drop("4.json", R"({"data":{"dataString":5}})");
  Drop("5.json", R"({"data":{}})");
  Drop("note.txt", "ignored");
  Drop("6.json", std::string(tl::LocalPushClient::kMaxMessageBytes + 1, ' '));
  std::vector<std::string> got;
  tl::Subscription sub = client.OnMessageReceived.Subscribe([&](const tl::PushMessage& m) {
    // A message without dataString is still delivered, whereas one whose dataString is a number is
    // rejected.
    got.push_back(m.data.count("dataString") ? m.data.at("dataString") : "(none)");
  });
  client.BeginFrame();
  // One frame delivers all that wait, sorted by name: 1.json comes first although 2.json was
  // dropped earlier.
  EXPECT_EQ(got, (std::vector<std::string>{"{\"data\":1}", "{\"data\":3}", "(none)"}));
  for (const char* name : {"3.json", "4.json", "6.json"}) EXPECT_TRUE(fs::exists(folder / "push/inbox/rejected" / name)) << name;
  for (const char* name : {"1.json", "2.json", "5.json"}) EXPECT_FALSE(fs::exists(folder / "push/inbox" / name)) << name;
  // A file that is not .json is neither delivered nor moved.
  EXPECT_TRUE(fs::exists(folder / "push/inbox/note.txt"));
}

}  // namespace
