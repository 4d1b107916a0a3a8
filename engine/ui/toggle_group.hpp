#pragma once
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/prefab/component_registry.hpp"

namespace tl {

class Toggle;

/// Keeps at most one of its toggles on; without `allowSwitchOff` exactly one (once it has any).
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  bool AnyTogglesOn() const;
  std::vector<Toggle*> ActiveToggles() const;
  /// Switches every toggle off, even without `allowSwitchOff`.
  void SetAllTogglesOff(bool notify = true);
  /// Called by a toggle that came on: the others go off.
  void NotifyToggleOn(Toggle* toggle, bool notify = true);
  /// Without `allowSwitchOff`, turns the first toggle on when none is, and keeps one when several are.
  void EnsureValidState();

  void Start() override;
  void OnEnable() override;

  static void Describe(FieldSet<ToggleGroup>& f);

 private:
  friend class Toggle;
  void Register(Toggle* toggle);
  void Unregister(Toggle* toggle);

  std::vector<Ref<Toggle>> toggles_;
};

}  // namespace tl
