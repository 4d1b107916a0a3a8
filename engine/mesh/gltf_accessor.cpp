/*
 * Decodes glTF accessors into flat arrays of floats or unsigned integers. Both public readers
 * first refuse component types that don't suit them, then hand `Decode` a converter for single
 * components. `Decode` takes the element's shape from `LayoutOf`, has `SpanOf` check the byte
 * range, and copies element by element through `ReadElement`, with sparse substitutions written
 * last. Failures travel back as text in the result's `error`, and the values are then emptied.
 */
#include "engine/mesh/gltf_accessor.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include <tiny_gltf.h>

namespace tl {

namespace {

// Byte shape of one element in the buffer, padding included. The decoded output has no padding: it
// takes `components` values per element, whatever `size` is.
struct ElementLayout {
  int components = 0;      // values per element
  int columns = 1;         // matrices: columns, each `rows` values
  int rows = 0;
  std::size_t componentSize = 0;
  std::size_t columnStride = 0;  // bytes from column to column (4-byte aligned for matrices)
  std::size_t size = 0;          // bytes of one element
};

// Fills in the layout for a glTF type pair, or sets `error` and returns nothing for an unknown
// one. A mat3 of bytes has 3-byte columns that start 4 bytes apart, so its size is 12, not 9.
std::optional<ElementLayout> LayoutOf(int type, int componentType, std::string& error) {
  ElementLayout l;
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: l.componentSize = 1; break;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: l.componentSize = 2; break;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: l.componentSize = 4; break;
    default: error = "unknown component type " + std::to_string(componentType); return std::nullopt;
  }
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: l.rows = 1; break;
    case TINYGLTF_TYPE_VEC2: l.rows = 2; break;
    case TINYGLTF_TYPE_VEC3: l.rows = 3; break;
    case TINYGLTF_TYPE_VEC4: l.rows = 4; break;
    case TINYGLTF_TYPE_MAT2: l.rows = l.columns = 2; break;
    case TINYGLTF_TYPE_MAT3: l.rows = l.columns = 3; break;
    case TINYGLTF_TYPE_MAT4: l.rows = l.columns = 4; break;
    default: error = "unknown element type " + std::to_string(type); return std::nullopt;
  }
  l.components = l.rows * l.columns;
  const std::size_t columnBytes = static_cast<std::size_t>(l.rows) * l.componentSize;
  // Matrix columns start on 4-byte boundaries (mat2 and mat3 of bytes or shorts are padded).
  l.columnStride = l.columns > 1 ? (columnBytes + 3) / 4 * 4 : columnBytes;
  l.size = l.columnStride * static_cast<std::size_t>(l.columns);
  return l;
}

/// Where `count` elements start in a buffer view and how far apart they are.
struct ElementSpan {
  // Points into the model's own buffer, so a span is valid only while the model is alive and
  // unchanged.
  const unsigned char* data = nullptr;
  std::size_t stride = 0;
};

// Resolves view and buffer and proves that the whole range lies inside them before a pointer is
// handed out; the read loops do no bounds checks of their own. `strided` is false for sparse data,
// which is read tightly packed whatever stride its view has.
bool SpanOf(const tinygltf::Model& model, int viewIndex, std::size_t byteOffset, std::size_t count,
            std::size_t elementSize, bool strided, ElementSpan& out, std::string& error) {
  if (viewIndex < 0 || static_cast<std::size_t>(viewIndex) >= model.bufferViews.size()) {
    error = "buffer view " + std::to_string(viewIndex) + " does not exist";
    return false;
  }
  const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(viewIndex)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
    error = "buffer " + std::to_string(view.buffer) + " does not exist";
    return false;
  }
  const auto& bytes = model.buffers[static_cast<std::size_t>(view.buffer)].data;
  // Written as a subtraction because adding offset and length could wrap around; the first test
  // keeps the subtraction from going below zero.
  if (view.byteOffset > bytes.size() || view.byteLength > bytes.size() - view.byteOffset) {
    error = "buffer view " + std::to_string(viewIndex) + " runs past its buffer";
    return false;
  }
  // A view stride of 0 means tightly packed, so elements then follow each other at their own size.
  const std::size_t stride = strided && view.byteStride != 0 ? view.byteStride : elementSize;
  if (stride < elementSize) {
    error = "buffer view " + std::to_string(viewIndex) + " has a stride of " + std::to_string(stride) +
            " bytes for elements of " + std::to_string(elementSize);
    return false;
  }
  // The last element needs only its own bytes, not a full stride: three 12-byte elements at stride
  // 16 need 2 × 16 + 12 = 44 bytes. The division comes first so that the multiplication after it
  // can't overflow.
  if (count > 0) {
    // The last element must end inside the view; checked without overflowing.
    if (byteOffset > view.byteLength || (count - 1) > (view.byteLength - byteOffset) / stride ||
        (count - 1) * stride + elementSize > view.byteLength - byteOffset) {
      error = "accessor data runs past buffer view " + std::to_string(viewIndex);
      return false;
    }
  }
  out.data = bytes.data() + view.byteOffset + byteOffset;
  out.stride = stride;
  return true;
}

