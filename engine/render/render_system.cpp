/*
 * Gathers the enabled cameras and render components from every scene, sorts both, draws the items
 * once per camera that sees them, then runs the extra passes and closes the frame. Only afterwards
 * does DispatchVisibility compare what was drawn with the set kept from the previous frame and
 * call the visibility hooks. The gathered lists hold raw pointers, so components must stay alive
 * from the gathering until that comparison has taken its references.
 */
#include "engine/render/render_system.hpp"

#include <algorithm>
#include <unordered_set>

#include "engine/core/game_object.hpp"
#include "engine/platform/log.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/render_component.hpp"

namespace tl {

RenderSystem::RenderSystem(Renderer& renderer) : renderer_(renderer) {}

void RenderSystem::SetSortingLayers(std::vector<std::string> names) {
  // SortingLayerIndex falls back on "Default", so the list must contain it. {"Back", "Front"}
  // becomes {"Default", "Back", "Front"}, and an unknown name then gets index 0.
  if (std::find(names.begin(), names.end(), "Default") == names.end()) names.insert(names.begin(), "Default");
  sortingLayers_ = std::move(names);
}

int RenderSystem::SortingLayerIndex(const std::string& name) const {
  auto it = std::find(sortingLayers_.begin(), sortingLayers_.end(), name);
  if (it == sortingLayers_.end()) it = std::find(sortingLayers_.begin(), sortingLayers_.end(), "Default");
  return static_cast<int>(it - sortingLayers_.begin());
}

Subscription RenderSystem::AddPass(int order, RenderPass pass) {
  const std::uint64_t id = nextPassId_++;
  // upper_bound lands behind passes of equal order, which keeps them in the order added: a new 10
  // among 0, 10, 20 goes to index 2.
  auto it = std::upper_bound(passes_->begin(), passes_->end(), order,
                             [](int o, const Pass& p) { return o < p.order; });
  passes_->insert(it, Pass{id, order, std::move(pass)});
  // The subscription holds the list weakly, so it may end after the system is gone. It erases by
  // id because positions shift as passes come and go.
  std::weak_ptr<std::vector<Pass>> weak = passes_;
  return Subscription([weak, id] {
    if (auto passes = weak.lock()) std::erase_if(*passes, [id](const Pass& p) { return p.id == id; });
  });
}

// Casts only the first time a class is met; later components of that class cost one map lookup.
RenderSystem::Role RenderSystem::RoleOf(const Component& component) {
  const std::type_info* type = &typeid(component);
  auto it = roles_.find(type);
  if (it != roles_.end()) return it->second;
  const Role role = dynamic_cast<const RenderComponent*>(&component) ? Role::Drawn
                    : dynamic_cast<const Camera*>(&component)        ? Role::Camera
                                                                     : Role::Other;
  roles_.emplace(type, role);
  return role;
}

void RenderSystem::Render() {
  Engine* engine = Engine::TryCurrent();
  struct Item {
    RenderComponent* component;
    int layer, order;
    float z;
    std::size_t sequence;
    std::optional<Bounds2D> bounds;
  };
  std::vector<Item> items;
  cameras_.clear();
  if (engine) {
    for (Scene* scene : engine->scenes().AllScenes()) {
      for (GameObject* go : scene->AllObjects()) {
        if (!go->activeInHierarchy() || go->IsDestroying()) continue;
        for (auto& c : go->components()) {
          if (!c->isActiveAndEnabled() || c->IsDestroying()) continue;
          const Role role = RoleOf(*c);
          if (role == Role::Drawn) {
            auto* rc = static_cast<RenderComponent*>(c.get());
            // The bounds are computed once here and reused for every camera. The item count before
            // the push serves as the gathering number that breaks ties in the sort.
            items.push_back({rc, SortingLayerIndex(rc->sortingLayerName), rc->sortingOrder,
                             go->transform()->position().z, items.size(), rc->WorldBounds()});
          } else if (role == Role::Camera) {
            cameras_.push_back(static_cast<Camera*>(c.get()));
          }
        }
      }
    }
  }
  // Stable, so cameras of equal depth draw in the order they were gathered.
  std::stable_sort(cameras_.begin(), cameras_.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (a.layer != b.layer) return a.layer < b.layer;
    if (a.order != b.order) return a.order < b.order;
    if (a.z != b.z) return a.z > b.z;  // farther from the camera first
    // Without this last key, items equal in layer, order and z could swap places between frames
    // and flicker, since std::sort is not stable.
    return a.sequence < b.sequence;
  });

