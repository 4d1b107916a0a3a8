#pragma once

#include <functional>
#include <string>

#include "engine/platform/app_host.hpp"

namespace tl {

/// Opens addresses with the desktop's opener program, started directly with the address as its one
/// argument (no shell), and quits through the callback the app gives.
class SystemAppHost : public AppHost {
 public:
  /// `quit` is called by Quit; `opener` is the program looked up on PATH.
  explicit SystemAppHost(std::function<void()> quit, std::string opener = "xdg-open");

  /// True once the opener has started; the opener's own outcome is not awaited.
  bool OpenUrl(const std::string& url) override;
  void Quit() override;

 private:
  std::function<void()> quit;
  std::string opener;
};

}  // namespace tl