template <class T>
T Load(const unsigned char* p) {
  // Copied with memcpy because `p` may not be aligned for `T`, which rules out reading through a
  // cast pointer.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Converts one stored component to float. Unnormalized integers keep their value, though 32-bit
// ones above 2^24 may be rounded.
float ToFloat(const unsigned char* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const float v = Load<std::int8_t>(p);
      // The signed range has one more negative step than positive: −128 / 127 is about −1.008, so
      // it is clamped to −1. The 16-bit case below does the same for −32768.
      return normalized ? std::max(v / 127.f, -1.f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: {
      const float v = Load<std::uint8_t>(p);
      return normalized ? v / 255.f : v;
    }
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      const float v = Load<std::int16_t>(p);
      return normalized ? std::max(v / 32767.f, -1.f) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      const float v = Load<std::uint16_t>(p);
      return normalized ? v / 65535.f : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: return static_cast<float>(Load<std::uint32_t>(p));
    default: return Load<float>(p);
  }
}

/// Reads the element at `p` into `out` (layout.components values), column by column.
template <class Out, class Convert>
void ReadElement(const unsigned char* p, const ElementLayout& layout, Out* out, Convert convert) {
  // Skips column padding on the way in, so a matrix comes out as consecutive columns without gaps.
  for (int c = 0; c < layout.columns; ++c) {
    for (int r = 0; r < layout.rows; ++r) {
      *out++ = convert(p + c * layout.columnStride + static_cast<std::size_t>(r) * layout.componentSize);
    }
  }
}

// The shared path of both readers. The base values come from the buffer view, or are zeros when
// there is none, and sparse values then overwrite single elements. On failure `values` may be
// partly filled, so callers have to clear it.
template <class Out, class Convert>
bool Decode(const tinygltf::Model& model, int index, std::vector<Out>& values, int& components, std::string& error,
            Convert convert) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
    error = "accessor " + std::to_string(index) + " does not exist";
    return false;
  }
  const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
  const std::optional<ElementLayout> layout = LayoutOf(a.type, a.componentType, error);
  if (!layout) return false;
  components = layout->components;
  const std::size_t count = a.count;
  if (a.bufferView >= 0) {
    ElementSpan span;
    if (!SpanOf(model, a.bufferView, a.byteOffset, count, layout->size, true, span, error)) return false;
    // Sized only after `SpanOf` has accepted the range, so `count` is already bounded by bytes
    // that really exist.
    values.resize(count * static_cast<std::size_t>(components));
    for (std::size_t i = 0; i < count; ++i) {
      ReadElement(span.data + i * span.stride, *layout, values.data() + i * components, convert);
    }
  } else {
    if (!a.sparse.isSparse) {
      error = "accessor " + std::to_string(index) + " has neither a buffer view nor sparse values";
      return false;
    }
    // Without a buffer view no data bounds `count`, and a tiny file could demand a huge
    // allocation; the limit is 2^28 elements.
    if (count > (std::size_t{1} << 28)) {
      error = "accessor " + std::to_string(index) + " is too large";
      return false;
    }
    values.assign(count * static_cast<std::size_t>(components), Out{});  // sparse over zeros
  }
  if (a.sparse.isSparse) {
    const auto& s = a.sparse;
    // Each sparse entry replaces one element, so there can't be more entries than elements.
    if (s.count < 0 || static_cast<std::size_t>(s.count) > count) {
      error = "accessor " + std::to_string(index) + " has " + std::to_string(s.count) + " sparse values";
      return false;
    }
    std::string ignored;
    const std::optional<ElementLayout> indexLayout = LayoutOf(TINYGLTF_TYPE_SCALAR, s.indices.componentType, ignored);
    // Sparse indices have to be unsigned integers; signed and float types are refused even though
    // `LayoutOf` knows them. The offsets are tested for negatives before the casts to `size_t`
    // below, which would turn −1 into a huge number.
    if (!indexLayout || s.indices.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT ||
        s.indices.componentType == TINYGLTF_COMPONENT_TYPE_BYTE ||
        s.indices.componentType == TINYGLTF_COMPONENT_TYPE_SHORT || s.indices.byteOffset < 0 ||
        s.values.byteOffset < 0) {
      error = "accessor " + std::to_string(index) + " has malformed sparse indices";
      return false;
    }
    ElementSpan indexSpan, valueSpan;
    const auto n = static_cast<std::size_t>(s.count);
    // Indices and replacement values lie in separate ranges, each with n entries. The indices are
    // scalars, while the values have the accessor's own layout.
    if (!SpanOf(model, s.indices.bufferView, static_cast<std::size_t>(s.indices.byteOffset), n, indexLayout->size,
                false, indexSpan, error) ||
        !SpanOf(model, s.values.bufferView, static_cast<std::size_t>(s.values.byteOffset), n, layout->size, false,
                valueSpan, error)) {
      return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned char* at = indexSpan.data + i * indexSpan.stride;
      const std::uint32_t exact =
          s.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE    ? Load<std::uint8_t>(at)
          : s.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT ? Load<std::uint16_t>(at)
                                                                              : Load<std::uint32_t>(at);
      // Checked before the write, as the index is the position in `values`. For a vec3 accessor,
      // index 5 overwrites the floats 15 to 17.
      if (exact >= count) {
        error = "accessor " + std::to_string(index) + " has a sparse index " + std::to_string(exact) + " of " +
                std::to_string(count);
        return false;
      }
      // If an index occurs twice, the later entry wins.
      ReadElement(valueSpan.data + i * valueSpan.stride, *layout, values.data() + exact * components, convert);
    }
  }
  return true;
}

}  // namespace

