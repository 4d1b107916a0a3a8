/*
 * Decodes WAV bytes into 16-bit samples and makes silent clips. FromWav first walks the chunks,
 * only noting the format and where the data lies, then checks them and converts each sample, so
 * the two chunks may come in either order. The clip also keeps a copy of the whole input in
 * `encoded`.
 */
#include "engine/audio/audio_clip.hpp"

#include <cstring>

namespace tl {

namespace {
// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters. The
// top byte is widened to unsigned first, so that its shift cannot reach an int's sign bit.
std::uint32_t U32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24); }
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
constexpr std::size_t kMaxWavBytes = 256u << 20;  // a quarter GiB: nothing the game ships comes near
}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromWav(std::span<const std::uint8_t> bytes, std::string name, std::string* error) {
  auto fail = [&](const char* why) -> std::shared_ptr<AudioClip> {
    if (error) *error = why;
    return nullptr;
  };
  if (bytes.size() < 12 || bytes.size() > kMaxWavBytes) return fail("not a WAV file (size)");
  if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) return fail("not a WAV file");
  int format = 0, channels = 0, rate = 0, bits = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + pos;
    std::size_t size = U32(chunk + 4);
    // Clamping keeps later reads inside the buffer and lets a cut-off file play as far as it goes.
    if (size > bytes.size() - pos - 8) size = bytes.size() - pos - 8;  // a truncated last chunk
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      format = U16(chunk + 8);
      channels = U16(chunk + 10);
      rate = static_cast<int>(U32(chunk + 12));
      bits = U16(chunk + 22);
      // The sub-format starts 24 bytes into the chunk body, and its first two bytes hold the
      // actual format code.
      if (format == 0xFFFE && size >= 26) format = U16(chunk + 32);  // extensible: the sub-format
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = size;
    }
    // Chunks are padded to an even length: a body of 5 bytes advances by 8 + 5 + 1 = 14.
    pos += 8 + size + (size & 1);
  }
  if (!data || channels <= 0 || channels > 8 || rate <= 0 || rate > 384000) return fail("WAV without usable format or data");
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  clip->sampleRate = rate;
  clip->channels = channels;
  const int bytesPer = bits / 8;
  // Fewer than 8 bits gives 0 here, which would divide by zero below.
  if (bytesPer <= 0) return fail("WAV sample size");
  // Counts samples across all channels; a partial sample at the end is dropped.
  const std::size_t count = dataSize / static_cast<std::size_t>(bytesPer);
  clip->samples.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* s = data + i * static_cast<std::size_t>(bytesPer);
    std::int32_t v = 0;
    if (format == 1 && bits == 8) {
      // 8-bit WAV is unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      v = (static_cast<int>(s[0]) - 128) << 8;
    } else if (format == 1 && bits == 16) {
      v = static_cast<std::int16_t>(U16(s));
    } else if (format == 1 && bits == 24) {
      // The three bytes go into the top of the word so the sign bit lands in place; the shift then
      // keeps the upper 16 bits.
      v = static_cast<std::int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<std::uint32_t>(s[2]) << 24)) >> 16;
    } else if (format == 1 && bits == 32) {
      v = static_cast<std::int32_t>(U32(s)) >> 16;
    } else if (format == 3 && bits == 32) {
      float f;
      std::memcpy(&f, s, 4);
      // Without the clamp, a sample beyond full scale would not fit in 16 bits.
      f = f < -1.f ? -1.f : (f > 1.f ? 1.f : f);
      v = static_cast<std::int32_t>(f * 32767.f);
    } else {
      return fail("unsupported WAV sample format");
    }
    clip->samples[i] = static_cast<std::int16_t>(v);
  }
  clip->encoded.assign(bytes.begin(), bytes.end());
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Silence(float seconds, int sampleRate) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "silence";
  clip->sampleRate = sampleRate;
  clip->channels = 1;
  // Half a second at 44100 Hz gives 22050 zero samples; a fraction of a sample is cut off.
  clip->samples.assign(static_cast<std::size_t>(seconds * static_cast<float>(sampleRate)), 0);
  return clip;
}

}  // namespace tl
