/*
 * Keeps one line of UTF-8 text and its editing state. New text passes through Validate one code
 * point at a time into a copy; if the copy differs from the current text, it replaces it, the
 * label is refreshed and, except for a silent set, onValueChanged is raised. Focus starts platform
 * text input, Update then polls the typed text and keys each frame, and Return, deselection,
 * disabling or loss of interactability ends the edit through DeactivateInputField.
 */
#include "engine/ui/input_field.hpp"

#include <string_view>

#include <SDL_scancode.h>

#include "engine/core/engine.hpp"
#include "engine/core/utf8.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/event_system.hpp"
#include "engine/ui/text.hpp"

namespace tl {

TL_REGISTER_COMPONENT(InputField);

void InputField::Describe(FieldSet<InputField>& f) {
  DescribeSelectable(f);
  f.Ref("textComponent", &InputField::textComponent)
      .Ref("placeholder", &InputField::placeholder)
      .Field("contentType", &InputField::contentType)
      .Field("characterLimit", &InputField::characterLimit)
      .Field("text", &InputField::text_);
}

namespace {
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
}  // namespace

// `index` counts code points while `text` is bytes, so the two must not be mixed. The content rule
// runs before the callback, and whatever the callback returns is inserted without a second check.
char32_t InputField::Validate(const std::string& text, int index, char32_t c) const {
  if (c < 0x20 || c == 0x7F) return 0;  // one line: no breaks, tabs or control characters
  const bool first = index == 0;
  switch (contentType) {
    case InputContentType::Standard:
      break;
    case InputContentType::IntegerNumber:
      if (!IsDigit(c) && !(c == '-' && first && text.find('-') == std::string::npos)) return 0;
      break;
    // With "-1.5" a second '.' is refused, but "-" or "." alone is accepted, so the text need not
    // parse as a number.
    case InputContentType::DecimalNumber:
      if (!IsDigit(c) && !(c == '-' && first && text.find('-') == std::string::npos) &&
          !(c == '.' && text.find('.') == std::string::npos)) {
        return 0;
      }
      break;
    case InputContentType::Alphanumeric:
      if (!IsDigit(c) && !IsAsciiLetter(c)) return 0;
      break;
    case InputContentType::EmailAddress: {
      static constexpr std::string_view kSpecials = "!#$%&'*+-/=?^_`{|}~";
      // Without the range test the cast would fold larger code points onto ASCII: U+0121 would
      // become 0x21, '!'.
      const bool special = c < 0x80 && kSpecials.find(static_cast<char>(c)) != std::string_view::npos;
      const bool at = c == '@' && text.find('@') == std::string::npos;
      const bool dot = c == '.' && (text.empty() || text.back() != '.');
      if (!IsDigit(c) && !IsAsciiLetter(c) && !special && !at && !dot) return 0;
      break;
    }
    case InputContentType::Pin:
      if (!IsDigit(c)) return 0;
      break;
  }
  return onValidateInput ? onValidateInput(text, index, c) : c;
}

// Validates against the new text being built, not the old one. Refused characters use up none of
// the limit: with IntegerNumber and a limit of 3, "a12b34" becomes "123".
void InputField::Set(const std::string& value, bool notify) {
  std::string next;
  int count = 0;
  for (char32_t c : DecodeUtf8(value)) {
    if (characterLimit > 0 && count >= characterLimit) break;
    if (char32_t accepted = Validate(next, count, c)) {
      AppendUtf8(accepted, next);
      ++count;
    }
  }
  if (next == text_) return;
  text_ = std::move(next);
  UpdateLabel();
  if (notify) onValueChanged.Raise(text_);
}

void InputField::Append(const std::string& utf8) {
  std::string next = text_;
  // The limit is in code points, so the byte length of text_ would count "é" twice.
  int count = static_cast<int>(DecodeUtf8(text_).size());
  for (char32_t c : DecodeUtf8(utf8)) {
    if (characterLimit > 0 && count >= characterLimit) break;
    if (char32_t accepted = Validate(next, count, c)) {
      AppendUtf8(accepted, next);
      ++count;
    }
  }
  if (next == text_) return;
  text_ = std::move(next);
  UpdateLabel();
  onValueChanged.Raise(text_);
}

void InputField::Backspace() {
  if (text_.empty()) return;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte, so "é" (C3 A9) goes as a
  // whole.
  std::size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  text_.erase(end);
  UpdateLabel();
  onValueChanged.Raise(text_);
}

void InputField::UpdateLabel() {
  if (Text* label = textComponent.Get()) label->text = text_;
  if (Graphic* p = placeholder.Get()) p->SetEnabled(text_.empty());
}

// A click and a selection can both arrive here; the focused_ test lets just the first start text
// input.
void InputField::ActivateInputField() {
  if (focused_ || !isActiveAndEnabled() || !IsInteractable()) return;
  focused_ = true;
  if (Input* input = Engine::Current().Service<Input>()) input->StartTextInput();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared before the event is raised, so a handler that comes back here returns at once and
  // onEndEdit is raised once per edit.
  focused_ = false;
  if (Engine* engine = Engine::TryCurrent()) {
    if (Input* input = engine->Service<Input>()) input->StopTextInput();
  }
  // A copy, so a handler that changes the field's text does not alter the argument it is reading.
  const std::string ended = text_;
  onEndEdit.Raise(ended);
}

void InputField::OnPointerClick(PointerEventData&) { ActivateInputField(); }

void InputField::OnSelect() {
  Selectable::OnSelect();
  ActivateInputField();
}

void InputField::OnDeselect() {
  DeactivateInputField();
  Selectable::OnDeselect();
}

void InputField::OnEnable() {
  Selectable::OnEnable();
  // The described `text` field is bound straight to text_, not to Set, so the label is brought in
  // line here.
  UpdateLabel();
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::Update() {
  Selectable::Update();
  if (!focused_) return;
  EventSystem* es = EventSystem::current();
  auto endEdit = [&] {
    DeactivateInputField();
    // Tested after the edit ended, because an onEndEdit handler may already have selected another
    // object, which must stay selected.
    if (es && es->currentSelectedGameObject() == gameObject()) es->SetSelectedGameObject(nullptr);
  };
  if (!IsInteractable()) {
    endEdit();
    return;
  }
  Input* input = Engine::Current().Service<Input>();
  if (!input) return;
  // Typed text goes in before Return is looked at, so characters from the same frame are part of
  // what onEndEdit receives.
  if (!input->textInput().empty()) Append(input->textInput());
  if (input->GetKeyDown(SDL_SCANCODE_BACKSPACE)) Backspace();
  if (input->GetKeyDown(SDL_SCANCODE_RETURN) || input->GetKeyDown(SDL_SCANCODE_KP_ENTER)) endEdit();
}

}  // namespace tl
