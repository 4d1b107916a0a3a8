/*
 * Checks how the storage folder is chosen and created. A table supplies an explicit path and
 * values for two environment variables, and one parameterised test sets them up, opens the folder
 * and compares the outcome with the expected path, or with a failure. Paths in the table are
 * written against a marker and expanded once the temporary folder exists, because its name is not
 * known when the table is built. A separate test covers a plain file that already sits at the
 * requested path.
 */
#include "engine/storage/data_folder.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <optional>
#include <ostream>
#include <string>

#include "engine/storage/file_io.hpp"
#include "tests/engine/storage/temp_folder.hpp"

namespace {

// Sets or clears an environment variable for one test and restores it afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* variable, std::optional<std::string> value) : name(variable) {
    // The old value is copied into a string, since a later setenv may invalidate the pointer that
    // getenv returned.
    if (const char* old = getenv(variable)) saved = old;
    if (value) setenv(variable, value->c_str(), 1);
    else unsetenv(variable);
  }
  ~ScopedEnv() {
    if (saved) setenv(name, saved->c_str(), 1);
    else unsetenv(name);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the callers pass literals.
  const char* name;
  std::optional<std::string> saved;
};

struct FolderCase {
  const char* what;
  std::string explicitPath;                // relative to the temporary folder; "" for none
  std::optional<std::string> xdgDataHome;  // "@" stands for the temporary folder
  std::optional<std::string> home;
  std::string expected;                    // relative to the temporary folder; "" for an error
  friend void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.what; }
};

// With root "/tmp/r", "@/xdg" becomes "/tmp/r/xdg"; "relative/xdg" and "" come back unchanged.
std::string Expand(const std::string& text, const std::string& root) {
  return text.empty() || text[0] != '@' ? text : root + text.substr(1);
}

class DataFolderOpen : public ::testing::TestWithParam<FolderCase> {};

TEST_P(DataFolderOpen, ResolvesAndCreatesTheFolderOwnerOnly) {
  const FolderCase& c = GetParam();
  tl::testing::TempFolder root;
  // Both variables are declared after the temporary folder, so they are restored before that
  // folder is deleted.
  ScopedEnv xdg("XDG_DATA_HOME", c.xdgDataHome ? std::optional(Expand(*c.xdgDataHome, root.path)) : std::nullopt);
  ScopedEnv home("HOME", c.home ? std::optional(Expand(*c.home, root.path)) : std::nullopt);

  const tl::DataFolderResult opened = tl::DataFolder::Open(Expand(c.explicitPath, root.path));

  if (c.expected.empty()) {
    EXPECT_FALSE(opened.ok()) << c.what;
    EXPECT_FALSE(opened.folder.has_value());
    return;
  }
  ASSERT_TRUE(opened.ok()) << c.what << ": " << opened.status.message;
  const std::string& path = opened.folder->persistentDataPath();
  EXPECT_EQ(path, root.path + c.expected) << c.what;
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  // The mask keeps just the permission bits, as st_mode also holds the file type.
  EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
  EXPECT_TRUE(tl::WriteFileAtomic(path + "/mydata.dat", "x").ok());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataFolderOpen,
    ::testing::Values(
        FolderCase{"explicit folder, trailing slashes dropped", "@/given//", "@/xdg", "@/home", "/given"},
        FolderCase{"explicit nested folder", "@/a/b/c", std::nullopt, std::nullopt, "/a/b/c"},
        FolderCase{"XDG data home", "", "@/xdg", "@/home", "/xdg/tidelark"},
        FolderCase{"relative XDG data home is ignored", "", "relative/xdg", "@/home",
                   "/home/.local/share/tidelark"},
        FolderCase{"no XDG data home", "", std::nullopt, "@/home", "/home/.local/share/tidelark"},
        FolderCase{"neither variable", "", std::nullopt, std::nullopt, ""}));

TEST(DataFolder, AFileInThePlaceOfTheFolderIsAnError) {
  tl::testing::TempFolder root;
  ASSERT_TRUE(tl::WriteFileAtomic(root.path + "/occupied", "x").ok());
  const tl::DataFolderResult opened = tl::DataFolder::Open(root.path + "/occupied");
  EXPECT_FALSE(opened.ok());
}

}  // namespace
