/*
 * Scrolls a chain of backdrop tiles and recycles the ones that leave the view. Start runs SetUp as
 * a routine: it requests random sprites of the theme's set, waits for them, then positions, clones
 * and sorts the tiles. From then on OnUpdate takes the front and back of spriteRenderers as the
 * left and right ends, so a tile moved in the world must move in the list too. A theme change
 * gives the listed tiles new sprites without moving them.
 */
#include "game/themes/theme_change_sprite_listener.hpp"

#include <algorithm>

#include "engine/core/game_object.hpp"
#include "engine/prefab/prefab_document.hpp"
#include "engine/render/camera.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "game/level/level_random.hpp"
#include "game/themes/theme_sprites.hpp"

void ThemeChangeSpriteListener::Describe(tl::FieldSet<ThemeChangeSpriteListener>& f) {
  DescribeMover(f);
  f.Field("enableCloneObject", &ThemeChangeSpriteListener::enableCloneObject)
      .Field("WrapSprite", &ThemeChangeSpriteListener::WrapSprite)
      .Field("BoundToCamera", &ThemeChangeSpriteListener::BoundToCamera)
      .Refs("spriteRenderers", &ThemeChangeSpriteListener::spriteRenderers);
}
TL_REGISTER_COMPONENT(ThemeChangeSpriteListener);

namespace {
// About ten seconds at 60 frames a second. The limit is needed because a sprite that fails to load
// may bring no callback, and pending_ would then stay above zero.
constexpr int kTileWaitFrames = 600;  // frames the set-up waits for the first sprites

float Width(const tl::SpriteRenderer& r) {
  auto b = r.WorldBounds();
  return b ? b->max.x - b->min.x : 0.f;
}
}  // namespace

std::vector<tl::SpriteRenderer*> ThemeChangeSpriteListener::Tiles() const {
  std::vector<tl::SpriteRenderer*> tiles;
  for (tl::Transform* child : transform()->children()) {
    if (!child->gameObject()->activeSelf()) continue;
    if (auto* r = child->gameObject()->GetComponent<tl::SpriteRenderer>()) tiles.push_back(r);
  }
  return tiles;
}

// Null is an ordinary result, for instance for an unmatched itemKey: the set-up then just tints
// the tiles, and a theme change leaves them as they are. The pointer leads into the theme's own
// data, so use it before suspending.
const SpriteDataStruct* ThemeChangeSpriteListener::SpriteSet() const {
  const ThemeData* theme = CurrentTheme();
  if (!theme) return nullptr;
  if (themeDataType == ThemeDataType::BACKGROUND) return &theme->bgFullSprite;
  if (themeDataType != ThemeDataType::CLOUDS || itemKey.empty()) return nullptr;
  for (const SpriteDataStruct& set : theme->cloudsDatas) {
    if (set.name == itemKey) return &set;
  }
  return nullptr;
}

int ThemeChangeSpriteListener::CloneCount() const {
  // Copies come on top of the original, so a tile becomes a run of four or three.
  return BoundToCamera == BoundToCameraType::BindToScreen && WrapSprite && horzExtent > 0.5f ? 3 : 2;
}

void ThemeChangeSpriteListener::Start() { StartRoutine(SetUp()); }

tl::Routine ThemeChangeSpriteListener::SetUp() {
  SetUpMover();
  ResolveTint();
  // The tiles need their first sprites before they can be measured, lined up and cloned.
  const std::vector<tl::SpriteRenderer*> tiles = enableCloneObject ? Tiles() : std::vector<tl::SpriteRenderer*>{};
  std::vector<tl::SpriteRenderer*> given;
  for (auto& r : spriteRenderers) {
    if (r) given.push_back(r.Get());
  }
  if (const SpriteDataStruct* set = SpriteSet()) {
    // A range of (0, 0) keeps the current ratio instead of drawing a new one.
    if (set->minMaxSpeedMultiper != glm::vec2(0.f)) {
      SpeedRatioTemp = LevelRandom::Get().Range(set->minMaxSpeedMultiper.x, set->minMaxSpeedMultiper.y);
    }
    Reskin(*set, enableCloneObject ? tiles : given);
  } else {
    for (tl::SpriteRenderer* r : enableCloneObject ? tiles : given) r->color = DefaultColor;
  }
  for (int frame = 0; pending_ > 0 && frame < kTileWaitFrames; ++frame) co_await tl::NextFrame{};
  PlaceAndClone();
  isInitDone = true;
}

