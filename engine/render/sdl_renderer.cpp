/*
 * Carries out the renderer's calls with SDL, drawing into a window, a hidden GL window or a plain
 * memory surface, with software rendering as the fallback. Create sets up the target and the text
 * caches; draw calls then count only between BeginFrame and EndFrame and while the clip is not
 * empty. Single quads, text and pictures meet in Quad, which picks a fill, a texture copy or
 * triangles, while batches and meshes go to SDL as triangles directly. Where a window exists, the
 * frame is drawn into a texture first, so that it can still be read after it is finished.
 */
#include "engine/render/sdl_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <SDL.h>

#include "engine/platform/log.hpp"
#include "engine/render/glyph_run_cache.hpp"
#include "engine/render/image_codec.hpp"
#include "engine/render/text_layout.hpp"

namespace tl {
namespace {

constexpr int kMaxOutputSide = 8192;      // px
constexpr float kMaxUvRepeats = 64;       // texture repeats per axis drawn for one scrolled quad
constexpr float kUvEpsilon = 1e-4f;       // UVs this close to 0..1 do not repeat
// Snapping hides float noise in the angle: Quad fills a flat rectangle directly only when its
// angle is exactly 0.
constexpr float kAngleSnapDegrees = 1e-3f;

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
SDL_Color ToSdl(const Color& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// A quad whose corners form a (possibly rotated or mirrored) rectangle.
struct RotatedRect {
  glm::vec2 center;
  float width, height;
  float angleDegrees;  // clockwise on screen
  bool mirrored;       // the corners run the other way round: drawn flipped horizontally
};

// Takes the two edges leaving corner 0 and checks that they span the other corners and meet at a
// right angle. Any other shape gives nothing, and the caller draws it as triangles.
std::optional<RotatedRect> AsRotatedRect(const std::array<glm::vec2, 4>& c) {
  const glm::vec2 e1 = c[1] - c[0], e2 = c[3] - c[0];
  const float len1 = std::hypot(e1.x, e1.y), len2 = std::hypot(e2.x, e2.y);
  // Written as a negated comparison so that NaN lengths are refused along with degenerate edges.
  if (!(len1 > 1e-6f) || !(len2 > 1e-6f)) return std::nullopt;
  // How far corner 2 lies from where a parallelogram would put it. The tolerance grows with the
  // quad, because float error does too.
  const glm::vec2 d = c[2] - (c[0] + e1 + e2);
  const float tolerance = 1e-3f * std::max(len1, len2) + 1e-4f;
  if (std::hypot(d.x, d.y) > tolerance) return std::nullopt;
  // The dot product divided by both lengths is the cosine of the corner angle, so it must be
  // within 0.001 of zero.
  if (std::abs(e1.x * e2.x + e1.y * e2.y) > 1e-3f * len1 * len2) return std::nullopt;
  // With y down, edges (10, 0) and (0, 5) give +50 for the usual corner order; a quad running the
  // other way, (-10, 0) and (0, 5), gives -50.
  const bool mirrored = e1.x * e2.y - e1.y * e2.x < 0;
  // Measured against the reversed edge, a plain horizontal mirror has angle 0 instead of 180 and
  // needs only a flip.
  const glm::vec2 dir = mirrored ? -e1 : e1;
  float angle = std::atan2(dir.y, dir.x) * 180.f / std::numbers::pi_v<float>;
  for (float right : {-180.f, -90.f, 0.f, 90.f, 180.f}) {
    if (std::abs(angle - right) < kAngleSnapDegrees) angle = right;
  }
  return RotatedRect{c[0] + (e1 + e2) * 0.5f, len1, len2, angle, mirrored};
}

// Pieces of a UV range [a, b] that each lie in one repeat of the texture: the fraction of the
// quad they cover (s0..s1) and their texture coordinates inside that repeat.
struct UvSegment {
  float s0, s1, t0, t1;
};
// Cuts the range at whole numbers. From 0.5 to 2 the first third of the quad shows 0.5..1 and the
// rest shows 0..1. When a > b the fractions s0 and s1 come out in falling order, which mirrors the
// picture without a special case.
std::vector<UvSegment> SplitRepeats(float a, float b) {
  std::vector<UvSegment> out;
  // A range of no width would divide by zero below; the whole quad shows a single coordinate
  // instead.
  if (std::abs(b - a) < 1e-9f) {
    const float t = a - std::floor(a);
    out.push_back({0, 1, t, t});
    return out;
  }
  const float lo = std::min(a, b);
  // Bounds the work for huge ranges: one that starts at 0.5 is cut at 64.5 and gives at most 65
  // pieces.
  const float hi = std::min(std::max(a, b), lo + kMaxUvRepeats);
  for (float cell = std::floor(lo); cell < hi; cell += 1) {
    const float x0 = std::max(lo, cell), x1 = std::min(hi, cell + 1);
    if (x1 - x0 <= 1e-7f) continue;
    out.push_back({(x0 - a) / (b - a), (x1 - a) / (b - a), x0 - cell, x1 - cell});
  }
  return out;
}

// Finds the point at fraction s along the top and bottom edges, then goes fraction t from top to
// bottom. It works for any four corners, so repeated textures follow skewed quads as well.
glm::vec2 Bilinear(const std::array<glm::vec2, 4>& c, float s, float t) {
  const glm::vec2 top = c[0] + (c[1] - c[0]) * s;
  const glm::vec2 bottom = c[3] + (c[2] - c[3]) * s;
  return top + (bottom - top) * t;
}

// Whether every pixel of straight RGBA rows has full alpha.
bool AllOpaque(const std::uint8_t* rgba, int width, int height, int pitch) {
  for (int y = 0; y < height; ++y) {
    // Steps by the pitch in bytes, because a surface may pad its rows beyond width * 4.
    const std::uint8_t* row = rgba + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      if (row[x * 4 + 3] != 255) return false;
    }
  }
  return true;
}

bool Finite(const std::array<glm::vec2, 4>& c) {
  for (const glm::vec2& p : c) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

}  // namespace

// Only copies settings; everything that can fail happens in Create, which can report it.
SdlRenderer::SdlRenderer(const SdlRendererDef& def)
    : width_(def.width), height_(def.height), fontPaths_(def.fonts), target_(def.target) {}

// On failure `why` holds the reason and the window or video subsystem may already be open, so the
// caller has to run CloseVideo before trying something else.
bool SdlRenderer::OpenOffscreenGl(const SdlRendererDef& def, std::string& why) {
  // SDL runs one video driver per process. If video is already up, it is shared only when it is
  // the offscreen driver; the init call then just adds a reference.
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    const char* current = SDL_GetCurrentVideoDriver();
    if (!current || std::string_view(current) != "offscreen") {
      why = std::string("video already runs on the ") + (current ? current : "unknown") + " driver";
      return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      why = SDL_GetError();
      return false;
    }
  } else {
    // Headless means no display whatever SDL_VIDEODRIVER says (tests set "dummy", which has no GL).
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    const int rc = SDL_InitSubSystem(SDL_INIT_VIDEO);
    // Put back at once, so that a window opened later in the process gets its usual driver.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (rc != 0) {
      why = std::string("offscreen video: ") + SDL_GetError();
      return false;
    }
  }
  // Set as soon as the init has succeeded, so that CloseVideo balances it even when a later step
  // fails.
  ownsVideo_ = true;
  // Mesa's libraries are loaded once and kept: unloading them with the last renderer drops what
  // they hold on to without freeing it, and reloading them for each renderer costs time.
  static const bool keptLoaded = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 && SDL_GL_LoadLibrary(nullptr) == 0;
  (void)keptLoaded;
  window_ = SDL_CreateWindow(def.title.c_str(), 0, 0, def.width, def.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window_) {
    why = std::string("window: ") + SDL_GetError();
    return false;
  }
  // The driver is looked up by name because its index depends on how SDL was built.
  int gl = -1;
  for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
    SDL_RendererInfo info;
    if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string_view(info.name) == "opengl") gl = i;
  }
  if (gl < 0) {
    why = "SDL has no opengl render driver";
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, gl, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) {
    why = std::string("GL renderer: ") + SDL_GetError();
    return false;
  }
  return true;
}

