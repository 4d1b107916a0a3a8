#pragma once
// Runs the real tidelark-server on 127.0.0.1 for the REST client's tests.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nettest {

/// One server process with a throw-away data folder; stopped and cleaned up when destroyed.
class ServerProcess {
 public:
  /// Starts the server. `rulesChange` is merged into a copy of the rules in the tree (an object
  /// whose keys replace those of the same section), for the forced-update and maintenance switches.
  /// `extraArgs` go to the server as they are (e.g. "--content", a folder).
  explicit ServerProcess(const nlohmann::json& rulesChange = nlohmann::json::object(),
                         const std::vector<std::string>& extraArgs = {}) {
    char pattern[] = "/tmp/tl-net-server-XXXXXX";
    dataDir = ::mkdtemp(pattern);
    std::vector<std::string> args = {TL_SERVER_BINARY, "--listen", "127.0.0.1:0", "--data-dir", dataDir.string(),
                                     "--config", std::string(TL_SOURCE_DIR) + "/server/config/dev.json"};
    if (!rulesChange.empty()) {
      std::ifstream in(std::string(TL_SOURCE_DIR) + "/server/config/rules.json");
      nlohmann::json rules = nlohmann::json::parse(in);
      for (const auto& [section, values] : rulesChange.items()) {
        for (const auto& [key, value] : values.items()) rules[section][key] = value;
      }
      const std::string path = (dataDir / "rules.json").string();
      std::ofstream(path) << rules.dump(2);
      args.push_back("--rules");
      args.push_back(path);
    }
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    Start(args);
  }
  ~ServerProcess() {
    Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dataDir, ignored);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool running() const { return pid > 0 && port > 0; }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

  /// Ends the server (SIGTERM) and waits for it; its port then refuses connections.
  void Stop() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      int status = 0;
      ::waitpid(pid, &status, 0);
      pid = -1;
    }
    if (output) {
      std::fclose(output);
      output = nullptr;
    }
  }

  /// The one-time code of the newest message in the outbox addressed to `email`; empty when none.
  std::string LatestCode(const std::string& email) const {
    std::vector<std::filesystem::path> mails;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dataDir / "outbox", error)) {
      if (entry.path().extension() == ".eml") mails.push_back(entry.path());
    }
    std::sort(mails.rbegin(), mails.rend());  // names start with the sending time
    const std::regex code(R"(code is (\d+))");
    for (const auto& mail : mails) {
      std::ifstream in(mail);
      std::stringstream text;
      text << in.rdbuf();
      const std::string body = text.str();
      if (body.find("To: " + email + "\r\n") != 0) continue;
      std::smatch match;
      if (std::regex_search(body, match, code)) return match[1];
    }
    return {};
  }

  std::filesystem::path dataDir;
  int port = 0;

 private:
  void Start(const std::vector<std::string>& args) {
    int out[2];
    if (::pipe(out) != 0) return;
    pid = ::fork();
    if (pid == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    output = ::fdopen(out[0], "r");
    char line[160] = {};
    // The server prints its address once it listens; a server that fails exits and closes the pipe.
    if (output && std::fgets(line, sizeof line, output)) std::sscanf(line, "listening on 127.0.0.1:%d", &port);
  }

  pid_t pid = -1;
  std::FILE* output = nullptr;
};

}  // namespace nettest
