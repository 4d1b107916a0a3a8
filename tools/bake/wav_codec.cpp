/*
 * Converts between interleaved float audio and WAV bytes without touching the disk. Both
 * directions hand libsndfile a table of five callbacks plus a pointer to a MemoryFile on the
 * stack, and the callbacks share its byte string and cursor. Encoding fills that string and moves
 * it out after closing; decoding copies the input into it and reads frames back.
 */
#include "tools/bake/wav_codec.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace tl::bake {
namespace {

// A growable in-memory file for sf_open_virtual.
struct MemoryFile {
  std::string bytes;
  sf_count_t position = 0;
};

sf_count_t GetLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) {
    base = file->position;
  } else if (whence == SEEK_END) {
    base = static_cast<sf_count_t>(file->bytes.size());
  }
  // The target may lie past the end: Read then returns 0, and Write fills the gap with zero bytes.
  // A target below 0 fails and leaves the cursor where it was.
  const sf_count_t target = base + offset;
  if (target < 0) {
    return -1;
  }
  file->position = target;
  return target;
}

sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const auto size = static_cast<sf_count_t>(file->bytes.size());
  if (count <= 0 || file->position >= size) {
    return 0;
  }
  const sf_count_t available = std::min(count, size - file->position);
  std::memcpy(out, file->bytes.data() + file->position, static_cast<std::size_t>(available));
  file->position += available;
  return available;
}

sf_count_t Write(const void* in, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  // Grows the string but never shrinks it, so libsndfile can seek back and overwrite the header
  // without losing the samples behind it.
  const auto end = static_cast<std::size_t>(file->position + count);
  if (file->bytes.size() < end) {
    file->bytes.resize(end);
  }
  std::memcpy(file->bytes.data() + file->position, in, static_cast<std::size_t>(count));
  file->position += count;
  return count;
}

sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

SF_VIRTUAL_IO MemoryIo() { return SF_VIRTUAL_IO{GetLength, Seek, Read, Write, Tell}; }

// The limit counts frames, not seconds: 28,800,000 frames last 600 s at 48 kHz but about 653 s at
// 44.1 kHz.
constexpr sf_count_t kMaxDecodedFrames = sf_count_t{48000} * 600;  // 10 minutes at 48 kHz

}  // namespace

std::string WavCodec::Encode(const PcmAudio& audio, std::string& error) {
  // The channel test comes first, so the modulo never divides by zero. Five samples in stereo are
  // refused; an empty vector passes and encodes zero frames.
  if (audio.channels < 1 || audio.channels > 2 || audio.sampleRate <= 0 ||
      audio.samples.size() % static_cast<std::size_t>(audio.channels) != 0) {
    error = "invalid audio layout";
    return {};
  }
  MemoryFile file;
  SF_VIRTUAL_IO io = MemoryIo();
  SF_INFO info{};
  info.samplerate = audio.sampleRate;
  info.channels = audio.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sound = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (sound == nullptr) {
    error = std::string("WAV: ") + sf_strerror(nullptr);
    return {};
  }
  // Samples are clipped by us, not wrapped by the converter.
  sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto frames = static_cast<sf_count_t>(audio.samples.size() / static_cast<std::size_t>(audio.channels));
  const sf_count_t written = sf_writef_float(sound, audio.samples.data(), frames);
  // Close before taking the bytes, because closing writes the final sizes into the WAV header
  // through the callbacks.
  sf_close(sound);
  if (written != frames) {
    error = "WAV: short write";
    return {};
  }
  return std::move(file.bytes);
}

bool WavCodec::Decode(std::string_view bytes, PcmAudio& audio, std::string& error) {
  MemoryFile file;
  file.bytes.assign(bytes);
  SF_VIRTUAL_IO io = MemoryIo();
  SF_INFO info{};
  SNDFILE* sound = sf_open_virtual(&io, SFM_READ, &info, &file);
  if (sound == nullptr) {
    error = std::string("not a readable sound file: ") + sf_strerror(nullptr);
    return false;
  }
  // Checked before the allocation below, which is sized from the header's frame count. A refusal
  // leaves `audio` untouched.
  if (info.channels < 1 || info.channels > 2 || info.frames < 0 || info.frames > kMaxDecodedFrames) {
    sf_close(sound);
    error = "sound file has an unsupported layout";
    return false;
  }
  audio.sampleRate = info.samplerate;
  audio.channels = info.channels;
  audio.samples.assign(static_cast<std::size_t>(info.frames * info.channels), 0.0f);
  const sf_count_t read = sf_readf_float(sound, audio.samples.data(), info.frames);
  sf_close(sound);
  // Keeps what was really read: 900 stereo frames out of 1000 announced leave 1800 samples.
  audio.samples.resize(static_cast<std::size_t>(std::max<sf_count_t>(read, 0) * info.channels));
  return true;
}

}  // namespace tl::bake