// Prefers the name the GL driver reports for the device. Without GL, or if that query fails, it
// gives SDL's driver name, and with no renderer an empty string.
std::string SdlRenderer::GraphicsDeviceName() const {
  SDL_RendererInfo info{};
  if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return "";
  const std::string driver = info.name;
  // A prefix test, so the OpenGL ES drivers are asked too.
  if (driver.rfind("opengl", 0) == 0) {
    // The GL renderer keeps its context current on this thread.
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int kGlRenderer = 0x1F01;
    if (auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))) {
      if (const unsigned char* name = glGetString(kGlRenderer)) return reinterpret_cast<const char*>(name);
    }
  }
  return driver;
}

// Tears down in reverse order of creation: renderer, window, subsystem. Clearing each member makes
// a second call do nothing, which matters because Create calls this after a failed GL attempt and
// the destructor calls it again.
void SdlRenderer::CloseVideo() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  ownsVideo_ = false;
}

// Returns null on failure and puts the reason in `error` when one is given. The half-built object
// is released by its own destructor, so each early return needs no cleanup here.
std::unique_ptr<SdlRenderer> SdlRenderer::Create(const SdlRendererDef& def, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return std::unique_ptr<SdlRenderer>();
  };
  if (def.width <= 0 || def.height <= 0 || def.width > kMaxOutputSide || def.height > kMaxOutputSide) {
    return fail("output size out of range");
  }
  // An explicitly chosen render driver would otherwise draw every call on its own.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  std::unique_ptr<SdlRenderer> r(new SdlRenderer(def));
  if (def.target == SdlRendererDef::Target::Offscreen) {
    if (!def.software) {
      std::string why;
      if (!r->OpenOffscreenGl(def, why)) {
        r->CloseVideo();
        Log::Info("render: no GL context (", why, "); drawing with the software renderer");
      }
    }
    // Reached with no renderer when software was asked for or GL failed. This path has no window
    // and therefore no frame texture; the surface itself holds the finished frame.
    if (!r->renderer_) {
      r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, def.width, def.height, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!r->surface_) return fail(std::string("offscreen surface: ") + SDL_GetError());
      r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
      if (!r->renderer_) return fail(std::string("software renderer: ") + SDL_GetError());
    }
  } else {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("video: ") + SDL_GetError());
    r->ownsVideo_ = true;
    r->window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                                  def.height, SDL_WINDOW_SHOWN);
    if (!r->window_) return fail(std::string("window: ") + SDL_GetError());
    Uint32 flags = SDL_RENDERER_TARGETTEXTURE | (def.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!def.software) {
      r->renderer_ = SDL_CreateRenderer(r->window_, -1, flags | SDL_RENDERER_ACCELERATED);
      if (!r->renderer_) Log::Info("render: no accelerated renderer (", SDL_GetError(), "); drawing with the software renderer");
    }
    if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, flags | SDL_RENDERER_SOFTWARE);
    if (!r->renderer_) return fail(std::string("renderer: ") + SDL_GetError());
  }
  SDL_RendererInfo info;
  // Asked of SDL, since the fallbacks above may have ended in a software renderer.
  r->accelerated_ = SDL_GetRendererInfo(r->renderer_, &info) == 0 && (info.flags & SDL_RENDERER_ACCELERATED) != 0;
  if (r->window_) {
    // A window's back buffer is undefined once presented, so the picture is kept in a texture that
    // ReadPixels can return to.
    r->frame_ = SDL_CreateTexture(r->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, def.width,
                                  def.height);
    if (!r->frame_) return fail(std::string("frame texture: ") + SDL_GetError());
    // Copying the frame to the window must replace what is there, whatever alpha the frame ended
    // up with.
    SDL_SetTextureBlendMode(r->frame_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(r->frame_, SDL_ScaleModeNearest);
  }
  SDL_SetRenderDrawBlendMode(r->renderer_, SDL_BLENDMODE_BLEND);
  r->fonts_ = std::make_unique<FontCache>(r->fontPaths_);
  // Built from the renderer and the font cache, so both have to exist first.
  r->glyphRuns_ = std::make_unique<GlyphRunCache>(r->renderer_, *r->fonts_);
  return r;
}

