/*
 * Holds the one installed clipboard; without one, Current returns a shared in-memory clipboard,
 * created on first use and kept from then on.
 */
#include "engine/platform/clipboard.hpp"

#include "engine/platform/memory_clipboard.hpp"

namespace tl {

Clipboard* Clipboard::installed = nullptr;

Clipboard::~Clipboard() {
  if (installed == this) installed = nullptr;
}

Clipboard& Clipboard::Current() {
  if (installed != nullptr) return *installed;
  static MemoryClipboard fallback;
  return fallback;
}

void Clipboard::Install(Clipboard* clipboard) { installed = clipboard; }

}  // namespace tl
