#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace tl {

/// The elements of one glTF accessor, decoded: `components` values per element, element after
/// element. Reading honours the view's byte stride, the accessor's offset and sparse
/// substitutions; normalized integers map to 0..1 (unsigned) or −1..1 (signed).
struct AccessorValues {
  int components = 0;
  std::vector<float> values;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
  std::size_t count() const { return components ? values.size() / static_cast<std::size_t>(components) : 0; }
};

/// Reads accessor `index` of `model` as floats (integers converted, normalized ones scaled).
AccessorValues ReadAccessor(const tinygltf::Model& model, int index);

/// Reads accessor `index` as unsigned integers (indices, joint numbers); refused for float or
/// normalized accessors and for negative values.
struct AccessorIndices {
  int components = 0;
  std::vector<std::uint32_t> values;
  std::string error;
  bool ok() const { return error.empty(); }
};
AccessorIndices ReadAccessorIndices(const tinygltf::Model& model, int index);

}  // namespace tl