// Textures go before the renderer, because destroying a renderer frees its textures and their
// pointers would then dangle. The surface goes last, as the software renderer draws into it.
SdlRenderer::~SdlRenderer() {
  glyphRuns_.reset();
  for (auto& [id, t] : textures_) SDL_DestroyTexture(t.texture);
  for (SDL_Texture* t : pictures_) SDL_DestroyTexture(t);
  for (SDL_Texture* t : lastPictures_) SDL_DestroyTexture(t);
  if (frame_) SDL_DestroyTexture(frame_);
  CloseVideo();
  if (surface_) SDL_FreeSurface(surface_);
}

void SdlRenderer::BeginFrame(const Color& clear) {
  inFrame_ = true;
  ++frameNumber_;
  stats_ = {};
  glyphRuns_->ResetCounters();
  // The target is switched first so that the clip reset and the clear apply to the frame texture.
  if (frame_) SDL_SetRenderTarget(renderer_, frame_);
  ResetClip();
  const SDL_Color c = ToSdl(clear);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  SDL_RenderClear(renderer_);
}

void SdlRenderer::EndFrame() {
  if (!inFrame_) return;
  // Lifts any clip left on the stack, which would otherwise carry over past the end of the frame.
  ResetClip();
  glyphRuns_->Trim(frameNumber_);
  if (target_ == SdlRendererDef::Target::Window) {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  } else {
    // Nothing is shown offscreen: the frame stays in its texture (or surface) until it is read.
    SDL_RenderFlush(renderer_);
  }
  // A picture made in frame 5 moves to `lastPictures_` when that frame ends and is destroyed at
  // the end of frame 6. After the swap `pictures_` holds the pointers just destroyed, so it must
  // be cleared or they would be freed twice.
  for (SDL_Texture* t : lastPictures_) SDL_DestroyTexture(t);
  lastPictures_.swap(pictures_);
  pictures_.clear();
  inFrame_ = false;
  hasFrame_ = true;
}

