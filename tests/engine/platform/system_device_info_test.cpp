/*
 * Checks the device facts reported on a real system, above all the identifier kept in a file named
 * device_id. Each test of the fixture works in its own temporary folder, which is removed
 * afterwards. New SystemDeviceInfo objects on the same folder stand for later runs of the app, so
 * what they agree on must have come from the disk.
 */
#include "engine/platform/system_device_info.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/fake_device_info.hpp"

namespace {

namespace fs = std::filesystem;

class SystemDeviceInfoTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so it needs a writable string, which
    // then holds the folder's path.
    std::string pattern = (fs::temp_directory_path() / "tl-device-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string ReadIdFile() const {
    std::ifstream in(folder + "/device_id");
    std::string id;
    in >> id;
    return id;
  }

  std::string folder;
};

TEST_F(SystemDeviceInfoTest, DeviceIdIsCreatedOnceAndKeptAcrossInstances) {
  // The object is gone at the end of the statement, so the next one cannot use a value kept in
  // memory.
  const std::string first = tl::SystemDeviceInfo(folder).DeviceUniqueIdentifier();
  const std::string second = tl::SystemDeviceInfo(folder).DeviceUniqueIdentifier();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(first, second);
  EXPECT_EQ(ReadIdFile(), first);
  // Only the owner may read or write the file; group and others get no access.
  EXPECT_EQ(fs::status(folder + "/device_id").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left

  std::string pattern = (fs::temp_directory_path() / "tl-device-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  EXPECT_NE(tl::SystemDeviceInfo(pattern).DeviceUniqueIdentifier(), first);  // another install, another id
  fs::remove_all(pattern);
}

TEST_F(SystemDeviceInfoTest, DamagedIdFileIsReplaced) {
  // The unnamed stream closes at the end of this statement, so the text is on disk before the
  // identifier is read.
  std::ofstream(folder + "/device_id") << "not-an-id";
  const std::string id = tl::SystemDeviceInfo(folder).DeviceUniqueIdentifier();
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(ReadIdFile(), id);
  // A third object returns the same value, so the replacement was stored and not just made up for
  // one call.
  EXPECT_EQ(tl::SystemDeviceInfo(folder).DeviceUniqueIdentifier(), id);
}

TEST_F(SystemDeviceInfoTest, MissingFolderStillGivesAnIdForThisRun) {
  // There is nowhere to store the identifier, so only its length is checked, not that it lasts.
  EXPECT_EQ(tl::SystemDeviceInfo(folder + "/missing").DeviceUniqueIdentifier().size(), 32u);
}

TEST_F(SystemDeviceInfoTest, ReadsTheSystemAndTakesTheWindowFromTheApp) {
  tl::SystemDeviceInfo device(folder);
  EXPECT_GT(device.SystemMemorySize(), 0);
  EXPECT_GE(device.ProcessorCount(), 1);
  EXPECT_FALSE(device.OperatingSystem().empty());
  EXPECT_FALSE(device.ProcessorType().empty());
  // The window size is 0 until the app passes it in through SetScreen.
  EXPECT_EQ(device.ScreenWidth(), 0);
  device.SetScreen(2048, 1536, 264.0f);
  EXPECT_EQ(device.ScreenWidth(), 2048);
  EXPECT_EQ(device.ScreenHeight(), 1536);
  EXPECT_FLOAT_EQ(device.Dpi(), 264.0f);
}

TEST(DeviceInfo, CurrentIsTheInstalledDeviceUntilItIsDestroyed) {
  // Remembered instead of written as a number, so the test does not depend on the default's width.
  const int fallbackWidth = tl::DeviceInfo::Current().ScreenWidth();
  {
    tl::FakeDeviceInfo fake;
    fake.screenWidth = 2400;
    tl::DeviceInfo::Install(&fake);
    EXPECT_EQ(tl::DeviceInfo::Current().ScreenWidth(), 2400);
  }
  EXPECT_EQ(tl::DeviceInfo::Current().ScreenWidth(), fallbackWidth);
}

}  // namespace
