#include "engine/mesh/triangle_rasterizer.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tl {

namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();
// The samples whose centres can lie inside a triangle, with a margin for the edge tolerance of
// `DrawRows`; cut to the picture before converting, so far-away corners cannot overflow an int.
constexpr float kMargin = 1e-3f;  // samples
int FirstSample(float lowest, int count) {
  return static_cast<int>(std::ceil(std::clamp(lowest - 0.5f - kMargin, 0.f, static_cast<float>(count))));
}
int LastSample(float highest, int count) {
  return static_cast<int>(std::floor(std::clamp(highest - 0.5f + kMargin, -1.f, static_cast<float>(count - 1))));
}

// Ceiling and floor of a value between -1 and a few thousand: a truncation and one compare give
// what the library's rounding gives, which without SSE4.1 must take care of every float and cost
// a large part of each row's setup.
inline int CeilNear(float v) {
  const int t = static_cast<int>(v);
  return t + (v > static_cast<float>(t));
}
inline int FloorNear(float v) {
  const int t = static_cast<int>(v);
  return t - (v < static_cast<float>(t));
}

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

// Threads that wait for bands to draw, started once: starting threads for every picture cost
// more than the bands they would draw on a busy machine.
class BandWorkers {
 public:
  static BandWorkers& Shared() {
    static BandWorkers workers;
    return workers;
  }

  /// Runs `work` on the calling thread and on every helper that wakes before it is done; `work`
  /// shares itself out and returns when nothing is left. One call at a time: a second caller
  /// meanwhile runs its work alone.
  void Run(const std::function<void()>& work) {
    std::unique_lock<std::mutex> busy(busy_, std::try_to_lock);
    if (!busy.owns_lock() || threads_.empty()) {
      work();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &work;
      ++generation_;
    }
    wake_.notify_all();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;  // a helper that wakes only now finds nothing to do
  }

  ~BandWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  BandWorkers() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned helpers = std::min<unsigned>(TriangleRasterizer::kMaxThreads, cores) - 1;
    for (unsigned i = 0; i < helpers; ++i) threads_.emplace_back([this] { Serve(); });
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    std::uint64_t seen = 0;
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      const std::function<void()>* job = job_;
      if (!job) continue;
      ++running_;
      lock.unlock();
      (*job)();
      lock.lock();
      if (--running_ == 0) done_.notify_all();
    }
  }

  std::mutex busy_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void()>* job_ = nullptr;
  std::uint64_t generation_ = 0;
  int running_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

void TriangleRasterizer::Begin(int x, int y, int width, int height) {
  x_ = x;
  y_ = y;
  width_ = std::clamp(width, 0, kMaxSide);
  height_ = std::clamp(height, 0, kMaxSide);
  samplesW_ = width_ * kSupersample;
  samplesH_ = height_ * kSupersample;
  // The samples are cleared by the first draw, a band at a time when drawn by bands.
  const std::size_t n = static_cast<std::size_t>(samplesW_) * samplesH_;
  colour_.resize(n);
  depth_.resize(n);
  cleared_ = false;
  resolvedCurrent_ = false;
  rowFirst_.assign(static_cast<std::size_t>(samplesH_), std::numeric_limits<int>::max());
  rowLast_.assign(static_cast<std::size_t>(samplesH_), -1);
}

void TriangleRasterizer::ClearRows(int firstRow, int lastRow) {
  const std::size_t from = static_cast<std::size_t>(firstRow) * samplesW_;
  const std::size_t to = static_cast<std::size_t>(lastRow + 1) * samplesW_;
  std::fill(colour_.begin() + static_cast<std::ptrdiff_t>(from), colour_.begin() + static_cast<std::ptrdiff_t>(to), 0u);
  std::fill(depth_.begin() + static_cast<std::ptrdiff_t>(from), depth_.begin() + static_cast<std::ptrdiff_t>(to), kFar);
}