// Takes ownership of the texture. Ids count upwards instead of being reused, so the handle of a
// destroyed texture does not turn into a newer one, short of the counter wrapping.
TextureHandle SdlRenderer::Adopt(SDL_Texture* texture, int width, int height, bool opaque) {
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  const TextureHandle handle{nextTextureId_++};
  textures_.emplace(handle.id, Texture{texture, width, height, opaque});
  return handle;
}

TextureResult SdlRenderer::CreateTexture(int width, int height, std::span<const std::uint8_t> rgba) {
  // The width is widened before multiplying, so the product is not computed in int. A 2 by 3
  // texture needs exactly 24 bytes.
  if (width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
      rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    return {{}, RenderError::InvalidArgument, "pixel count does not match the size"};
  }
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!t) return {{}, RenderError::CreateFailed, SDL_GetError()};
  if (SDL_UpdateTexture(t, nullptr, rgba.data(), width * 4) != 0) {
    SDL_DestroyTexture(t);
    return {{}, RenderError::CreateFailed, SDL_GetError()};
  }
  // Opacity is scanned once here, so each later draw can decide about blending without looking at
  // pixels.
  return {Adopt(t, width, height, AllOpaque(rgba.data(), width, height, width * 4)), std::nullopt, {}};
}

TextureResult SdlRenderer::LoadTexture(std::span<const std::uint8_t> encoded) {
  std::string why;
  SurfacePtr surface = DecodeImage(encoded, &why);
  if (!surface) return {{}, RenderError::DecodeFailed, why};
  SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, surface.get());
  if (!t) return {{}, RenderError::CreateFailed, SDL_GetError()};
  // The scan reads the fourth byte of every pixel as alpha, so the decoded surface has to be in
  // RGBA byte order.
  const bool opaque = AllOpaque(static_cast<const std::uint8_t*>(surface->pixels), surface->w, surface->h, surface->pitch);
  return {Adopt(t, surface->w, surface->h, opaque), std::nullopt, {}};
}

