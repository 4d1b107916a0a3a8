/*
 * Parses a JSON voice line and renders it by running a speech program as a child process. Parse
 * admits only known fields within fixed limits. Render writes the text to one temporary file,
 * passes its name and the settings as arguments, waits for the child to exit and decodes the WAV
 * it left in a second file. Whatever temporary files Render made are removed when it returns.
 */
#include "tools/bake/voice_line.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

extern char** environ;

namespace tl::bake {
namespace {

bool IsVoiceName(std::string_view name) {
  if (name.empty() || name.size() > 64) {
    return false;
  }
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '+' || c == '_';
    if (!plain) {
      return false;
    }
  }
  // The name becomes an argument of its own after -v, so a leading dash could be read as another
  // option.
  return name.front() != '-';
}

bool ReadInt(const nlohmann::json& doc, const char* name, int low, int high, int& out, std::string& error) {
  const auto found = doc.find(name);
  if (found == doc.end()) {
    return true;
  }
  // An integer type is required, so 160.0 is refused as well as "160"; the range is tested on 64
  // bits before narrowing to int.
  if (!found->is_number_integer() || found->get<std::int64_t>() < low || found->get<std::int64_t>() > high) {
    error = std::string(name) + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  out = static_cast<int>(found->get<std::int64_t>());
  return true;
}

// Removes the files of one render however it ends.
struct TempFiles {
  // A path must be added as soon as its file exists, as the destructor knows only these. Removal
  // through an error_code does not throw for a file that is already gone.
  std::vector<std::string> paths;
  ~TempFiles() {
    std::error_code ignored;
    for (const auto& path : paths) {
      std::filesystem::remove(path, ignored);
    }
  }
};

std::string MakeTempFile(const std::string& dir, const char* suffix, std::string& error) {
  std::string pattern = dir + "/voice-XXXXXX" + suffix;
  // mkstemps replaces the six X characters in place, so it needs a writable, null-terminated
  // buffer, and the suffix length to find them.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = mkstemps(buffer.data(), static_cast<int>(std::strlen(suffix)));
  if (fd < 0) {
    error = "cannot make a temporary file in " + dir + ": " + std::strerror(errno);
    return {};
  }
  // Only the descriptor is closed; the empty file stays and holds the name until it is written to.
  close(fd);
  return std::string(buffer.data());
}

}  // namespace

std::optional<VoiceLine> VoiceLine::Parse(std::string_view json, std::string& error) {
  const auto doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "voice line is not a JSON object";
    return std::nullopt;
  }
  for (const auto& [name, value] : doc.items()) {
    if (name != "text" && name != "voice" && name != "speed" && name != "pitch" && name != "amplitude") {
      error = name + " is not a known field";
      return std::nullopt;
    }
  }
  VoiceLine line;
  const auto text = doc.find("text");
  if (text == doc.end() || !text->is_string() || text->get_ref<const std::string&>().empty() ||
      text->get_ref<const std::string&>().size() > kMaxTextLength) {
    error = "text must be a string of 1 to " + std::to_string(kMaxTextLength) + " bytes";
    return std::nullopt;
  }
  line.text = text->get<std::string>();
  if (const auto voice = doc.find("voice"); voice != doc.end()) {
    if (!voice->is_string() || !IsVoiceName(voice->get_ref<const std::string&>())) {
      error = "voice must be an espeak-ng voice name such as \"en-us\"";
      return std::nullopt;
    }
    line.voice = voice->get<std::string>();
  }
  if (!ReadInt(doc, "speed", 80, 450, line.speed, error) || !ReadInt(doc, "pitch", 0, 99, line.pitch, error) ||
      !ReadInt(doc, "amplitude", 0, 200, line.amplitude, error)) {
    return std::nullopt;
  }
  return line;
}

bool VoiceLine::Render(const std::string& program, const std::string& tempDir, PcmAudio& audio,
                       std::string& error) const {
  TempFiles temp;
  const std::string textPath = MakeTempFile(tempDir, ".txt", error);
  if (textPath.empty()) {
    return false;
  }
  temp.paths.push_back(textPath);
  const std::string wavPath = MakeTempFile(tempDir, ".wav", error);
  if (wavPath.empty()) {
    return false;
  }
  temp.paths.push_back(wavPath);
  {
    // The enclosing block closes the stream, and so flushes the text, before the child opens the
    // file.
    std::ofstream out(textPath, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
      error = "cannot write " + textPath;
      return false;
    }
  }

  std::vector<std::string> args{program, "-v", voice, "-s", std::to_string(speed), "-p", std::to_string(pitch),
                                "-a", std::to_string(amplitude), "-w", wavPath, "-f", textPath};
  // argv holds pointers into the strings of args, so args must not change between here and the
  // spawn. The list has to end with a null pointer.
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const bool searchPath = program.find('/') == std::string::npos;
  const int spawned = searchPath ? posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ)
                                 : posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // posix_spawn returns the error number instead of setting errno, hence strerror(spawned).
    error = "cannot run " + program + ": " + std::strerror(spawned);
    return false;
  }
  int status = 0;
  // A signal can interrupt the wait with EINTR before the child has ended, so the wait is started
  // again.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      error = "lost " + program + ": " + std::strerror(errno);
      return false;
    }
  }
  // A child killed by a signal has no exit code, so WIFEXITED must be tested first.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = program + " failed (status " + std::to_string(status) + ")";
    return false;
  }

  std::ifstream in(wavPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // A WAV that decodes but holds no samples counts as a failure too.
  if (!WavCodec::Decode(bytes.str(), audio, error) || audio.samples.empty()) {
    error = program + " wrote no usable sound: " + error;
    return false;
  }
  return true;
}

}  // namespace tl::bake
