#pragma once

#include <string>
#include <vector>

#include "engine/platform/app_host.hpp"

namespace tl {

/// Records the addresses it is asked to open and the quit requests, for tests. It applies the same
/// address rule as the real host.
class FakeAppHost : public AppHost {
 public:
  bool OpenUrl(const std::string& url) override {
    if (!IsOpenableUrl(url)) return false;
    openedUrls.push_back(url);
    return true;
  }
  void Quit() override { ++quitCount; }

  std::vector<std::string> openedUrls;
  int quitCount = 0;
};

}  // namespace tl