std::optional<glm::ivec2> SdlRenderer::TextureSize(TextureHandle texture) const {
  auto it = textures_.find(texture.id);
  if (it == textures_.end()) return std::nullopt;
  return glm::ivec2(it->second.width, it->second.height);
}

void SdlRenderer::DestroyTexture(TextureHandle texture) {
  auto it = textures_.find(texture.id);
  if (it == textures_.end()) return;
  SDL_DestroyTexture(it->second.texture);
  textures_.erase(it);
}

void SdlRenderer::ApplyClip(const std::optional<RectF>& clip) {
  if (!clip) {
    clipEmpty_ = false;
    SDL_RenderSetClipRect(renderer_, nullptr);
    return;
  }
  // Rounds the edges, not the size, so neighbouring clips meet: 0..10.5 and 10.5..20 both put
  // their shared edge at 11.
  const int x0 = static_cast<int>(std::lround(clip->x)), y0 = static_cast<int>(std::lround(clip->y));
  const int x1 = static_cast<int>(std::lround(clip->xMax())), y1 = static_cast<int>(std::lround(clip->yMax()));
  // SDL reads an empty clip rect as "no clipping", so an empty clip is kept here instead.
  clipEmpty_ = x1 <= x0 || y1 <= y0;
  // SDL keeps its previous clip rectangle here; the draw calls test `clipEmpty_` and return before
  // it could matter.
  if (clipEmpty_) return;
  const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
  SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::DrawQuad(const QuadDef& quad) {
  if (!inFrame_ || clipEmpty_ || quad.color.a <= 0) return;
  if (!quad.texture) {
    // A flat quad counts as opaque, which leaves the blending decision to the colour's alpha
    // alone.
    Quad(nullptr, 0, 0, true, quad.corners, quad.uv, quad.flipX, quad.flipY, quad.color);
    return;
  }
  auto it = textures_.find(quad.texture.id);
  if (it == textures_.end()) return;
  const Texture& t = it->second;
  Quad(t.texture, t.width, t.height, t.opaque, quad.corners, quad.uv, quad.flipX, quad.flipY, quad.color);
}

// SDL keeps the blend mode on the texture for textured draws and on the renderer for flat ones, so
// the place to set it depends on the texture.
void SdlRenderer::UseBlend(SDL_Texture* texture, bool blend) {
  const SDL_BlendMode mode = blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
  if (texture) {
    SDL_SetTextureBlendMode(texture, mode);
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, mode);
  }
}

