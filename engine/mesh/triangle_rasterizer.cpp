#include "engine/mesh/triangle_rasterizer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tl {

namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();

inline std::uint32_t Byte(float v) {
  return static_cast<std::uint32_t>(static_cast<int>(std::min(std::max(v, 0.f), 1.f) * 255.f + 0.5f));
}

inline std::uint32_t Pack(float r, float g, float b, float a) {
  return Byte(r) | Byte(g) << 8 | Byte(b) << 16 | Byte(a) << 24;
}

// Source over, in premultiplied colour.
std::uint32_t Over(std::uint32_t src, std::uint32_t dst) {
  const std::uint32_t inv = 255 - (src >> 24);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= std::min(255u, s + (d * inv + 127) / 255) << shift;
  }
  return out;
}

std::array<float, 4> Sample(const Image& texture, glm::vec2 uv) {
  const float u = uv.x - std::floor(uv.x), v = uv.y - std::floor(uv.y);
  const int x = std::min(texture.width - 1, static_cast<int>(u * texture.width));
  const int y = std::min(texture.height - 1, static_cast<int>(v * texture.height));
  const std::array<std::uint8_t, 4> p = texture.At(x, y);
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

}  // namespace

void TriangleRasterizer::Begin(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  width_ = std::clamp(width, 0, kMaxSide);
  height_ = std::clamp(height, 0, kMaxSide);
  samplesW_ = width_ * kSupersample;
  samplesH_ = height_ * kSupersample;
  const std::size_t n = static_cast<std::size_t>(samplesW_) * samplesH_;
  colour_.assign(n, 0u);
  depth_.assign(n, kFar);
}

void TriangleRasterizer::Draw(const std::array<glm::vec3, 3>& screen, const std::array<Color, 3>& colour,
                              const std::array<glm::vec2, 3>& uv, const Image* texture) {
  if (samplesW_ == 0 || samplesH_ == 0) return;
  // Into sample space: sample (i, j) sits at the centre of its cell, (i + 0.5, j + 0.5).
  std::array<glm::vec2, 3> p;
  for (int k = 0; k < 3; ++k) {
    p[k] = (glm::vec2(screen[k]) - glm::vec2(x_, y_)) * static_cast<float>(kSupersample);
    if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y) || !std::isfinite(screen[k].z)) return;
  }
  const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
  if (std::abs(area) < 1e-8f) return;
  const float inv = 1.f / area;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
  const int x1 = std::min(samplesW_ - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
  const int y1 = std::min(samplesH_ - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
  if (x0 > x1 || y0 > y1) return;

  // Barycentric weights of corners 1 and 2 as linear functions of the sample position; corner 0's
  // is what is left. Each steps by a constant per sample along a row.
  const glm::vec2 e1 = p[1] - p[0], e2 = p[2] - p[0];
  const float b1 = e2.y * inv, b2 = -e1.y * inv, b0 = -b1 - b2;
  const float step[3] = {b0, b1, b2};
  const float perStep[3] = {b0 != 0.f ? 1.f / b0 : 0.f, b1 != 0.f ? 1.f / b1 : 0.f, b2 != 0.f ? 1.f / b2 : 0.f};
  const float z0 = screen[0].z, dz1 = screen[1].z - z0, dz2 = screen[2].z - z0;
  const bool opaqueColours = colour[0].a >= 1.f && colour[1].a >= 1.f && colour[2].a >= 1.f;
  // Weights may dip this far below 0 on a shared edge and still count, so neighbours leave no gap.
  constexpr float kEdge = -1e-5f;

  for (int j = y0; j <= y1; ++j) {
    // On this row each weight is a + b·i for sample i; the samples inside form one span, found
    // from where each weight crosses zero, so the empty parts of the bounding box cost nothing.
    const float sy = j + 0.5f - p[0].y, sx = 0.5f - p[0].x;
    const float a1 = (sx * e2.y - sy * e2.x) * inv, a2 = (e1.x * sy - e1.y * sx) * inv, a0 = 1.f - a1 - a2;
    const float start[3] = {a0, a1, a2};
    float lo = static_cast<float>(x0), hi = static_cast<float>(x1);
    bool empty = false;
    for (int k = 0; k < 3; ++k) {
      if (step[k] > 0.f) {
        lo = std::max(lo, std::ceil((kEdge - start[k]) * perStep[k]));
      } else if (step[k] < 0.f) {
        hi = std::min(hi, std::floor((kEdge - start[k]) * perStep[k]));
      } else if (start[k] < kEdge) {
        empty = true;
      }
    }
    if (empty || lo > hi) continue;
    std::uint32_t* row = colour_.data() + static_cast<std::size_t>(j) * samplesW_;
    float* zrow = depth_.data() + static_cast<std::size_t>(j) * samplesW_;
    int i = static_cast<int>(lo);
    const int end = static_cast<int>(hi);
#if defined(__SSE2__)
    if (opaqueColours && !texture) {
      // Most of a character is opaque and untextured: four samples at a time.
      const Color& c0 = colour[0];
      const __m128 lane = _mm_setr_ps(0, 1, 2, 3);
      const __m128 vb1 = _mm_set1_ps(b1), vb2 = _mm_set1_ps(b2), va1 = _mm_set1_ps(a1), va2 = _mm_set1_ps(a2);
      const __m128 vz0 = _mm_set1_ps(z0), vdz1 = _mm_set1_ps(dz1), vdz2 = _mm_set1_ps(dz2);
      const __m128 base[3] = {_mm_set1_ps(c0.r), _mm_set1_ps(c0.g), _mm_set1_ps(c0.b)};
      const __m128 d1[3] = {_mm_set1_ps(colour[1].r - c0.r), _mm_set1_ps(colour[1].g - c0.g),
                            _mm_set1_ps(colour[1].b - c0.b)};
      const __m128 d2[3] = {_mm_set1_ps(colour[2].r - c0.r), _mm_set1_ps(colour[2].g - c0.g),
                            _mm_set1_ps(colour[2].b - c0.b)};
      const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f), scale = _mm_set1_ps(255.f),
                   half = _mm_set1_ps(0.5f);
      const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
      const __m128 last = _mm_set1_ps(static_cast<float>(end));
      // The span's last group may reach past its end (those lanes are masked off), but not past the row.
      for (; i <= end && i + 3 < samplesW_; i += 4) {
        const __m128 x = _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), lane);
        const __m128 w1 = _mm_add_ps(va1, _mm_mul_ps(vb1, x)), w2 = _mm_add_ps(va2, _mm_mul_ps(vb2, x));
        const __m128 z = _mm_add_ps(vz0, _mm_add_ps(_mm_mul_ps(vdz1, w1), _mm_mul_ps(vdz2, w2)));
        const __m128 before = _mm_loadu_ps(zrow + i);
        const __m128 nearer = _mm_and_ps(_mm_cmplt_ps(z, before), _mm_cmple_ps(x, last));
        if (_mm_movemask_ps(nearer) == 0) continue;
        __m128i packed = alpha;
        for (int k = 0; k < 3; ++k) {
          __m128 c = _mm_add_ps(base[k], _mm_add_ps(_mm_mul_ps(d1[k], w1), _mm_mul_ps(d2[k], w2)));
          c = _mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_max_ps(c, zero), one), scale), half);
          packed = _mm_or_si128(packed, _mm_slli_epi32(_mm_cvttps_epi32(c), 8 * k));
        }
        const __m128i mask = _mm_castps_si128(nearer);
        __m128i* target = reinterpret_cast<__m128i*>(row + i);
        const __m128i old = _mm_loadu_si128(target);
        _mm_storeu_si128(target, _mm_or_si128(_mm_and_si128(mask, packed), _mm_andnot_si128(mask, old)));
        _mm_storeu_ps(zrow + i, _mm_or_ps(_mm_and_ps(nearer, z), _mm_andnot_ps(nearer, before)));
      }
    }
