#pragma once
#include <string>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/ui/selectable.hpp"

namespace tl {

class Text;

/// A choice among text options. `captionText` shows the chosen one; a click opens a list of every
/// option under it (over the rest of the canvas, with a screen-wide blocker that closes it), and
/// choosing an option sets `value`.
class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  Ref<Text> captionText;
  Color listColor = Color::White();
  Color itemTextColor = Color::Black();
  Event<int> onValueChanged;

  const std::vector<std::string>& options() const { return options_; }
  void SetOptions(std::vector<std::string> options);
  void AddOptions(const std::vector<std::string>& options);
  void ClearOptions();

  int value() const { return value_; }
  /// Clamped to the options; raises `onValueChanged` when it changed.
  void SetValue(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  void RefreshShownValue();

  bool IsExpanded() const { return static_cast<bool>(list_); }
  void Show();
  void Hide();

  void OnPointerClick(PointerEventData& data) override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(FieldSet<Dropdown>& f);

 private:
  void Set(int v, bool notify);

  std::vector<std::string> options_;
  int value_ = 0;
  Ref<GameObject> list_, blocker_;
};

}  // namespace tl