AccessorValues ReadAccessor(const tinygltf::Model& model, int index) {
  AccessorValues out;
  // The accessor is inspected before `Decode` has checked the index, hence the range tests here.
  // An index out of range counts as not normalized, and `Decode` then reports it.
  const bool normalized = index >= 0 && static_cast<std::size_t>(index) < model.accessors.size() &&
                          model.accessors[static_cast<std::size_t>(index)].normalized;
  const int componentType =
      index >= 0 && static_cast<std::size_t>(index) < model.accessors.size() ? model.accessors[static_cast<std::size_t>(index)].componentType : 0;
  if (normalized && (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT || componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)) {
    out.error = "accessor " + std::to_string(index) + " is normalized but holds floats or 32-bit integers";
    return out;
  }
  auto convert = [componentType, normalized](const unsigned char* p) { return ToFloat(p, componentType, normalized); };
  // `components` may stay set after a failure; `ok()` tells whether the result can be used.
  if (!Decode(model, index, out.values, out.components, out.error, convert)) out.values.clear();
  return out;
}

AccessorIndices ReadAccessorIndices(const tinygltf::Model& model, int index) {
  AccessorIndices out;
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
    out.error = "accessor " + std::to_string(index) + " does not exist";
    return out;
  }
  const tinygltf::Accessor& a = model.accessors[static_cast<std::size_t>(index)];
  if (a.normalized || a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
    out.error = "accessor " + std::to_string(index) + " does not hold plain integers";
    return out;
  }
  // The converter can't report an error itself, so it notes a negative value here and returns 0 in
  // its place. The whole result is refused once decoding is done.
  bool negative = false;
  auto convert = [&a, &negative](const unsigned char* p) -> std::uint32_t {
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto v = Load<std::int8_t>(p);
        negative |= v < 0;
        return v < 0 ? 0u : static_cast<std::uint32_t>(v);
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return Load<std::uint8_t>(p);
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        const auto v = Load<std::int16_t>(p);
        negative |= v < 0;
        return v < 0 ? 0u : static_cast<std::uint32_t>(v);
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return Load<std::uint16_t>(p);
      default: return Load<std::uint32_t>(p);
    }
  };
  if (!Decode(model, index, out.values, out.components, out.error, convert)) {
    out.values.clear();
  } else if (negative) {
    // This also covers a negative base value that a sparse entry has replaced, because the base is
    // converted first.
    out.error = "accessor " + std::to_string(index) + " holds negative indices";
    out.values.clear();
  }
  return out;
}

}  // namespace tl
