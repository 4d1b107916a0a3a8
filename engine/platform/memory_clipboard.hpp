#pragma once

#include <string>

#include "engine/platform/clipboard.hpp"

namespace tl {

/// A clipboard that lives in this process only.
class MemoryClipboard : public Clipboard {
 public:
  std::string GetText() const override { return text; }
  void SetText(const std::string& newText) override { text = newText; }

 private:
  std::string text;
};

}  // namespace tl