#endif
    for (; i <= end; ++i) {
      const float w1 = a1 + b1 * i, w2 = a2 + b2 * i, w0 = 1.f - w1 - w2;
      const float z = z0 + dz1 * w1 + dz2 * w2;
      if (!(z < zrow[i])) continue;
      float r = colour[0].r * w0 + colour[1].r * w1 + colour[2].r * w2;
      float g = colour[0].g * w0 + colour[1].g * w1 + colour[2].g * w2;
      float b = colour[0].b * w0 + colour[1].b * w1 + colour[2].b * w2;
      float a = opaqueColours ? 1.f : colour[0].a * w0 + colour[1].a * w1 + colour[2].a * w2;
      if (texture) {
        const std::array<float, 4> t = Sample(*texture, uv[0] * w0 + uv[1] * w1 + uv[2] * w2);
        r *= t[0];
        g *= t[1];
        b *= t[2];
        a *= t[3];
      }
      if (a >= 1.f) {
        row[i] = Pack(r, g, b, 1.f);
        zrow[i] = z;
      } else if (a > 0.f) {
        row[i] = Over(Pack(r * a, g * a, b * a, a), row[i]);
      }
    }
  }
}

std::span<const std::uint8_t> TriangleRasterizer::Resolve() {
  resolved_.resize(static_cast<std::size_t>(width_) * height_ * 4);
  constexpr unsigned kSamples = kSupersample * kSupersample;
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* out = resolved_.data() + static_cast<std::size_t>(y) * width_ * 4;
    for (int x = 0; x < width_; ++x, out += 4) {
      unsigned sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < kSupersample; ++dy) {
        const std::uint32_t* s = colour_.data() + static_cast<std::size_t>(y * kSupersample + dy) * samplesW_ +
                                 x * kSupersample;
        for (int dx = 0; dx < kSupersample; ++dx) {
          for (int k = 0; k < 4; ++k) sum[k] += (s[dx] >> (8 * k)) & 0xFF;
        }
      }
      // The average is premultiplied by coverage; the renderer blends straight alpha. Most pixels
      // are empty or fully covered, and need no division by their coverage.
      if (sum[3] == 0) {
        std::fill(out, out + 4, std::uint8_t{0});
        continue;
      }
      const bool covered = sum[3] == 255 * kSamples;
      for (int k = 0; k < 3; ++k) {
        out[k] = static_cast<std::uint8_t>(covered ? (sum[k] + kSamples / 2) / kSamples
                                                   : std::min(255u, (sum[k] * 255 + sum[3] / 2) / sum[3]));
      }
      out[3] = static_cast<std::uint8_t>((sum[3] + kSamples / 2) / kSamples);
    }
  }
  return resolved_;
}

}  // namespace tl