// Tries the paths in order: a repeating texture is split into pieces, a shape that is not a
// rectangle becomes two triangles, a flat upright rectangle is filled, and the rest is a rotated
// texture copy. Flips are carried as reversed UV ranges until the path that needs them as flags.
// Corners or UVs that are not finite draw nothing.
void SdlRenderer::Quad(SDL_Texture* texture, int texW, int texH, bool texOpaque, const std::array<glm::vec2, 4>& corners,
                       RectF uv, bool flipX, bool flipY, const Color& color) {
  if (!Finite(corners)) return;
  float u0 = uv.x, u1 = uv.x + uv.w, v0 = uv.y, v1 = uv.y + uv.h;
  if (!std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) return;
  if (flipX) std::swap(u0, u1);
  if (flipY) std::swap(v0, v1);
  const auto outside = [](float a, float b) {
    return std::min(a, b) < -kUvEpsilon || std::max(a, b) > 1 + kUvEpsilon;
  };
  // Slight overshoot from rounding is tolerated; a range such as 0.5..1.5 has to be split, because
  // a texture copy cannot wrap around.
  const bool repeats = texture && (outside(u0, u1) || outside(v0, v1));
  const SDL_Color c = ToSdl(color);
  // Blending costs a read of every covered pixel; opaque shapes simply replace what is below.
  UseBlend(texture, c.a != 255 || (texture && !texOpaque));

  if (repeats) {
    // Every column piece is paired with every row piece: 2 by 3 pieces give 6 quads, 24 vertices
    // and 36 indices, still sent as one draw.
    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    for (const UvSegment& su : SplitRepeats(u0, u1)) {
      for (const UvSegment& sv : SplitRepeats(v0, v1)) {
        const int base = static_cast<int>(verts.size());
        const float s[4] = {su.s0, su.s1, su.s1, su.s0}, t[4] = {sv.s0, sv.s0, sv.s1, sv.s1};
        const float tu[4] = {su.t0, su.t1, su.t1, su.t0}, tv[4] = {sv.t0, sv.t0, sv.t1, sv.t1};
        for (int k = 0; k < 4; ++k) {
          const glm::vec2 p = Bilinear(corners, s[k], t[k]);
          verts.push_back({{p.x, p.y}, c, {tu[k], tv[k]}});
        }
        for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(base + k);
      }
    }
    // The tint is already in the vertices. A modulation left on the texture by an earlier copy
    // would multiply it again.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_RenderGeometry(renderer_, texture, verts.data(), static_cast<int>(verts.size()), indices.data(),
                       static_cast<int>(indices.size()));
    ++stats_.drawCalls;
    return;
  }

  const std::optional<RotatedRect> rect = AsRotatedRect(corners);
  if (!rect) {
    QuadGeometry(texture, corners, u0, v0, u1, v1, color);
    return;
  }
  // The rectangle before rotation, placed around the centre; SDL_RenderCopyExF turns it about that
  // same centre when given no pivot.
  const SDL_FRect dst{rect->center.x - rect->width / 2, rect->center.y - rect->height / 2, rect->width,
                      rect->height};
  if (!texture) {
    // SDL's fill cannot rotate, so a turned rectangle is drawn from its corners.
    if (rect->angleDegrees != 0) {
      QuadGeometry(nullptr, corners, 0, 0, 1, 1, color);
      return;
    }
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderFillRectF(renderer_, &dst);
    ++stats_.drawCalls;
    return;
  }
  // The swap toggles the horizontal flip, so a mirrored quad that is also flipped in x comes out
  // unflipped.
  if (rect->mirrored) std::swap(u0, u1);
  int flip = SDL_FLIP_NONE;
  // A source rectangle cannot have negative width, so a reversed range is put in order and
  // remembered as a flag.
  if (u0 > u1) {
    flip |= SDL_FLIP_HORIZONTAL;
    std::swap(u0, u1);
  }
  if (v0 > v1) {
    flip |= SDL_FLIP_VERTICAL;
    std::swap(v0, v1);
  }
  // Turns the UVs into whole texels: on a texture 64 wide, 0.25..0.5 becomes 16..32, a source 16
  // wide.
  const int sx0 = static_cast<int>(std::lround(std::clamp(u0, 0.f, 1.f) * texW));
  const int sx1 = static_cast<int>(std::lround(std::clamp(u1, 0.f, 1.f) * texW));
  const int sy0 = static_cast<int>(std::lround(std::clamp(v0, 0.f, 1.f) * texH));
  const int sy1 = static_cast<int>(std::lround(std::clamp(v1, 0.f, 1.f) * texH));
  // Keeps at least one texel inside the texture, even when the range rounds to nothing or starts
  // at the far edge.
  const SDL_Rect src{std::min(sx0, texW - 1), std::min(sy0, texH - 1), std::max(1, sx1 - sx0), std::max(1, sy1 - sy0)};
  SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(texture, c.a);
  SDL_RenderCopyExF(renderer_, texture, &src, &dst, rect->angleDegrees, nullptr, static_cast<SDL_RendererFlip>(flip));
  ++stats_.drawCalls;
}

