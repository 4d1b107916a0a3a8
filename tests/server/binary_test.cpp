// The real tidelark-server binary: it prints the port it picked and answers on it.
#include "tests/server/test_server.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace tls::test {
namespace {

TEST(ServerBinary, ListensOnTheChosenPortAndServesTheGame) {
  TempDir dir;
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child sends its stdout into the pipe and then becomes the server, so the parent reads the
  // server's own output.
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    const std::string data = dir.Path().string();
    execl(TLS_SERVER_BINARY, TLS_SERVER_BINARY, "--listen", "127.0.0.1:0", "--data-dir", data.c_str(), "--api-key",
          "binary-key", nullptr);
    // Reached only if execl fails. _exit skips destructors and stdio flushing, so the child cannot
    // delete the parent's folder or print its buffers twice.
    _exit(127);
  }
  // While the parent held this end open, fgets would never see end of file from a server that died
  // without printing.
  close(out[1]);
  FILE* lines = fdopen(out[0], "r");
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof line, lines), nullptr);
  int port = 0;
  ASSERT_EQ(std::sscanf(line, "listening on 127.0.0.1:%d", &port), 1) << line;

  httplib::Client client("127.0.0.1", port);
  auto res = client.Post("/play_as_guest", {{"x-api-key", "binary-key"}}, "app_ver=1&device_id=d1&platform=1",
                         "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  const json guest = json::parse(res->body);
  EXPECT_EQ(guest["response_code"], 1);
  res = client.Post("/get_dashboarddetails", {{"x-api-key", "binary-key"}, {"Authorization", guest["token"]}},
                    "app_ver=1&device_id=d1&platform=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body)["energy_balance"], 3);

  // WIFEXITED below is false for a process killed by a signal, so the server has to catch SIGTERM
  // and return by itself.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  fclose(lines);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / "tidelark.db"));
}

}  // namespace
}  // namespace tls::test
