#pragma once
#include <functional>
#include <string>

#include "engine/core/event.hpp"
#include "engine/ui/selectable.hpp"

namespace tl {

class Text;

/// Which characters an input field accepts as they are typed.
enum class InputContentType {
  Standard,       // anything but line breaks
  IntegerNumber,  // digits, with a minus sign first
  DecimalNumber,  // digits, a minus sign first and one decimal point
  Alphanumeric,   // A-Z, a-z, 0-9
  EmailAddress,   // letters, digits, the address specials, one '@', no two dots in a row
  Pin,            // digits only
};

/// A one-line text entry. A click focuses it (starting the platform's text input through
/// `tl::Input`); typed text is appended character by character when the content type and the
/// validation callback accept it and the character limit leaves room; backspace removes the last
/// character; Return, or focus moving elsewhere, ends the edit. `textComponent` shows the text and
/// `placeholder` shows while it is empty.
class InputField : public Selectable, public IPointerClickHandler {
 public:
  /// Given the text so far, the insertion index (in characters) and the typed character (a Unicode
  /// code point); returns the character to insert, or 0 to refuse it.
  using Validator = std::function<char32_t(const std::string& text, int index, char32_t added)>;

  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  InputContentType contentType = InputContentType::Standard;
  /// The most characters (code points) the text may hold; 0 for no limit.
  int characterLimit = 0;
  /// Runs after the content type's rule accepted a character.
  Validator onValidateInput;
  Event<const std::string&> onValueChanged;
  /// Raised with the text when an edit ends.
  Event<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  /// Replaces the text: characters the rules refuse are dropped, the limit cuts the rest.
  void SetText(const std::string& value) { Set(value, true); }
  void SetTextWithoutNotify(const std::string& value) { Set(value, false); }

  bool isFocused() const { return focused_; }
  void ActivateInputField();
  void DeactivateInputField();

  /// Types `utf8` as if entered on the keyboard (what the focused field does with typed text).
  void Append(const std::string& utf8);
  /// Removes the last character.
  void Backspace();

  void OnPointerClick(PointerEventData& data) override;
  void OnSelect() override;
  void OnDeselect() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(FieldSet<InputField>& f);

 private:
  void Set(const std::string& value, bool notify);
  /// The character to insert at `index` of `text`, or 0.
  char32_t Validate(const std::string& text, int index, char32_t c) const;
  void UpdateLabel();

  std::string text_;
  bool focused_ = false;
};

}  // namespace tl