void ThemeChangeSpriteListener::PlaceAndClone() {
  const std::vector<tl::SpriteRenderer*> tiles = Tiles();
  const float ortho = Cam() ? Cam()->orthographicSize : 5.f;
  // Half the view's width in world units: orthographic size 5 at 1920 by 1080 gives about 8.89.
  const float a = ortho * static_cast<float>(screenWidthInt) / static_cast<float>(screeHeightInt);
  for (tl::SpriteRenderer* tile : tiles) {
    if (BoundToCamera == BoundToCameraType::DontBind) continue;
    const float h = Width(*tile) * 0.5f;
    // This equals -|a - h|. With a = 8.89 and a centred sprite, h = 6 gives -2.89 and the tile's
    // left edge sits at -8.89; h = 10 gives -1.11 and its right edge sits at 8.89.
    float x = std::min(a - h, h - a);
    if (BoundToCamera == BoundToCameraType::RandomBindToSreen) x = LevelRandom::Get().Range(0.f, x * 0.5f);
    glm::vec3 p = tile->transform()->position();
    p.x = x;
    tile->transform()->SetPosition(p);
  }
  // Without cloning the list stays as it was set, so it must already run from left to right.
  if (!enableCloneObject) return;
  const int copies = CloneCount();
  // The tile list was taken before any copy existed, so copies are not cloned again by this loop.
  for (tl::SpriteRenderer* tile : tiles) {
    const float step = Width(*tile);
    tl::GameObject* previous = tile->gameObject();
    for (int i = 0; i < copies; ++i) {
      tl::GameObject* copy = tl::Instantiate(previous, transform());
      glm::vec3 p = previous->transform()->position();
      // A tile 20 wide at x 0 gets its copies at 20, 40 and so on, because the step is added to
      // the previous copy's position.
      p.x += step;
      copy->transform()->SetPosition(p);
      if (auto* r = copy->GetComponent<tl::SpriteRenderer>()) {
        r->sprite = tile->sprite;
        r->color = tile->color;
      }
      previous = copy;
    }
  }
  // Rebuilt from the children so that it holds originals and copies alike; the sort then sets up
  // the left-to-right order the wrapping depends on.
  spriteRenderers.clear();
  for (tl::SpriteRenderer* r : Tiles()) spriteRenderers.emplace_back(r);
  std::stable_sort(spriteRenderers.begin(), spriteRenderers.end(), [](const auto& l, const auto& r) {
    return l->transform()->position().x < r->transform()->position().x;
  });
}

void ThemeChangeSpriteListener::Reskin(const SpriteDataStruct& set, const std::vector<tl::SpriteRenderer*>& tiles) {
  for (tl::SpriteRenderer* tile : tiles) {
    tile->color = DefaultColor;
    if (set.spriteItems.empty()) continue;
    const std::string& key = set.spriteItems[LevelRandom::Get().Range(0, static_cast<int>(set.spriteItems.size()))];
    // Counted before the request, since the callback may run inside Load.
    ++pending_;
    // The callback may come in a later frame, when the tile or this listener is gone, so it holds
    // references it can test.
    tl::Ref<tl::SpriteRenderer> target(tile);
    tl::Ref<ThemeChangeSpriteListener> self(this);
    ThemeSprites::Load(key, [target, self](const tl::Sprite& sprite) {
      if (target) target->sprite = sprite;
      if (self && self->pending_ > 0) --self->pending_;
    });
  }
}

void ThemeChangeSpriteListener::OnThemeChanged() {
  ResolveTint();
  const SpriteDataStruct* set = SpriteSet();
  if (!set) return;
  if (set->minMaxSpeedMultiper != glm::vec2(0.f)) {
    SpeedRatioTemp = LevelRandom::Get().Range(set->minMaxSpeedMultiper.x, set->minMaxSpeedMultiper.y);
  }
  std::vector<tl::SpriteRenderer*> tiles;
  for (auto& r : spriteRenderers) {
    if (r) tiles.push_back(r.Get());
  }
  Reskin(*set, tiles);
}

