#pragma once
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace tl {
template <class T>
class FieldSet;
}

/// A place for one coin in a part template: the coin is created there with the part and hidden when
/// the part is released.
class CoinSlot : public tl::Component {
 public:
  std::string coinAsset;  ///< prefab key

  static void Describe(tl::FieldSet<CoinSlot>& f);
  void Awake() override;
  void Finish();
  void OnSpawned() {}
  tl::GameObject* coin() const { return _coinObj.Get(); }

 private:
  tl::Ref<tl::GameObject> _coinObj;
};
