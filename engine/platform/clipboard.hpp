#pragma once

#include <string>

namespace tl {

/// The system clipboard's text. The app installs one backed by its window system; until then an
/// in-memory clipboard stands in. Main thread.
class Clipboard {
 public:
  virtual ~Clipboard();

  virtual std::string GetText() const = 0;
  virtual void SetText(const std::string& text) = 0;

  /// The installed clipboard, or the in-memory one when none is installed.
  static Clipboard& Current();
  /// Installs `clipboard` (not owned; nullptr restores the default). Uninstalls itself when destroyed.
  static void Install(Clipboard* clipboard);

 private:
  static Clipboard* installed;
};

}  // namespace tl
