/*
 * Turns asset keys into character instances and materials on top of the gateway's asynchronous
 * loads. A request makes an operation state plus a shared context that holds its gateway handles;
 * the load's callback fills in the result and completes the operation, and the state's onRelease
 * hook gives back what the context gathered. Callbacks hold the operation weakly, so a request
 * that is dropped or released before its load ends builds nothing. Both kinds of request draw on
 * one material registry, and an imported model is reused by key while something still holds it.
 */
#include "game/characters/character_asset_source.hpp"

#include <string_view>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/mesh/gltf_import.hpp"
#include "game/assets/addressable_manager.hpp"
#include "game/characters/nft_charac_maker.hpp"

namespace {

constexpr std::string_view kBaseBodySuffix = "_Base_Charac";

// The length test comes first because the subtraction is unsigned and would wrap for a short key.
// "M_Base_Charac" has 13 characters and the suffix 12, so the tail from index 1 is compared and
// matches.
bool IsBaseBody(std::string_view key) {
  return key.size() >= kBaseBodySuffix.size() && key.substr(key.size() - kBaseBodySuffix.size()) == kBaseBodySuffix;
}

template <class T>
std::shared_ptr<tl::detail::TypedOperationState<T>> NewOperation(const std::string& name) {
  return std::make_shared<tl::detail::TypedOperationState<T>>(name);
}

}  // namespace

CharacterAssetSource& CharacterAssetSource::Of(tl::Engine& engine) {
  if (auto* source = engine.Service<CharacterAssetSource>()) return *source;
  return engine.EnsureModule<AddressableCharacterAssets>();
}

std::shared_ptr<const tl::Model> AddressableCharacterAssets::ImportOnce(const std::string& key,
                                                                        const tl::GltfAsset& asset,
                                                                        std::string& error) {
  // The map holds models weakly: the strong references sit in the contexts of live instances, so a
  // model is imported again once the last of them has let go. Looking up a new key adds an empty
  // entry, which locks to null and falls through to the import.
  if (auto cached = models_[key].lock()) return cached;
  tl::GltfImportOptions options;
  options.materials = &materials_;
  tl::GltfImportResult imported = tl::ImportGltf(std::string_view(asset.bytes), options);
  if (!imported.ok()) {
    error = "The model " + key + " cannot be read: " + imported.message;
    return nullptr;
  }
  models_[key] = imported.model;
  return imported.model;
}

CharacterAssetSource::InstanceHandle AddressableCharacterAssets::InstantiateAsync(const std::string& key,
                                                                                  tl::Transform* parent) {
  AddressableManager* gateway = AddressableManager::Instance();
  if (!gateway) return tl::MakeFailedOperation<tl::Ref<tl::GameObject>>("There is no asset gateway", key);
  struct Context {
    tl::AsyncOperationHandle<tl::AssetPtr<tl::GltfAsset>> load;
    std::shared_ptr<const tl::Model> model;  // keeps meshes, materials and clips for the instance
    tl::Ref<tl::GameObject> instance;
  };
  auto state = NewOperation<tl::Ref<tl::GameObject>>(key);
  auto context = std::make_shared<Context>();
  // The hook shares ownership of the context, which keeps the model alive as long as the operation
  // can be released. The instance is destroyed before the load and the model are let go, since it
  // is built from them.
  state->onRelease = [context] {
    if (tl::GameObject* go = context->instance.Get()) tl::Destroy(go);
    if (AddressableManager* manager = AddressableManager::Instance()) manager->Release(context->load);
    context->model.reset();
  };
  // A strong pointer here would let the pending load keep alive an operation that nobody wants any
  // more.
  std::weak_ptr<tl::detail::TypedOperationState<tl::Ref<tl::GameObject>>> weak = state;
  tl::Ref<tl::Transform> parentRef(parent);
  // An empty parentRef alone cannot tell "no parent was asked for" from "the parent has been
  // destroyed", and only the second is a failure.
  const bool hadParent = parent != nullptr;
  context->load = gateway->LoadAssetHandler<tl::GltfAsset>(key);
  context->load.AddCompleted([this, weak, context, key, parentRef,
                              hadParent](const tl::AsyncOperationHandle<tl::AssetPtr<tl::GltfAsset>>& load) {
    auto op = weak.lock();
    // Without this test, an instance built after onRelease had run would have nothing left to
    // destroy it.
    if (!op || op->released) return;
    if (load.Status() != tl::AsyncOperationStatus::Succeeded || !load.Result()) {
      return op->Complete(false, load.OperationException());
    }
    if (hadParent && !parentRef) return op->Complete(false, "The parent of " + key + " was destroyed");
    std::string error;
    context->model = ImportOnce(key, *load.Result(), error);
    if (!context->model) return op->Complete(false, error);
    tl::GameObject* root = tl::InstantiateModel(*context->model, parentRef.Get());
    if (!root) return op->Complete(false, "The model " + key + " has no objects");
    // Set up before the operation completes, so whoever receives a base body finds its builder in
    // place. rfind with position 0 is a prefix test: "M_Base_Charac" passes gender 1, a key with
    // another prefix passes 2.
    if (IsBaseBody(key)) NftCharacMaker::SetUpBaseBody(*root, key.rfind("M_", 0) == 0 ? 1 : 2);
    context->instance = root;
    // The result is stored before Complete, so that it is there to read when the operation reports
    // success.
    op->result = root;
    op->Complete(true);
  });
  return InstanceHandle(std::move(state));
}

