#pragma once

#include <string>
#include <string_view>

namespace tl {

/// What the game asks of the program around it: open an address in the system's browser or mail
/// program, and quit. The app installs SystemAppHost; tests install FakeAppHost. Main thread.
class AppHost {
 public:
  virtual ~AppHost();

  /// Opens an http, https or mailto address; any other is refused. False when refused or not started.
  virtual bool OpenUrl(const std::string& url) = 0;
  /// Asks the app to quit at the end of the frame.
  virtual void Quit() = 0;

  /// True for the addresses OpenUrl accepts: an http or https address with a host, or a mailto
  /// address; none holds spaces or control characters.
  static bool IsOpenableUrl(std::string_view url);

  /// The installed host, or one that refuses every address and ignores Quit when none is installed.
  static AppHost& Current();
  /// Installs `host` (not owned; nullptr restores the default). A host uninstalls itself when destroyed.
  static void Install(AppHost* host);

 private:
  static AppHost* installed;
};

}  // namespace tl
