/*
 * Checks the way a link takes into the game: the service filters it by scheme and length, holds a
 * launch link until there is a subscriber, and receives links from a second start over a Unix
 * socket. The service tests drive an engine by hand, since links are reported while its frames
 * run, and the socket tests call LinkSocket directly. Sockets are made inside a temporary folder,
 * so the tests never meet a running game.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/services/deep_link_service.hpp"
#include "engine/services/link_socket.hpp"

#include "tests/engine/storage/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

/// A private folder for sockets, removed afterwards.
class SocketFolder : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (folder / name).string(); }
  tl::testing::TempFolder temp;
  // Built from temp.path, so temp has to stay declared above it.
  fs::path folder{temp.path};
};

TEST(DeepLinkService, TakesOnlyTheGamesOwnSchemeWithinTheLengthLimit) {
  struct Case {
    std::string link;
    bool accepted;
  };
  // The prefix "tidelark:?" has 10 characters, so cutting 10 letters gives a link of exactly
  // kMaxLinkLength, which is accepted, while the uncut one is 10 over and refused.
  const std::string longQuery(tl::DeepLinkService::kMaxLinkLength, 'a');
  // The scheme is matched without regard to case and as a whole, so tidelarkx fails. Nothing after
  // the colon, or a space in the link, is refused as well.
  for (const Case& c : {Case{"tidelark:?type=refer&code=AB12", true}, Case{"TideLark://open?type=refer", true},
                        Case{"https://tidelark.example/?type=refer", false}, Case{"tidelarkx:?a=b", false},
                        Case{"tidelark:", false}, Case{"tidelark:?code=A B", false},
                        Case{"tidelark:?" + longQuery.substr(10), true}, Case{"tidelark:?" + longQuery, false}}) {
    EXPECT_EQ(tl::DeepLinkService::IsAcceptedLink(c.link), c.accepted) << c.link.substr(0, 60);
  }
}

TEST(DeepLinkService, TheLaunchLinkIsReportedOnceWhenSomeoneListens) {
  tl::Engine engine;
  auto& links = engine.EnsureModule<tl::DeepLinkService>(engine);
  links.SetLaunchLink("tidelark:?type=refer&code=AB12");
  engine.TickFrames(3);  // nobody listens yet: it waits
  std::vector<std::string> got;
  tl::Subscription sub = links.OnLinkReceived.Subscribe([&](const std::string& l) { got.push_back(l); });
  engine.TickFrames(3);
  // A foreign scheme is dropped by Receive even with a subscriber present, so the list keeps its
  // single entry.
  links.Receive("mailto:someone@example.com");
  EXPECT_EQ(got, std::vector<std::string>{"tidelark:?type=refer&code=AB12"});
  EXPECT_FALSE(links.hasLaunchLink());
}

TEST_F(SocketFolder, ASecondStartHandsItsLinkToTheRunningGame) {
  tl::Engine engine;
  auto& links = engine.EnsureModule<tl::DeepLinkService>(engine);
  const std::string path = Path("run/game.sock");
  std::string error;
  ASSERT_TRUE(links.ListenForForwardedLinks(path, error)) << error;
  // The struct keyword is needed because stat also names the function.
  struct stat info {};
  ASSERT_EQ(::stat((folder / "run").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  std::vector<std::string> got;
  tl::Subscription sub = links.OnLinkReceived.Subscribe([&](const std::string& l) { got.push_back(l); });
  // The second start waits for the first to take the link, so the frames run beside it.
  bool forwarded = false;
  std::thread second([&] { forwarded = tl::LinkSocket::Forward(path, "tidelark:?type=refer&code=ZX9"); });
  engine.TickUntil([&] { return !got.empty(); }, 600);
  // The other thread writes forwarded, so it may be read only after the join.
  second.join();
  EXPECT_TRUE(forwarded);
  EXPECT_EQ(got, std::vector<std::string>{"tidelark:?type=refer&code=ZX9"});

  tl::LinkSocket another;
  // links still holds this path, so a second listener has to fail rather than take the socket
  // over.
  EXPECT_FALSE(another.Listen(path, error));
  EXPECT_NE(error.find("another game listens"), std::string::npos) << error;
}

TEST_F(SocketFolder, NothingListeningMeansTheLinkStaysWithTheNewStartAndAStaleSocketIsReplaced) {
  const std::string path = Path("game.sock");
  EXPECT_FALSE(tl::LinkSocket::Forward(path, "tidelark:?type=refer&code=AB12"));
  {
    // A socket file left by a game that ended without cleaning up.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
    // Binding creates the file and closing the descriptor leaves it there, so the path exists with
    // nobody behind it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  ::chmod(folder.c_str(), 0700);
  // Listen refuses a folder that others can enter, hence the mode set just above.
  tl::LinkSocket socket;
  std::string error;
  EXPECT_TRUE(socket.Listen(path, error)) << error;
}

TEST_F(SocketFolder, AFolderOthersCanEnterIsRefused) {
  // The umask limits the mode a new folder gets, so chmod sets it explicitly afterwards.
  fs::create_directories(folder / "open");
  ::chmod((folder / "open").c_str(), 0777);
  tl::LinkSocket socket;
  std::string error;
  EXPECT_FALSE(socket.Listen(Path("open/game.sock"), error));
  EXPECT_NE(error.find("not a folder of this user's alone"), std::string::npos) << error;
}

TEST(LinkSocket, EachDataFolderHasASocketOfItsOwn) {
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
  const std::string a = tl::LinkSocket::PathFor("/home/a/.local/share/tidelark");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(a.rfind("/run/user/1234/tidelark-", 0), 0u) << a;
  EXPECT_EQ(a, tl::LinkSocket::PathFor("/home/a/.local/share/tidelark"));
  EXPECT_NE(a, tl::LinkSocket::PathFor("/home/a/second-account"));
  ::unsetenv("XDG_RUNTIME_DIR");
  // Without the variable the socket goes to a folder under /tmp that carries the user id.
  EXPECT_EQ(tl::LinkSocket::PathFor("/x").rfind("/tmp/tidelark-" + std::to_string(::getuid()) + "/", 0), 0u);
}

}  // namespace
