#pragma once
// Small helpers the account and profile screens share: scene references that may be unset, the
// fields of a server reply read without trusting their types, and the lobby's loading overlays.
#include <algorithm>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/text.hpp"
#include "game/net/reply_numbers.hpp"
#include "game/net/response_data.hpp"
#include "game/screens/custom_button.hpp"
#include "game/screens/popup_manager.hpp"
#include "game/screens/screens_manager.hpp"

namespace account_ui {

inline void SetText(const tl::Ref<tl::Text>& label, const std::string& value) {
  if (tl::Text* t = label.Get()) t->text = value;
}

inline std::string TextOf(const tl::Ref<tl::Text>& label) { return label ? label->text : std::string(); }

template <class T>
void SetActive(const tl::Ref<T>& target, bool active) {
  if (T* t = target.Get()) {
    if constexpr (std::is_same_v<T, tl::GameObject>) {
      t->SetActive(active);
    } else {
      t->gameObject()->SetActive(active);
    }
  }
}

inline void SetInteractable(const tl::Ref<CustomButton>& button, bool flag) {
  if (CustomButton* b = button.Get()) b->SetInteractable(flag);
}

inline std::string FieldText(const tl::Ref<tl::InputField>& field) {
  const tl::InputField* f = field.Get();
  return f ? f->text() : std::string();
}

/// Characters (code points) of UTF-8 text.
inline std::size_t CharCount(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

inline std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

/// A string field of a reply; empty when absent or not a string.
inline std::string ReplyText(const nlohmann::json& reply, const char* key) {
  if (!reply.is_object()) return {};
  const auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

/// `response_code`: 1 is done; anything else (missing, malformed) is a refusal.
inline bool Succeeded(const ResponseData& response) { return ReplyInt(response.jObject, "response_code", 0) == 1; }

inline void ShowLoading(bool mini) {
  if (ScreensManager* n = ScreensManager::instance) n->ShowLoading(mini, "");
}

inline void HideLoading() {
  if (ScreensManager* n = ScreensManager::instance) n->HideLoading();
}

/// The refusal toast of the lobby's requests: the server's message under "INFO", no button; the back
/// key may close it, and `closed` runs when it does.
inline void ShowRefusal(const ResponseData& response, std::function<void()> closed = nullptr) {
  if (PopupManager* popup = PopupManager::instance) {
    popup->ShowToast(ReplyText(response.jObject, "msg"), "INFO", "GOT IT", "GOT IT", false, nullptr, std::move(closed),
                     true);
  }
}

}  // namespace account_ui