void ThemeChangeSpriteListener::OnUpdate(float playerSpeed) {
  if (!isInitDone) return;
  const bool volcano = VolcanoHolds();
  float speed = playerSpeed * static_cast<float>(Direction());
  if (volcano) speed *= 2.f;
  ScrollChildren(speed);
  // The volcano's backdrop runs out of view: nothing wraps while it is up.
  if (volcano || spriteRenderers.empty() || !Cam()) return;
  tl::SpriteRenderer* first = spriteRenderers.front().Get();
  tl::SpriteRenderer* last = spriteRenderers.back().Get();
  if (!first || !last) return;
  const bool right = speedVal > 0.f;
  tl::SpriteRenderer* tile = right ? last : first;
  const auto bounds = tile->WorldBounds();
  const auto firstBounds = first->WorldBounds();
  const auto lastBounds = last->WorldBounds();
  if (!bounds || !firstBounds || !lastBounds) return;
  // The edge that leaves the view last is the one tested, so a tile is moved once the whole of it
  // is past the limit.
  const glm::vec2 edge = right ? bounds->min : bounds->max;
  const float viewportX = Cam()->WorldToViewportPoint({edge.x, edge.y, 0.f}).x;
  if (right && viewportX >= maxEdge) {
    // newX is the tile's new left edge. With the first tile starting at -30, a width of 20 and an
    // overlap of 0.1 it is -49.9, so the right edge lands at -29.9, just over its neighbour.
    newX = WrapOverlap + (firstBounds->min.x - (bounds->max.x - bounds->min.x));
    // Without WrapSprite the tile comes back a further horzExtent away, leaving a space in the
    // chain.
    if (!WrapSprite) newX -= horzExtent;
    ResetPosition(tile->transform(), *tile, newX, bounds->min.y);
    // Copied out first because pop_back destroys the element. Moving the entry to the front keeps
    // the list in world order.
    tl::Ref<tl::SpriteRenderer> moved = spriteRenderers.back();
    spriteRenderers.pop_back();
    spriteRenderers.insert(spriteRenderers.begin(), moved);
  } else if (speedVal < 0.f && viewportX <= minEdge) {
    newX = lastBounds->max.x - WrapOverlap;
    if (!WrapSprite) newX += horzExtent;
    ResetPosition(tile->transform(), *tile, newX, bounds->min.y);
    tl::Ref<tl::SpriteRenderer> moved = spriteRenderers.front();
    spriteRenderers.erase(spriteRenderers.begin());
    spriteRenderers.push_back(moved);
  } else {
    FillTrailingGap(right);
  }
}

void ThemeChangeSpriteListener::FillTrailingGap(bool right) {
  // A view that has widened since the tiles were placed (the run's camera zooms out after the
  // intro) can show the trailing end of the chain; a tile wholly out of view on the other side
  // closes it, so the backdrop never shows a gap.
  if (speedVal == 0.f || spriteRenderers.size() < 2 || !WrapSprite) return;
  tl::SpriteRenderer* first = spriteRenderers.front().Get();
  tl::SpriteRenderer* last = spriteRenderers.back().Get();
  const auto f = first ? first->WorldBounds() : std::nullopt;
  const auto l = last ? last->WorldBounds() : std::nullopt;
  if (!f || !l) return;
  auto viewport = [this](float x, float y) { return Cam()->WorldToViewportPoint({x, y, 0.f}).x; };
  // Moving right, this applies when the chain's right end is inside the view and the first tile is
  // wholly past the left limit. That tile then becomes the new right end.
  if (right && viewport(l->max.x, l->min.y) < maxEdge && viewport(f->max.x, f->min.y) <= minEdge) {
    ResetPosition(first->transform(), *first, l->max.x - WrapOverlap, f->min.y);
    tl::Ref<tl::SpriteRenderer> moved = spriteRenderers.front();
    spriteRenderers.erase(spriteRenderers.begin());
    // The mirror case, moving left: the last tile, wholly past the right limit, becomes the new
    // left end.
    spriteRenderers.push_back(moved);
  } else if (!right && viewport(f->min.x, f->min.y) > minEdge && viewport(l->min.x, l->min.y) >= maxEdge) {
    ResetPosition(last->transform(), *last, WrapOverlap + (f->min.x - (l->max.x - l->min.x)), l->min.y);
    tl::Ref<tl::SpriteRenderer> moved = spriteRenderers.back();
    spriteRenderers.pop_back();
    spriteRenderers.insert(spriteRenderers.begin(), moved);
  }
}

void ThemeChangeSpriteListener::ResetPosition(tl::Transform* object, const tl::SpriteRenderer& renderer, float x,
                                              float y) {
  object->SetPosition({x, y, object->position().z});
  // Bounds are read again after the move to find the pivot's offset. A centred sprite 20 wide put
  // at 30 starts at 20, so the offset is -10 and the object shifts to 40, its left edge at 30.
  // Without bounds the object itself stays at (x, y).
  if (auto b = renderer.WorldBounds(); b && b->min.x != object->position().x) {
    xOffset = b->min.x - object->position().x;
    object->Translate({-xOffset, 0.f, 0.f}, true);
  }
  if (auto b = renderer.WorldBounds(); b && b->min.y != object->position().y) {
    yOffset = b->min.y - object->position().y;
    object->Translate({0.f, -yOffset, 0.f}, true);
  }
}
