// Short links: made for a signed-in player, only into the game's site, served as an escaped preview.
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>

#include <set>

#include "server/routes/links.hpp"
#include "server/security/crypto.hpp"

namespace tls::test {
namespace {

// Drives create_shortlink on a test server and then opens the address it returned, so that making
// a link and serving its page are checked together. IdOf joins the two halves: it keeps what
// follows the last slash of the short link, and the tests put that id behind /l/ again. The server
// tests each start their own TestServer and guest, so no link carries over between them. The last
// test needs no server and checks the id generator directly.
std::string IdOf(const std::string& shortLink) { return shortLink.substr(shortLink.rfind('/') + 1); }

TEST(LinkRoutes, APlayersLinkIntoTheSiteGetsAnUnguessableShortAddressWhosePageOpensTheGame) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const json made = Call(server, p, "create_shortlink",
                         {{"link", "https://tidelark.example/?type=refer&code=ABCDEFGH"}, {"title", "Vantro Tidelark"},
                          {"desc", "https://tidelark.example"}});
  ASSERT_EQ(made["response_code"], 1) << made.dump();
  const std::string shortLink = made["short_link"];
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // address begins with this prefix.
  EXPECT_EQ(shortLink.rfind("http://127.0.0.1:" + std::to_string(server.Port()) + "/l/", 0), 0u) << shortLink;
  const std::string id = IdOf(shortLink);
  EXPECT_TRUE(IsShortLinkId(id)) << id;

  const auto [status, page] = server.Get("/l/" + id);
  EXPECT_EQ(status, 200);
  EXPECT_NE(page.find("<title>Vantro Tidelark</title>"), std::string::npos) << page;
  // The game's own scheme receives only the query, from the question mark on, and its ampersand is
  // escaped for the attribute.
  EXPECT_NE(page.find("href=\"tidelark:?type=refer&amp;code=ABCDEFGH\""), std::string::npos) << page;
  EXPECT_NE(page.find("href=\"https://tidelark.example/?type=refer&amp;code=ABCDEFGH\""), std::string::npos);
  EXPECT_NE(page.find("og:image\" content=\"https://tidelark.example/logo.png\""), std::string::npos);

  // Asking again for the same link gives the same address; another link another one.
  EXPECT_EQ(Call(server, p, "create_shortlink", {{"link", "https://tidelark.example/?type=refer&code=ABCDEFGH"}})["short_link"],
            shortLink);
  const json other = Call(server, p, "create_shortlink", {{"link", "https://tidelark.example/?type=refer&code=XYZ"}});
  EXPECT_NE(other["short_link"], shortLink);
}

TEST(LinkRoutes, LinksOutsideTheSiteOrWithoutASessionAreRefused) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  // The second and third links begin with the site's exact text but go on to name another host, so
  // a plain prefix comparison would let them through.
  for (const std::string link : {"https://evil.example/?type=refer&code=AB", "https://tidelark.example.evil.com/x",
                                 "https://tidelark.exampleevil/", "javascript:alert(1)",
                                 "https://tidelark.example/?code=\"><script>", ""}) {
    EXPECT_NE(Call(server, p, "create_shortlink", {{"link", link}})["response_code"], 1) << link;
  }
  // The link itself would be accepted, so the refusal can come only from the lack of a session.
  const json anonymous = server.Post("create_shortlink", {{"link", "https://tidelark.example/?type=refer&code=AB"}});
  EXPECT_NE(anonymous["response_code"], 1);
  EXPECT_EQ(anonymous["status"], "UA");
}

TEST(LinkRoutes, ThePreviewEscapesWhatThePlayerSentAndUnknownAddressesAreNotFound) {
  TestServer server;
  const Player p = NewGuest(server, "phone");
  const json made = Call(server, p, "create_shortlink",
                         {{"link", "https://tidelark.example/?type=refer&code=AB"},
                          {"title", "<script>alert('x')</script>"}, {"desc", "Tom & \"Jerry\""}});
  ASSERT_EQ(made["response_code"], 1);
  const auto [status, page] = server.Get("/l/" + IdOf(made["short_link"]));
  ASSERT_EQ(status, 200);
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("Tom &amp; &quot;Jerry&quot;"), std::string::npos);

  // The first path has the form of an id but was never handed out; the others do not have that
  // form.
  for (const std::string path : {"/l/0000000000000000", "/l/short", "/l/../../etc/passwd", "/l/"}) {
    EXPECT_EQ(server.Get(path).first, 404) << path;
  }
}

TEST(LinkRoutes, IdsAreSixteenBase62SymbolsThatDoNotRepeat) {
  // The set drops duplicates, so 200 entries remain only if no id came twice.
  std::set<std::string> ids;
  for (int i = 0; i < 200; ++i) {
    const std::string id = RandomBase62(16);
    ASSERT_TRUE(IsShortLinkId(id)) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 200u);
}

}  // namespace
}  // namespace tls::test
