#pragma once

/// The random draws of the run's world, with the engine's range semantics (int ranges exclude the
/// end, float ranges and Value include both ends). Tests install a scripted source.
class LevelRandom {
 public:
  virtual ~LevelRandom() = default;
  virtual int Range(int a, int b);
  virtual float Range(float a, float b);
  /// 0..1, both ends included.
  virtual float Value();

  /// The source in use: the installed one, else the engine's.
  static LevelRandom& Get();
  /// Installs `source` (null: the engine's again). Not owned.
  static void Install(LevelRandom* source);
};
