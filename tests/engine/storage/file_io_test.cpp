/*
 * Exercises atomic file writing and reading against the real file system. The success path writes
 * twice to one name and checks bytes, permissions and the number of entries in the folder. The
 * failure path is a table: each case first gets an intact record, then arranges an obstacle and
 * attempts a write, and the shared test body verifies the error kind, the old content and that
 * nothing extra was left behind.
 */
#include "engine/storage/file_io.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "tests/engine/storage/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;

// A failed stat gives 0, which none of the expected modes equals, so a missing file fails the
// comparison. The mask also keeps the set-id and sticky bits, so a stray one would show up.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Counts direct children without descending, which is how a temporary file left beside the target
// is noticed.
size_t EntriesIn(const std::string& folder) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WriteFileAtomic, ReplacesTheContentWithTheRequestedPermissions) {
  tl::testing::TempFolder folder;
  const std::string path = folder.path + "/mydata.dat";

  ASSERT_TRUE(tl::WriteFileAtomic(path, "first", tl::FileMode::Shared).ok());
  EXPECT_EQ(ModeOf(path), 0644u);
  // The length is given because construction from a bare literal would stop at the embedded zero
  // byte; the seven bytes are s, e, zero, c, o, n, d.
  ASSERT_TRUE(tl::WriteFileAtomic(path, std::string("se\0cond", 7), tl::FileMode::OwnerOnly).ok());
  EXPECT_EQ(ModeOf(path), 0600u);  // a rewrite tightens a file that was shared before

  const tl::FileReadResult read = tl::ReadFile(path);
  ASSERT_TRUE(read.ok()) << read.status.message;
  EXPECT_EQ(read.bytes, std::string("se\0cond", 7));
  EXPECT_EQ(EntriesIn(folder.path), 1u);
}

TEST(ReadFile, MissingFileIsNotFound) {
  tl::testing::TempFolder folder;
  const tl::FileReadResult read = tl::ReadFile(folder.path + "/none.dat");
  EXPECT_EQ(read.status.error, tl::FileError::NotFound);
  EXPECT_FALSE(read.status.message.empty());
}

struct FailureCase {
  const char* what;
  tl::FileError expected;
  bool needsUnprivileged;  // root writes to read-only folders anyway
  size_t entriesAfter;     // the target, and whatever the case placed beside it
  std::function<void(const std::string& folder)> arrange;
  std::function<tl::FileStatus(const std::string& target)> write;
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }
};

class WriteFileAtomicFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(WriteFileAtomicFailure, LeavesTheOldTargetAndNoTemporary) {
  const FailureCase& c = GetParam();
  if (c.needsUnprivileged && geteuid() == 0) GTEST_SKIP() << "running as root";
  tl::testing::TempFolder folder;
  const std::string target = folder.path + "/record.dat";
  ASSERT_TRUE(tl::WriteFileAtomic(target, "old record", tl::FileMode::OwnerOnly).ok());
  c.arrange(folder.path);

  const tl::FileStatus status = c.write(target);
  // Write permission returns before the checks, because one case takes it away and the temporary
  // folder could not delete its content without it.
  chmod(folder.path.c_str(), 0700);

  EXPECT_EQ(status.error, c.expected) << c.what << ": " << status.message;
  EXPECT_FALSE(status.message.empty());
  EXPECT_EQ(tl::ReadFile(target).bytes, "old record") << c.what;
  EXPECT_EQ(EntriesIn(folder.path), c.entriesAfter) << c.what;
}

tl::FileStatus WriteLarge(const std::string& target) {
  return tl::WriteFileAtomic(target, std::string(4096, 'x'));
}

// The kernel refuses to grow a file past the limit, so the write fails half-way.
tl::FileStatus WriteLargeWithFileSizeLimit(const std::string& target) {
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Far below the 4096 bytes that WriteLarge sends, and only the soft limit is lowered, so an
  // unprivileged process may raise it again afterwards.
  small.rlim_cur = 100;  // bytes
  // By default this signal ends the process; when it is ignored, the write call returns an error
  // instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  tl::FileStatus status = WriteLarge(target);
  // The limit is lifted before the signal handler is put back, so the default action cannot strike
  // in between.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  return status;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriteFileAtomicFailure,
    ::testing::Values(
        FailureCase{"write fails half-way", tl::FileError::NoSpace, false, 1, [](const std::string&) {},
                    WriteLargeWithFileSizeLimit},
        FailureCase{"folder not writable", tl::FileError::AccessDenied, true, 1,
                    [](const std::string& folder) { chmod(folder.c_str(), 0500); }, WriteLarge},
        FailureCase{"folder missing", tl::FileError::NotFound, false, 1, [](const std::string&) {},
                    [](const std::string& target) {
                      return tl::WriteFileAtomic((fs::path(target).parent_path() / "gone" / "x.dat").string(), "new");
                    }},
        FailureCase{"rename refused: a folder is in the way", tl::FileError::IoError, false, 2,
                    [](const std::string& folder) { fs::create_directory(folder + "/in-the-way"); },
                    [](const std::string& target) {
                      // A regular file cannot be renamed over a directory. The two entries
                      // expected afterwards are the old record and that directory.
                      return tl::WriteFileAtomic((fs::path(target).parent_path() / "in-the-way").string(), "new");
                    }}));

}  // namespace
