#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/event.hpp"
#include "engine/core/ref.hpp"
#include "engine/render/renderer.hpp"

namespace tl {

class Camera;
class Component;
class RenderComponent;

/// Draws the frame after LateUpdate: every active render component of the loaded scenes, sorted, for
/// each camera in ascending depth; then the render passes (the UI) in their order. Afterwards the
/// components of objects whose renderers came into or went out of every camera's view get
/// OnBecameVisible / OnBecameInvisible. Created as an engine module:
/// `engine.EnsureModule<RenderSystem>(renderer)`; the renderer must outlive it.
class RenderSystem : public System {
 public:
  static constexpr int kOrder = 1000;  // after every other system's Render

  /// Draws on top of the cameras' pictures with the frame still open.
  using RenderPass = std::function<void(Renderer&)>;

  explicit RenderSystem(Renderer& renderer);

  int order() const override { return kOrder; }
  void Render() override;

  Renderer& renderer() const { return renderer_; }

  /// The sorting layers from back to front. "Default" is added at the front when missing; a
  /// renderer naming an unknown layer sorts as "Default".
  void SetSortingLayers(std::vector<std::string> names);
  const std::vector<std::string>& sortingLayers() const { return sortingLayers_; }
  int SortingLayerIndex(const std::string& name) const;

  /// Adds a pass run each frame in ascending `order` (then in the order added), until the returned
  /// subscription ends.
  [[nodiscard]] Subscription AddPass(int order, RenderPass pass);

  /// The colour the frame is cleared to before the cameras draw (seen where no camera draws).
  Color clearColor = Color::Black();

  /// The cameras that drew the last frame, in drawing order.
  const std::vector<Camera*>& cameras() const { return cameras_; }

 private:
  struct Pass {
    std::uint64_t id;
    int order;
    RenderPass fn;
  };
  void DispatchVisibility(const std::vector<RenderComponent*>& seen);
  /// What `Render` looks for in a component, found once for each component class: asking every
  /// component of every object each frame was a tenth of a frame's simulation.
  enum class Role : std::uint8_t { Other, Drawn, Camera };
  Role RoleOf(const Component& component);

  Renderer& renderer_;
  std::vector<std::string> sortingLayers_{"Default"};
  std::vector<Camera*> cameras_;
  std::shared_ptr<std::vector<Pass>> passes_ = std::make_shared<std::vector<Pass>>();
  std::uint64_t nextPassId_ = 1;
  std::vector<Ref<RenderComponent>> visible_;
  std::unordered_map<const std::type_info*, Role> roles_;
};

}  // namespace tl
