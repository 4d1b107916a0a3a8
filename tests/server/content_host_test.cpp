/*
 * Checks that content is served from one folder and nothing outside it, first by calling
 * ContentHost::Open directly and then through a running server's /content/ address. An opened file
 * hands out a descriptor, its size and a content type, while a refused path gives an empty result,
 * which the server turns into 404.
 */
#include "server/http/content_host.hpp"
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace tls::test {
namespace {

TEST(ContentHost, ServesFilesInsideTheFolderOnly) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "content/images");
  std::ofstream(dir.Path() / "content/images/a.png") << "png";
  std::ofstream(dir.Path() / "secret.txt") << "secret";
  // The link lies inside the folder and its target exists, so refusing it means the host looks at
  // where a link leads.
  std::filesystem::create_symlink(dir.Path() / "secret.txt", dir.Path() / "content/link.txt");
  ContentHost host(dir.Path() / "content");

  const auto file = host.Open("images/a.png");
  ASSERT_TRUE(file);
  char bytes[8] = {};
  EXPECT_EQ(::read(file->Fd(), bytes, sizeof bytes), 3);
  EXPECT_EQ(std::string(bytes), "png");
  EXPECT_EQ(file->Size(), 3u);
  EXPECT_EQ(file->ContentType(), "image/png");
  // images/./a.png would resolve to the file opened above, so it is refused for the form of its
  // path, not for being absent.
  for (const char* path : {"../secret.txt", "images/../../secret.txt", "/etc/passwd", "link.txt", "images",
                           "images/./a.png", "images\\a.png", "missing.png"}) {
    EXPECT_FALSE(host.Open(path)) << path;
  }
}

TEST(ContentHost, TheServerAnswersEscapesWithNotFound) {
  TestServer server;
  std::ofstream(server.DataDir() / "content" / "bundle.bin") << "bytes";
  EXPECT_EQ(server.Get("/content/bundle.bin"), std::make_pair(200, std::string("bytes")));
  // %2e%2e decodes to two dots, so both requests aim one folder above content.
  EXPECT_EQ(server.Get("/content/%2e%2e/tidelark.db").first, 404);
  EXPECT_EQ(server.Get("/content/../tidelark.db").first, 404);
}

}  // namespace
}  // namespace tls::test
