#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/mesh/material_registry.hpp"
#include "engine/mesh/model.hpp"

namespace tl {

enum class GltfError {
  ParseFailed,        // not glTF 2.0 that tinygltf can read
  ExternalReference,  // a buffer or image refers to a file or address outside the bytes
  InvalidAccessor,    // an accessor, view or buffer that does not fit (sizes, types, ranges)
  InvalidModel,       // references between nodes, meshes, skins or animations that do not fit
  Unsupported,        // a primitive that is not triangles, or a missing position attribute
};
const char* ToString(GltfError error);

struct GltfImportOptions {
  /// Materials are taken from here by their glTF name, so the same name gives the same object in
  /// every model imported with this registry; null gives every model materials of its own.
  MaterialRegistry* materials = nullptr;
};

/// A model, or why there is none.
struct GltfImportResult {
  std::shared_ptr<const Model> model;
  std::optional<GltfError> error;
  std::string message;
  bool ok() const { return !error.has_value(); }
};

/// Reads a model from binary (.glb) or text (.gltf) glTF 2.0 bytes. All data must be inside the
/// bytes (the .glb's binary chunk, or data: URIs); a reference to any other file or address is
/// refused. glTF's right-handed space becomes the engine's left-handed one by negating z. Each
/// triangle primitive of a mesh becomes one sub-mesh (the vertices of all primitives are joined);
/// each skin's inverse bind matrices become the mesh's bind poses and its joint names the mesh's
/// bone names; TRS animations become `SkeletalClip`s whose `extras` {"loop": bool, "events":
/// [{"name", "time" (s)}]} set the loop flag and the events. Malformed input is reported, never
/// thrown.
GltfImportResult ImportGltf(std::span<const std::uint8_t> bytes, const GltfImportOptions& options = {});
GltfImportResult ImportGltf(std::string_view bytes, const GltfImportOptions& options = {});

}  // namespace tl