std::pair<int, int> TriangleRasterizer::SampleRows(const std::array<glm::vec3, 3>& screen) const {
  float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
  for (const glm::vec3& corner : screen) {
    const float y = (corner.y - static_cast<float>(y_)) * static_cast<float>(kSupersample);
    if (!std::isfinite(y)) return {1, 0};
    lo = std::min(lo, y);
    hi = std::max(hi, y);
  }
  return {FirstSample(lo, samplesH_), LastSample(hi, samplesH_)};
}

void TriangleRasterizer::Draw(const std::array<glm::vec3, 3>& screen, const std::array<Color, 3>& colour,
                              const std::array<glm::vec2, 3>& uv, const Image* texture) {
  if (!cleared_ && samplesH_ > 0) ClearRows(0, samplesH_ - 1);
  cleared_ = true;
  resolvedCurrent_ = false;
  DrawRows(screen, colour, uv, texture, 0, samplesH_ - 1);
}

void TriangleRasterizer::DrawAll(std::span<const Triangle* const> ordered) {
  if (samplesW_ == 0 || samplesH_ == 0 || ordered.empty()) return;
  const std::size_t bandCount = static_cast<std::size_t>((samplesH_ + kBandRows - 1) / kBandRows);
  if (bands_.size() < bandCount) bands_.resize(bandCount);
  for (std::size_t b = 0; b < bandCount; ++b) bands_[b].clear();
  for (const Triangle* t : ordered) {
    const auto [first, last] = SampleRows(t->screen);
    for (int b = first / kBandRows; first <= last && b <= last / kBandRows; ++b) {
      bands_[static_cast<std::size_t>(b)].push_back(t);
    }
  }
  // A band owns its rows of samples and their spans, so bands never touch the same memory.
  // Each band clears its samples first (unless an earlier draw did) and resolves its pixels last:
  // a band is a whole number of pixel rows.
  static_assert(kBandRows % kSupersample == 0);
  const bool clear = !cleared_;
  resolved_.resize(static_cast<std::size_t>(width_) * height_ * 4);
  std::atomic<std::size_t> next{0};
  const std::function<void()> drawBands = [&] {
    for (std::size_t b = next++; b < bandCount; b = next++) {
      const int firstRow = static_cast<int>(b) * kBandRows;
      const int lastRow = std::min(samplesH_, firstRow + kBandRows) - 1;
      if (clear) ClearRows(firstRow, lastRow);
      for (const Triangle* t : bands_[b]) DrawRows(t->screen, t->colour, t->uv, t->texture, firstRow, lastRow);
      ResolveRows(firstRow / kSupersample, (lastRow + 1) / kSupersample - 1);
    }
  };
  BandWorkers::Shared().Run(drawBands);
  cleared_ = true;
  resolvedCurrent_ = true;
}