CharacterAssetSource::MaterialHandle AddressableCharacterAssets::LoadMaterialAsync(const std::string& key) {
  AddressableManager* gateway = AddressableManager::Instance();
  if (!gateway) return tl::MakeFailedOperation<std::shared_ptr<tl::Material>>("There is no asset gateway", key);
  struct Context {
    tl::AsyncOperationHandle<tl::AssetPtr<tl::MaterialInfo>> load;
    tl::AsyncOperationHandle<tl::AssetPtr<tl::TextureAsset>> texture;
  };
  auto state = NewOperation<std::shared_ptr<tl::Material>>(key);
  auto context = std::make_shared<Context>();
  state->onRelease = [context] {
    if (AddressableManager* manager = AddressableManager::Instance()) {
      manager->Release(context->texture);
      manager->Release(context->load);
    }
  };
  std::weak_ptr<tl::detail::TypedOperationState<std::shared_ptr<tl::Material>>> weak = state;
  context->load = gateway->LoadAssetHandler<tl::MaterialInfo>(key);
  context->load.AddCompleted(
      [this, weak, context, key](const tl::AsyncOperationHandle<tl::AssetPtr<tl::MaterialInfo>>& load) {
        auto op = weak.lock();
        if (!op || op->released) return;
        if (load.Status() != tl::AsyncOperationStatus::Succeeded || !load.Result()) {
          return op->Complete(false, load.OperationException());
        }
        const tl::MaterialInfo info = *load.Result();
        // The registry returns the material already known under this key, and FromInfo runs only
        // when a new one is needed. Holders of the same key therefore see one object, including
        // the texture assigned to it below.
        std::shared_ptr<tl::Material> material =
            materials_.GetOrCreate(key, [&] { return tl::Material::FromInfo(key, info); });
        AddressableManager* manager = AddressableManager::Instance();
        // With no texture named, or no gateway to load it from, the material is finished as it
        // stands and the operation still succeeds.
        if (info.texture.empty() || !manager) {
          op->result = material;
          return op->Complete(true);
        }
        context->texture = manager->LoadAssetHandler<tl::TextureAsset>(info.texture);
        context->texture.AddCompleted(
            [weak, material](const tl::AsyncOperationHandle<tl::AssetPtr<tl::TextureAsset>>& tex) {
              auto op = weak.lock();
              if (!op || op->released) return;
              // A texture that fails leaves the flat colour: the material still shows. Loaded anew each time,
              // since a handle kept from an earlier, released load may be gone.
              if (tex.Status() == tl::AsyncOperationStatus::Succeeded && tex.Result())
                material->baseTexture = tex.Result()->texture;
              op->result = material;
              op->Complete(true);
            });
      });
  return MaterialHandle(std::move(state));
}

void AddressableCharacterAssets::Release(const tl::AsyncOperationHandle<>& handle) {
  if (handle.IsValid()) handle.state()->Release();
}

tl::Component* AddressableCharacterAssets::RoutineHost() { return AddressableManager::Instance(); }
