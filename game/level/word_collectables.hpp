#pragma once
#include "game/level/collectable_behaviour.hpp"

/// A letter of the run's word lying in the world: it shows the next letter not yet taken, and a
/// letter whose image cannot be loaded leaves the world uncounted.
class WordCollectables : public CollectableBehaviour {
 public:
  int localIndex = 0;

  static void Describe(tl::FieldSet<WordCollectables>& f);
  void OnEnable() override;
  void OnCollectedItem() override;
};