void TriangleRasterizer::DrawRows(const std::array<glm::vec3, 3>& screen, const std::array<Color, 3>& colour,
                                  const std::array<glm::vec2, 3>& uv, const Image* texture, int firstRow,
                                  int lastRow) {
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
  const int x0 = FirstSample(std::min({p[0].x, p[1].x, p[2].x}), samplesW_);
  const int y0 = std::max(firstRow, FirstSample(std::min({p[0].y, p[1].y, p[2].y}), samplesH_));
  const int x1 = LastSample(std::max({p[0].x, p[1].x, p[2].x}), samplesW_);
  const int y1 = std::min(lastRow, LastSample(std::max({p[0].y, p[1].y, p[2].y}), samplesH_));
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
  const float outsideLo = static_cast<float>(x0 - 1), outsideHi = static_cast<float>(x1 + 1);

  // Every weight, and so the depth and the colour, is an affine function a + b·i + c·j of the
  // sample (i, j): per row only the constant term moves, and along a row one step is one addition.
  const float sx = 0.5f - p[0].x;
  const float c1 = -e2.x * inv, c2 = e1.x * inv;
  const float a1At0 = (sx * e2.y - (0.5f - p[0].y) * e2.x) * inv, a2At0 = (e1.x * (0.5f - p[0].y) - e1.y * sx) * inv;
  const float zStep = dz1 * b1 + dz2 * b2;
#if defined(__SSE2__)
  // The same for the fast path's depth and colour channels, as a value at row 0, a change per row
  // and a change per sample.
  const bool fast = opaqueColours && !texture;
  const float zAt0 = z0 + dz1 * a1At0 + dz2 * a2At0, zPerRow = dz1 * c1 + dz2 * c2;
  float cAt0[3], cPerRow[3];
  __m128 cStep[3];
  {
    const Color& c0 = colour[0];
    const float base[3] = {c0.r, c0.g, c0.b};
    const float d1[3] = {colour[1].r - c0.r, colour[1].g - c0.g, colour[1].b - c0.b};
    const float d2[3] = {colour[2].r - c0.r, colour[2].g - c0.g, colour[2].b - c0.b};
    for (int k = 0; k < 3; ++k) {
      cAt0[k] = base[k] + d1[k] * a1At0 + d2[k] * a2At0;
      cPerRow[k] = d1[k] * c1 + d2[k] * c2;
      cStep[k] = _mm_set1_ps(d1[k] * b1 + d2[k] * b2);
    }
  }
  const __m128 lane = _mm_setr_ps(0, 1, 2, 3), four = _mm_set1_ps(4.f), vzStep = _mm_set1_ps(zStep);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.f), scale = _mm_set1_ps(255.f), half = _mm_set1_ps(0.5f);
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
#endif

  for (int j = y0; j <= y1; ++j) {
    // On this row each weight is a + b·i for sample i; the samples inside form one span, found
    // from where each weight crosses zero, so the empty parts of the bounding box cost nothing.
    const float a1 = a1At0 + c1 * j, a2 = a2At0 + c2 * j, a0 = 1.f - a1 - a2;
    const float start[3] = {a0, a1, a2};
    int lo = x0, hi = x1;
    bool empty = false;
    for (int k = 0; k < 3; ++k) {
      // Where the weight crosses the edge, kept just outside the box so it converts cheaply.
      const float cross = std::clamp((kEdge - start[k]) * perStep[k], outsideLo, outsideHi);
      if (step[k] > 0.f) {
        lo = std::max(lo, CeilNear(cross));
      } else if (step[k] < 0.f) {
        hi = std::min(hi, FloorNear(cross));
      } else if (start[k] < kEdge) {
        empty = true;
      }
    }
    if (empty || lo > hi) continue;
    std::uint32_t* row = colour_.data() + static_cast<std::size_t>(j) * samplesW_;
    float* zrow = depth_.data() + static_cast<std::size_t>(j) * samplesW_;
    int i = lo;
    const int end = hi;
    rowFirst_[static_cast<std::size_t>(j)] = std::min(rowFirst_[static_cast<std::size_t>(j)], i);
    rowLast_[static_cast<std::size_t>(j)] = std::max(rowLast_[static_cast<std::size_t>(j)], end);
#if defined(__SSE2__)
    if (fast) {
      // Most of a character is opaque and untextured: four samples at a time.
      const float row0 = static_cast<float>(j);
      const __m128 vzRow = _mm_set1_ps(zAt0 + zPerRow * row0);
      const __m128 cRow[3] = {_mm_set1_ps(cAt0[0] + cPerRow[0] * row0), _mm_set1_ps(cAt0[1] + cPerRow[1] * row0),
                              _mm_set1_ps(cAt0[2] + cPerRow[2] * row0)};
      const __m128 last = _mm_set1_ps(static_cast<float>(end));
      __m128 x = _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), lane);
      // The span's last group may reach past its end (those lanes are masked off), but not past the row.
      for (; i <= end && i + 3 < samplesW_; i += 4, x = _mm_add_ps(x, four)) {
        const __m128 z = _mm_add_ps(vzRow, _mm_mul_ps(vzStep, x));
        const __m128 before = _mm_loadu_ps(zrow + i);
        const __m128 nearer = _mm_and_ps(_mm_cmplt_ps(z, before), _mm_cmple_ps(x, last));
        if (_mm_movemask_ps(nearer) == 0) continue;
        __m128i packed = alpha;
        for (int k = 0; k < 3; ++k) {
          __m128 c = _mm_add_ps(cRow[k], _mm_mul_ps(cStep[k], x));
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
  if (!resolvedCurrent_) {
    resolved_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    ResolveRows(0, height_ - 1);
    resolvedCurrent_ = true;
  }
  return resolved_;
}

void TriangleRasterizer::ResolveRows(int firstRow, int lastRow) {
  constexpr unsigned kSamples = kSupersample * kSupersample;
  static_assert(kSupersample == 2, "the resolve averages two by two samples");
  // One pixel from the sums of its samples' channels. The average is premultiplied by coverage;
  // the renderer blends straight alpha. Fully covered pixels need no division by their coverage.
  auto finish = [](const unsigned sum[4], std::uint8_t* out) {
    if (sum[3] == 0) return;
    const bool covered = sum[3] == 255 * kSamples;
    for (int k = 0; k < 3; ++k) {
      out[k] = static_cast<std::uint8_t>(covered ? (sum[k] + kSamples / 2) / kSamples
                                                 : std::min(255u, (sum[k] * 255 + sum[3] / 2) / sum[3]));
    }
    out[3] = static_cast<std::uint8_t>((sum[3] + kSamples / 2) / kSamples);
  };
  for (int y = firstRow; y <= lastRow; ++y) {
    std::uint8_t* out = resolved_.data() + static_cast<std::size_t>(y) * width_ * 4;
    std::fill(out, out + static_cast<std::ptrdiff_t>(width_) * 4, std::uint8_t{0});
    // Only the samples some triangle reached can be other than transparent.
    const std::size_t top = static_cast<std::size_t>(y) * kSupersample;
    const int first = std::min(rowFirst_[top], rowFirst_[top + 1]);
    const int last = std::max(rowLast_[top], rowLast_[top + 1]);
    if (first > last) continue;
    int x = first / kSupersample;
    const int xEnd = std::min(width_ - 1, last / kSupersample);
    const std::uint32_t* s0 = colour_.data() + top * samplesW_;
    const std::uint32_t* s1 = s0 + samplesW_;
#if defined(__SSE2__)
    // Two pixels (four samples from each of the two rows) at a time.
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(kSamples / 2);
    for (; x + 1 <= xEnd; x += 2) {
      const __m128i top4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s0 + x * kSupersample));
      const __m128i bottom4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + x * kSupersample));
      const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top4, zero), _mm_unpacklo_epi8(bottom4, zero));
      const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top4, zero), _mm_unpackhi_epi8(bottom4, zero));
      const __m128i sums = _mm_unpacklo_epi64(_mm_add_epi16(left, _mm_srli_si128(left, 8)),
                                              _mm_add_epi16(right, _mm_srli_si128(right, 8)));
      const int alpha0 = _mm_extract_epi16(sums, 3), alpha1 = _mm_extract_epi16(sums, 7);
      if (alpha0 == 0 && alpha1 == 0) continue;
      if (alpha0 == 255 * kSamples && alpha1 == 255 * kSamples) {
        const __m128i average = _mm_srli_epi16(_mm_add_epi16(sums, round), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x * 4), _mm_packus_epi16(average, zero));
        continue;
      }
      alignas(16) std::uint16_t lanes[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
      const unsigned sum0[4] = {lanes[0], lanes[1], lanes[2], lanes[3]};
      const unsigned sum1[4] = {lanes[4], lanes[5], lanes[6], lanes[7]};
      finish(sum0, out + x * 4);
      finish(sum1, out + (x + 1) * 4);
    }
#endif
    for (; x <= xEnd; ++x) {
      unsigned sum[4] = {0, 0, 0, 0};
      for (const std::uint32_t* s : {s0 + x * kSupersample, s1 + x * kSupersample}) {
        for (int dx = 0; dx < kSupersample; ++dx) {
          for (int k = 0; k < 4; ++k) sum[k] += (s[dx] >> (8 * k)) & 0xFF;
        }
      }
      finish(sum, out + x * 4);
    }
  }
}

}  // namespace tl
