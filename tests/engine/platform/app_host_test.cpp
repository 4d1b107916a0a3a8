/*
 * Checks the calls an app makes to its surroundings: opening addresses, quitting and using the
 * clipboard. Current() gives the installed object, and destroying that object brings the default
 * back, so the tests install theirs inside a block and look again after it.
 */
#include "engine/platform/app_host.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/platform/clipboard.hpp"
#include "engine/platform/fake_app_host.hpp"
#include "engine/platform/memory_clipboard.hpp"
#include "engine/platform/system_app_host.hpp"

namespace {

struct UrlCase {
  std::string url;
  bool openable;
  // The test library prints a parameter through this; the cut keeps the 9000-letter address out of
  // test listings.
  friend void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.url.substr(0, 40); }
};

class AppHostUrls : public testing::TestWithParam<UrlCase> {};

TEST_P(AppHostUrls, AcceptsOnlyWebAndMailAddresses) {
  EXPECT_EQ(tl::AppHost::IsOpenableUrl(GetParam().url), GetParam().openable) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppHostUrls,
    testing::Values(UrlCase{"https://example.com/terms", true}, UrlCase{"HTTP://example.com", true},
                    UrlCase{"http://127.0.0.1:8080/?a=1#x", true},
                    UrlCase{"mailto:help@example.com?subject=Hi%20there", true},
                    UrlCase{"https://", false}, UrlCase{"http:///path", false}, UrlCase{"mailto:", false},
                    UrlCase{"file:///etc/passwd", false}, UrlCase{"javascript:alert(1)", false},
                    UrlCase{"--help", false}, UrlCase{"", false},
                    UrlCase{"https://example.com/a b", false}, UrlCase{"https://example.com/\n", false},
                    UrlCase{"https://example.com/" + std::string(9000, 'a'), false}));

TEST(SystemAppHost, ReportsAnOpenerThatCannotStartAndRefusesBadAddresses) {
  int quits = 0;
  tl::SystemAppHost missing([&] { ++quits; }, "/nonexistent/opener");
  EXPECT_FALSE(missing.OpenUrl("https://example.com"));
  // The command "true" just exits with success, so opening works here without starting a browser.
  tl::SystemAppHost present([&] { ++quits; }, "true");
  EXPECT_TRUE(present.OpenUrl("https://example.com"));
  EXPECT_FALSE(present.OpenUrl("file:///etc/passwd"));
  present.Quit();
  // Both hosts share the counter, so 1 means that only the Quit call counted.
  EXPECT_EQ(quits, 1);
}

TEST(AppHost, InstalledHostServesUntilDestroyed) {
  EXPECT_FALSE(tl::AppHost::Current().OpenUrl("https://example.com"));  // the default refuses
  {
    tl::FakeAppHost fake;
    tl::AppHost::Install(&fake);
    EXPECT_TRUE(tl::AppHost::Current().OpenUrl("mailto:a@b.c"));
    tl::AppHost::Current().Quit();
    EXPECT_EQ(fake.openedUrls, std::vector<std::string>{"mailto:a@b.c"});
    EXPECT_EQ(fake.quitCount, 1);
  }
  EXPECT_FALSE(tl::AppHost::Current().OpenUrl("https://example.com"));
}

TEST(Clipboard, DefaultKeepsTextAndAnInstalledOneTakesOver) {
  tl::Clipboard::Current().SetText("REF123");
  EXPECT_EQ(tl::Clipboard::Current().GetText(), "REF123");
  {
    tl::MemoryClipboard other;
    tl::Clipboard::Install(&other);
    // The new clipboard starts empty, which shows that the default's text is not carried over. The
    // default keeps that text meanwhile, as the last check proves.
    EXPECT_EQ(tl::Clipboard::Current().GetText(), "");
  }
  EXPECT_EQ(tl::Clipboard::Current().GetText(), "REF123");
}

}  // namespace