// Leaves the blend mode alone; Quad sets it before coming here.
void SdlRenderer::QuadGeometry(SDL_Texture* texture, const std::array<glm::vec2, 4>& corners, float u0, float v0,
                               float u1, float v1, const Color& color) {
  const SDL_Color c = ToSdl(color);
  const SDL_Vertex verts[4] = {{{corners[0].x, corners[0].y}, c, {u0, v0}},
                               {{corners[1].x, corners[1].y}, c, {u1, v0}},
                               {{corners[2].x, corners[2].y}, c, {u1, v1}},
                               {{corners[3].x, corners[3].y}, c, {u0, v1}}};
  const int indices[6] = {0, 1, 2, 0, 2, 3};
  if (texture) {
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
  }
  SDL_RenderGeometry(renderer_, texture, verts, 4, indices, 6);
  ++stats_.drawCalls;
}

void SdlRenderer::DrawGeometry(TextureHandle texture, std::span<const Vertex> vertices, std::span<const int> indices) {
  if (!inFrame_ || clipEmpty_ || indices.empty()) return;
  if (indices.size() % 3 != 0) return;
  const int count = static_cast<int>(vertices.size());
  // All indices are checked before anything is drawn, since SDL would read outside the vertex
  // array for a bad one.
  for (int i : indices) {
    if (i < 0 || i >= count) return;
  }
  SDL_Texture* tex = nullptr;
  bool opaque = true;
  if (texture) {
    auto it = textures_.find(texture.id);
    if (it == textures_.end()) return;
    tex = it->second.texture;
    opaque = it->second.opaque;
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  geometry_.clear();
  geometry_.reserve(vertices.size());
  for (const Vertex& v : vertices) {
    const SDL_Color c = ToSdl(v.color);
    // One translucent vertex is enough to make the whole mesh blend, as the mode holds for the
    // entire draw.
    opaque = opaque && c.a == 255;
    geometry_.push_back({{v.position.x, v.position.y}, c, {v.uv.x, v.uv.y}});
  }
  std::vector<SDL_Vertex>& verts = geometry_;
  UseBlend(tex, !opaque);
  SDL_RenderGeometry(renderer_, tex, verts.data(), count, indices.data(), static_cast<int>(indices.size()));
  ++stats_.drawCalls;
}

// Builds SDL vertices directly, skipping the conversion through Vertex that the base class would
// need. The buffers are members, so clearing them keeps their capacity for the next batch.
void SdlRenderer::DrawQuads(TextureHandle texture, std::span<const BatchQuad> quads) {
  if (!inFrame_ || clipEmpty_ || quads.empty()) return;
  SDL_Texture* tex = nullptr;
  if (texture) {
    auto it = textures_.find(texture.id);
    if (it == textures_.end()) return;
    tex = it->second.texture;
    SDL_SetTextureColorMod(tex, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex, 255);
  }
  batchVertices_.clear();
  batchIndices_.clear();
  for (const BatchQuad& q : quads) {
    // Only the bad or fully transparent quad is left out; the others in the batch are still drawn.
    if (!Finite(q.corners) || q.color.a <= 0) continue;
    const int base = static_cast<int>(batchVertices_.size());
    const SDL_Color c = ToSdl(q.color);
    const float u0 = q.uv.x, v0 = q.uv.y, u1 = q.uv.x + q.uv.w, v1 = q.uv.y + q.uv.h;
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    for (int k = 0; k < 4; ++k) batchVertices_.push_back({{q.corners[k].x, q.corners[k].y}, c, {us[k], vs[k]}});
    for (int k : {0, 1, 2, 0, 2, 3}) batchIndices_.push_back(base + k);
  }
  if (batchIndices_.empty()) return;
  SDL_RenderGeometry(renderer_, tex, batchVertices_.data(), static_cast<int>(batchVertices_.size()),
                     batchIndices_.data(), static_cast<int>(batchIndices_.size()));
  ++stats_.drawCalls;
}

// Lays the text out into runs, gets a texture for each run from the cache and draws it as a quad
// tinted with the run's colour. The frame number goes along with each lookup, and EndFrame passes
// the same number to Trim.
void SdlRenderer::DrawText(const TextDef& def) {
  if (!inFrame_ || clipEmpty_ || def.text.empty() || def.color.a <= 0) return;
  const TextLayout layout = LayoutText(def, *fonts_);
  const glm::mat3& m = def.transform;
  // Rotated, skewed or mirrored text does not qualify and keeps the corners the transform gives
  // it.
  const bool axisAligned = m[0][1] == 0 && m[1][0] == 0 && m[0][0] > 0 && m[1][1] > 0;
  for (const GlyphRun& run : layout.runs) {
    const GlyphRunCache::Entry* e = glyphRuns_->Get(run.style, run.pixelSize, run.text, frameNumber_);
    if (!e) continue;
    // Run textures are in raster pixels and the layout in local units: at a raster scale of 2, a
    // texture 40 wide covers 20 units.
    const glm::vec2 size = glm::vec2(e->width, e->height) / layout.rasterScale;
    std::array<glm::vec2, 4> corners =
        QuadDef::CornersOf(m, {def.rect.x + run.position.x, def.rect.y + run.position.y, size.x, size.y});
    if (axisAligned) {
      // One texel per pixel: the raster size is the screen size, so only the origin is snapped.
      const glm::vec2 origin = glm::round(corners[0]);
      corners = QuadDef::CornersOf({origin.x, origin.y, static_cast<float>(e->width), static_cast<float>(e->height)});
    }
    Quad(e->texture, e->width, e->height, false, corners, {0, 0, 1, 1}, false, false, run.color);
  }
}

// Uses the same layout as DrawText, so measured and drawn text agree.
TextMetrics SdlRenderer::MeasureText(const TextDef& def) { return LayoutText(def, *fonts_).metrics; }

void SdlRenderer::DrawPixels(const RectF& screen, int width, int height, std::span<const std::uint8_t> rgba) {
  if (!inFrame_ || clipEmpty_ || width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
      rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    return;
  }
  // Each picture gets a texture of its own: writing into one that an earlier draw still reads
  // makes the GL driver wait until everything drawn so far is finished.
  SDL_Texture* texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
  if (!texture) {
    Log::Warn("render: no texture of ", width, "x", height, " px for a picture: ", SDL_GetError());
    return;
  }
  // Registered before the upload, so that the texture is still freed later if the upload fails.
  pictures_.push_back(texture);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  if (SDL_UpdateTexture(texture, nullptr, rgba.data(), width * 4) != 0) return;
  Quad(texture, width, height, false, QuadDef::CornersOf(screen), {0, 0, 1, 1}, false, false, Color::White());
}

std::optional<Image> SdlRenderer::ReadPixels() {
  // Mid-frame the target holds an unfinished picture, so reading is refused until EndFrame.
  if (!hasFrame_ || inFrame_) return std::nullopt;
  Image image{width_, height_, std::vector<std::uint8_t>(static_cast<std::size_t>(width_) * height_ * 4)};
  // In window mode EndFrame left the window as the target, so the frame texture is bound for the
  // read. BeginFrame binds it again for drawing.
  if (frame_) SDL_SetRenderTarget(renderer_, frame_);
  const int rc = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), width_ * 4);
  if (frame_) SDL_SetRenderTarget(renderer_, nullptr);
  if (rc != 0) {
    Log::Warn("render: cannot read the frame: ", SDL_GetError());
    return std::nullopt;
  }
  return image;
}

std::optional<RenderError> SdlRenderer::SaveScreenshotPng(const std::string& path) {
  std::optional<Image> image = ReadPixels();
  // ReadPixels gives nothing both when there is no finished frame and when SDL's read fails, and
  // both are reported this way.
  if (!image) return RenderError::NoFrame;
  return WritePng(*image, path);
}

// Draw calls are counted in this class, while the text figures are taken from the glyph cache at
// the moment of asking.
RenderStats SdlRenderer::stats() const {
  RenderStats s = stats_;
  s.textRasterisations = glyphRuns_->rasterisations();
  s.cachedGlyphRuns = static_cast<int>(glyphRuns_->size());
  return s;
}

}  // namespace tl