  // A first camera that fills the whole frame with an opaque colour clears it: filling it again
  // right after the clear would cost a second pass over every pixel.
  Color clear = clearColor;
  Camera* clearedBy = nullptr;
  if (!cameras_.empty()) {
    Camera* first = cameras_.front();
    const glm::vec2 size(renderer_.OutputSize());
    const RectF view = first->pixelRect();
    if (first->clearFlags == CameraClearFlags::SolidColor && first->backgroundColor.a >= 1.f && view.x <= 0 &&
        view.y <= 0 && view.xMax() >= size.x && view.yMax() >= size.y) {
      clear = first->backgroundColor;
      clearedBy = first;
    }
  }
  renderer_.BeginFrame(clear);
  std::vector<RenderComponent*> seen;
  for (Camera* camera : cameras_) {
    const RectF viewport = camera->pixelRect();
    renderer_.PushClip(viewport);
    // BeginFrame clears the whole frame, so a camera that covers only part of it, or is not the
    // first, paints its background as a quad inside its own clip.
    if (camera->clearFlags == CameraClearFlags::SolidColor && camera != clearedBy) {
      QuadDef background;
      background.corners = QuadDef::CornersOf(viewport);
      background.color = camera->backgroundColor;
      renderer_.DrawQuad(background);
    }
    const Bounds2D view = camera->ViewBounds();
    const DrawContext context{renderer_, *camera, camera->worldToScreenMatrix()};
    for (const Item& item : items) {
      // An item skipped here is not added to `seen` either, so culling also decides what counts as
      // visible.
      if (!item.bounds || !item.bounds->Overlaps(view)) continue;
      if (!camera->DrawsLayer(item.component->gameObject()->layer())) continue;
      item.component->Draw(context);
      seen.push_back(item.component);
    }
    renderer_.PopClip();
  }
  // Runs over a copy, so a pass may add or end passes while the loop is going; such changes take
  // effect in the next frame.
  for (const Pass& pass : std::vector<Pass>(*passes_)) pass.fn(renderer_);
  renderer_.EndFrame();
  DispatchVisibility(seen);
}

// Works on set differences: with A and B visible before and B and C seen now, A has left, C has
// entered and B gets no call.
void RenderSystem::DispatchVisibility(const std::vector<RenderComponent*>& seen) {
  std::unordered_set<RenderComponent*> now;
  std::vector<Ref<RenderComponent>> next, entered, left;
  for (RenderComponent* rc : seen) {
    if (!now.insert(rc).second) continue;  // seen by more than one camera
    next.push_back(rc);
    if (!rc->visible_) entered.push_back(rc);
    rc->visible_ = true;
  }
  for (Ref<RenderComponent>& r : visible_) {
    // A component destroyed since the last frame fails the first test and is dropped without a
    // hook.
    if (r && !now.contains(r.Get())) {
      r->visible_ = false;
      left.push_back(r);
    }
  }
  visible_ = std::move(next);
  // The hooks run last: they may disable, move or destroy objects, which the next frame will see.
  auto notify = [](Ref<RenderComponent>& r, bool visible) {
    // Tested again because a hook called earlier in the loops below may have destroyed this
    // component.
    if (!r) return;
    GameObject* go = r->gameObject();
    for (Component* c : go->GetComponents<Component>()) {
      if (!c->isActiveAndEnabled()) continue;
      if (visible) {
        c->OnBecameVisible();
      } else {
        c->OnBecameInvisible();
      }
    }
  };
  for (Ref<RenderComponent>& r : left) notify(r, false);
  for (Ref<RenderComponent>& r : entered) notify(r, true);
}

}  // namespace tl
