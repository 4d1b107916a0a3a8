/*
 * Answers device queries from Linux system files and calls. The constructor first loads or creates
 * a persistent device id, then reads the hardware and system facts once, with fallbacks where a
 * source gives nothing. A new id is written to a temporary file, synced, and only then given its
 * final name, so a reader does not find a half-written id there. Network state and UTC offset are
 * worked out afresh on each call.
 */
#include "engine/platform/system_device_info.hpp"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/random.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "engine/platform/log.hpp"

#ifndef TL_APP_VERSION
#error "TL_APP_VERSION must be defined by the build"
#endif

namespace tl {

namespace {

constexpr const char* kDeviceIdFile = "/device_id";
constexpr size_t kDeviceIdBytes = 16;

// Also strips double quotes, which os-release puts around its values.
std::string Trim(std::string text) {
  const char* blanks = " \t\r\n\"";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Gives an empty string when the file cannot be opened, which callers treat like an empty file.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// The value of the first "name<sep>value" line of a key-value file such as /proc/cpuinfo.
std::string FindField(const std::string& path, const std::string& name, char separator) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find(separator);
    // Splits at the first separator only, so later ones stay in the value.
    if (at != std::string::npos && Trim(line.substr(0, at)) == name) return Trim(line.substr(at + 1));
  }
  return "";
}

// Accepts exactly what NewDeviceId produces, 32 lower-case hex digits. Changing one without the
// other would make stored ids count as damaged.
bool IsDeviceId(const std::string& text) {
  if (text.size() != kDeviceIdBytes * 2) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string NewDeviceId() {
  std::array<unsigned char, kDeviceIdBytes> bytes{};
  size_t filled = 0;
  while (filled < bytes.size()) {
    // May deliver fewer bytes than asked or be interrupted by a signal, so the loop continues from
    // what is already filled.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      Log::Error("No random source for the device id: ", std::strerror(errno));
      return "";
    }
    filled += static_cast<size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char b : bytes) {
    // High half first: byte 0xa7 becomes "a7".
    id += kHex[b >> 4];
    id += kHex[b & 0xf];
  }
  return id;
}

// Writes `content` to a new owner-only temporary file in `folder`, synced; returns its path or "".
std::string WriteTemporary(const std::string& folder, const std::string& content) {
  // mkstemp replaces the X's in place, so path then holds the real name. The file sits in the
  // target folder because link and rename cannot cross file systems.
  std::string path = folder + "/.device_id.XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return "";
  // A short write counts as a failure.
  const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()) &&
                       fsync(fd) == 0;
  // close comes first in the test so the descriptor is released even when writing failed.
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    return "";
  }
  return path;
}

// Syncing the file does not cover its name; the folder must be synced for the new entry to survive
// a power loss. Failure here is ignored.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

std::string LoadOrCreateDeviceId(const std::string& folder) {
  const std::string path = folder + kDeviceIdFile;
  const std::string stored = Trim(ReadSmallFile(path));
  if (IsDeviceId(stored)) return stored;
  // The file exists but held no valid id, as opposed to a first run where there is none.
  const bool damaged = access(path.c_str(), F_OK) == 0;

  const std::string id = NewDeviceId();
  // Without random bytes the id stays empty and nothing is stored.
  if (id.empty()) return id;
  const std::string temporary = WriteTemporary(folder, id + "\n");
  if (temporary.empty()) {
    Log::Warn("Cannot store the device id in ", folder, "; it lasts for this run only");
    return id;
  }
  if (damaged) {
    Log::Warn("The stored device id is damaged; a new one replaces it");
    // rename replaces the bad file in one step, which link would refuse to do.
    if (rename(temporary.c_str(), path.c_str()) != 0) unlink(temporary.c_str());
    SyncFolder(folder);
    return id;
  }
  // link() never replaces: when another instance stored its id first, both keep that one.
  const bool linked = link(temporary.c_str(), path.c_str()) == 0;
  // Removes only the temporary name; after a successful link the data lives on under the final
  // one.
  unlink(temporary.c_str());
  SyncFolder(folder);
  if (linked) return id;
  const std::string winner = Trim(ReadSmallFile(path));
  // link can also fail for other reasons, and then no valid id may be there to read, so this run
  // uses its own.
  return IsDeviceId(winner) ? winner : id;
}

std::string ReadOperatingSystem(const utsname& names) {
  const std::string kernel = std::string(names.sysname) + " " + names.release;
  const std::string pretty = FindField("/etc/os-release", "PRETTY_NAME", '=');
  return pretty.empty() ? kernel : pretty + " (" + kernel + ")";
}

int ReadMemoryMegabytes() {
  const std::string total = FindField("/proc/meminfo", "MemTotal", ':');  // "16318480 kB"
  const long kilobytes = std::strtol(total.c_str(), nullptr, 10);
  // Kilobytes to megabytes, rounded down: 16318480 / 1024 gives 15936.
  if (kilobytes > 0) return static_cast<int>(kilobytes / 1024);
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGE_SIZE);
  // Dividing by 1024 before multiplying keeps the product small: 4194304 pages of 4096 bytes give
  // 4096 * 4096 / 1024 = 16384 MB.
  return pages > 0 && pageSize > 0 ? static_cast<int>(pages / 1024 * pageSize / 1024) : 0;
}

}  // namespace

SystemDeviceInfo::SystemDeviceInfo(const std::string& dataFolderPath)
    : deviceId(LoadOrCreateDeviceId(dataFolderPath)) {
  // Zeroed, so the names read as empty strings if uname fails.
  utsname names{};
  uname(&names);
  systemMemorySize = ReadMemoryMegabytes();
  deviceModel = Trim(ReadSmallFile("/sys/class/dmi/id/product_name"));
  if (deviceModel.empty()) deviceModel = std::string("Linux ") + names.machine;
  operatingSystem = ReadOperatingSystem(names);
  processorType = FindField("/proc/cpuinfo", "model name", ':');
  if (processorType.empty()) processorType = names.machine;
  // hardware_concurrency may return 0 when the count is unknown.
  processorCount = std::max(1u, std::thread::hardware_concurrency());
}

void SystemDeviceInfo::SetScreen(int widthPx, int heightPx, float dotsPerInch) {
  screenWidth = widthPx;
  screenHeight = heightPx;
  dpi = dotsPerInch;
}

void SystemDeviceInfo::SetGraphicsDeviceName(std::string name) { graphicsDeviceName = std::move(name); }

std::string SystemDeviceInfo::AppVersion() const { return TL_APP_VERSION; }

NetworkReachability SystemDeviceInfo::InternetReachability() const {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
  bool reachable = false;
  // Walks with a separate pointer, since the list head is needed for freeifaddrs. It stops at the
  // first interface that is up, running, not loopback and has an IP address; no traffic is sent.
  for (const ifaddrs* entry = list; entry != nullptr && !reachable; entry = entry->ifa_next) {
    const unsigned flags = entry->ifa_flags;
    const bool up = (flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0 && (flags & IFF_LOOPBACK) == 0;
    // ifa_addr can be null for an interface without an address.
    const bool addressed = entry->ifa_addr != nullptr &&
                           (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
    reachable = up && addressed;
  }
  freeifaddrs(list);
  return reachable ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

int SystemDeviceInfo::UtcOffsetMinutes() const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return 0;
  // tm_gmtoff is in seconds east of UTC and includes daylight saving: 19800 becomes 330.
  return static_cast<int>(local.tm_gmtoff / 60);
}

}  // namespace tl
