/*
 * Keeps a token file and turns files dropped into an inbox folder into events. BeginFrame drives
 * both: it reports the token after SetAutoInitEnabled(true) once a listener is there, then reads
 * the inbox at intervals. PollInbox gathers the finished files first and then treats them one by
 * one: a good message is deleted and raised, a bad one goes to Reject, and one that cannot be read
 * stays in place for the next poll.
 */
#include "engine/services/push_client.hpp"

#include <sys/random.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/log.hpp"
#include "engine/storage/file_io.hpp"

namespace tl {

namespace {

namespace fs = std::filesystem;

bool IsToken(const std::string& text) {
  return text.size() == LocalPushClient::kTokenBytes * 2 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string NewToken() {
  unsigned char bytes[LocalPushClient::kTokenBytes];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    // getrandom may return fewer bytes than asked for, so the loop goes on until the buffer is
    // full; an error gives an empty token.
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n <= 0) return {};
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    // High half first: byte 175 is 10 * 16 + 15 and becomes af.
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 15]);
  }
  return token;
}

}  // namespace

LocalPushClient::LocalPushClient(Engine& engine, const std::string& dataDir)
    : engine_(engine), folder_(dataDir + "/push"), inbox_(dataDir + "/push/inbox") {
  std::error_code ec;
  fs::create_directories(inbox_, ec);
  ::chmod(folder_.c_str(), 0700);
}

const std::string& LocalPushClient::Token() {
  if (!token_.empty()) return token_;
  const std::string path = folder_ + "/token";
  const FileReadResult read = ReadFile(path);
  std::string stored = read.ok() ? read.bytes : std::string();
  while (!stored.empty() && std::isspace(static_cast<unsigned char>(stored.back()))) stored.pop_back();
  // A missing or cut short file fails this test and gets a new token.
  if (IsToken(stored)) {
    token_ = stored;
  } else {
    // The token stays the same across runs: the server keeps it to reach this device.
    token_ = NewToken();
    const FileStatus written = WriteFileAtomic(path, token_ + "\n", FileMode::OwnerOnly);
    if (!written.ok()) Log::Warn("The push token cannot be kept: ", written.message);
  }
  return token_;
}

void LocalPushClient::SetAutoInitEnabled(bool enabled) { reportToken_ = enabled; }

void LocalPushClient::BeginFrame() {
  if (reportToken_ && OnTokenReceived.HasListeners()) {
    reportToken_ = false;
    const std::string token = Token();
    if (!token.empty()) OnTokenReceived.Raise(token);
  }
  const double now = engine_.clock().realtimeSinceStartup();
  // Without a listener nothing is read and messages wait in their files. A read at 5.2 s makes the
  // next one due at 6.2 s.
  if (now < nextPoll_ || !OnMessageReceived.HasListeners()) return;
  nextPoll_ = now + kPollSeconds;
  PollInbox();
}

void LocalPushClient::Reject(const std::string& path, const std::string& why) {
  const fs::path rejected = fs::path(inbox_) / "rejected";
  std::error_code ec;
  fs::create_directories(rejected, ec);
  fs::rename(path, rejected / fs::path(path).filename(), ec);
  // A file that cannot be moved is deleted, or it would be rejected again at the next poll.
  if (ec) fs::remove(path, ec);
  Log::Warn("Push message ", fs::path(path).filename().string(), " set aside: ", why);
}

void LocalPushClient::PollInbox() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(inbox_, ec)) {
    // A file still being written is named *.tmp or starts with '.'; it is taken once renamed.
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && entry.path().extension() == ".json" && name[0] != '.') files.push_back(entry.path());
  }
  // Directory order is unspecified, so messages go by file name: 10.json comes before 9.json.
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string path = file.string();
    if (fs::file_size(file, ec) > kMaxMessageBytes) {
      Reject(path, "larger than " + std::to_string(kMaxMessageBytes) + " bytes");
      continue;
    }
    const FileReadResult read = ReadFile(path);
    if (!read.ok()) continue;
    const nlohmann::json message = nlohmann::json::parse(read.bytes, nullptr, false);
    const auto data = message.is_object() ? message.find("data") : message.end();
    if (data == message.end() || !data->is_object()) {
      Reject(path, "not a JSON object with a \"data\" object");
      continue;
    }
    PushMessage parsed;
    bool strings = true;
    for (const auto& [key, value] : data->items()) {
      // One entry that is not a text rejects the whole message, so listeners do not get part of
      // it.
      if (!value.is_string()) strings = false;
      if (strings) parsed.data[key] = value.get<std::string>();
    }
    if (!strings) {
      Reject(path, "its data entries are not all texts");
      continue;
    }
    // Deleted before the event, so a listener that polls the inbox itself does not meet this
    // message again.
    fs::remove(file, ec);
    OnMessageReceived.Raise(parsed);
  }
}

}  // namespace tl
