#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/assets/async_operation_handle.hpp"
#include "engine/assets/loaded_asset.hpp"
#include "engine/core/ref.hpp"
#include "engine/mesh/material.hpp"
#include "engine/mesh/material_registry.hpp"
#include "engine/mesh/model.hpp"

namespace tl {
class Component;
class Engine;
class GameObject;
class Transform;
}  // namespace tl

/// Where the character builder gets its templates and materials by asset key. The game's one is
/// `AddressableCharacterAssets`; tests put another in front of it as the engine's service.
class CharacterAssetSource {
 public:
  using InstanceHandle = tl::AsyncOperationHandle<tl::Ref<tl::GameObject>>;
  using MaterialHandle = tl::AsyncOperationHandle<std::shared_ptr<tl::Material>>;

  virtual ~CharacterAssetSource() = default;

  /// Builds the template of `key` under `parent` (local placement kept); released by Release, which
  /// destroys the instance. Fails when the key has no content or the parent went meanwhile.
  virtual InstanceHandle InstantiateAsync(const std::string& key, tl::Transform* parent) = 0;
  /// Loads the material of `key` (one object per key while held), with its texture.
  virtual MaterialHandle LoadMaterialAsync(const std::string& key) = 0;
  /// Gives back an operation of this source; an empty or released handle is ignored.
  virtual void Release(const tl::AsyncOperationHandle<>& handle) = 0;
  /// The object that runs a build whose own object is inactive (the asset gateway), or null.
  virtual tl::Component* RoutineHost() = 0;

  /// The engine's source: its `CharacterAssetSource` service when one is set, else the gateway's.
  static CharacterAssetSource& Of(tl::Engine& engine);
};

/// The character assets of the downloadable content, through `AddressableManager`: a template is
/// the key's glTF model built as objects (a base body also gets its builder, attach points and
/// animator clips), a material is the key's material asset with its texture.
class AddressableCharacterAssets final : public CharacterAssetSource {
 public:
  InstanceHandle InstantiateAsync(const std::string& key, tl::Transform* parent) override;
  MaterialHandle LoadMaterialAsync(const std::string& key) override;
  void Release(const tl::AsyncOperationHandle<>& handle) override;
  tl::Component* RoutineHost() override;

  /// Model materials by glTF name and material assets by key share one identity per name.
  tl::MaterialRegistry& materials() { return materials_; }

 private:
  std::shared_ptr<const tl::Model> ImportOnce(const std::string& key, const tl::GltfAsset& asset, std::string& error);

  tl::MaterialRegistry materials_;
  std::map<std::string, std::weak_ptr<const tl::Model>> models_;
};
