/*
 * Accepts a binary glTF only when it loads from memory alone and contains a mesh. The loader gets
 * callbacks that refuse file access and an image check that looks at signatures without decoding;
 * Check then inspects the loaded model and returns the first problem as text.
 */
#include "tools/bake/gltf_checker.hpp"

#include <tiny_gltf.h>

#include <cstring>

namespace tl::bake {
namespace {

// The baker ships what is inside the file and nothing beside it, so any outside file is refused.
bool NoFileExists(const std::string&, void*) { return false; }
std::string KeepPath(const std::string& path, void*) { return path; }
bool RefuseRead(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err != nullptr) {
    *err += "refers to the outside file \"" + path + "\"; embed it in the .glb\n";
  }
  return false;
}
bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err != nullptr) {
    *err += "writing is not allowed\n";
  }
  return false;
}

// Checks an embedded image by its signature; decoding is the engine's job.
bool CheckImage(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                const unsigned char* bytes, int size, void*) {
  static constexpr unsigned char kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  static constexpr unsigned char kJpeg[] = {0xff, 0xd8, 0xff};
  // The size is tested first, so memcmp never reads past the end of a short image.
  const bool png = size >= 8 && std::memcmp(bytes, kPng, 8) == 0;
  const bool jpeg = size >= 3 && std::memcmp(bytes, kJpeg, 3) == 0;
  if (!png && !jpeg) {
    if (err != nullptr) {
      *err += "image " + std::to_string(index) + " is neither PNG nor JPEG\n";
    }
    return false;
  }
  // Tells the loader's model that the image stays in its encoded form.
  image->as_is = true;
  return true;
}

}  // namespace

bool GltfChecker::Check(std::string_view glb, std::string& error) {
  // The loader takes the length as a 32-bit unsigned int; a larger size would be cut off in the
  // cast below.
  if (glb.size() > 0xffffffffu) {
    error = "glTF file larger than 4 GiB";
    return false;
  }
  tinygltf::TinyGLTF loader;
  loader.SetFsCallbacks(tinygltf::FsCallbacks{NoFileExists, KeepPath, RefuseRead, RefuseWrite, nullptr});
  loader.SetImageLoader(CheckImage, nullptr);
  tinygltf::Model model;
  std::string err;
  std::string warn;
  const bool loaded = loader.LoadBinaryFromMemory(&model, &err, &warn, reinterpret_cast<const unsigned char*>(glb.data()),
                                                  static_cast<unsigned int>(glb.size()), "");
  if (!loaded) {
    error = "glTF: " + (err.empty() ? std::string("not a binary glTF file") : err);
    // The callbacks end their messages with a line break, which is removed so the report stays on
    // one line.
    while (!error.empty() && error.back() == '\n') {
      error.pop_back();
    }
    return false;
  }
  for (std::size_t i = 0; i < model.buffers.size(); ++i) {
    const std::string& uri = model.buffers[i].uri;
    // An empty URI is accepted, as the binary chunk of the file has none, and a "data:" URI
    // carries its bytes within itself.
    if (!uri.empty() && uri.rfind("data:", 0) != 0) {
      error = "glTF: buffer " + std::to_string(i) + " lies outside the file";
      return false;
    }
  }
  if (model.meshes.empty()) {
    error = "glTF: the file has no mesh";
    return false;
  }
  return true;
}

}  // namespace tl::bake
