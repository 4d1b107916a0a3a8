/*
 * Checks how glTF accessors are decoded into flat lists of floats or of unsigned indices.
 * OneAccessor wraps raw bytes in a minimal in-memory model, and ReadAccessor or
 * ReadAccessorIndices reads accessor 0 back from it. Models that are valid must give exact element
 * values; those whose accessor, view or buffer disagree must give an error text and no values.
 * Tests that need an unusual layout build a plain model first and then change its fields.
 */
#include "engine/mesh/gltf_accessor.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <tiny_gltf.h>

namespace tl {
namespace {

// One buffer, one view and one accessor over the given bytes.
struct AccessorCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  int componentType;
  int type;
  bool normalized;
  // Counts elements, not components: a count of 2 with VEC3 gives six floats.
  std::size_t count;
  std::size_t viewStride;  // 0: tightly packed
  // Measured from the start of the view and stored on the accessor, not on the view.
  std::size_t byteOffset;
  // Components of all elements one after another, with stride gaps and padding left out.
  std::vector<float> expected;
};

// Copies the values' memory as it is, in the host's byte order. glTF data is little-endian, so the
// bytes match the format on a little-endian machine.
template <class T>
std::vector<std::uint8_t> Bytes(std::initializer_list<T> values) {
  std::vector<std::uint8_t> out(values.size() * sizeof(T));
  std::memcpy(out.data(), std::data(values), out.size());
  return out;
}

// The view covers the whole byte vector, so whether an accessor fits depends only on count, stride
// and offset. Callers that append more data must shorten the view themselves.
tinygltf::Model OneAccessor(const std::vector<std::uint8_t>& bytes, int componentType, int type, bool normalized,
                            std::size_t count, std::size_t stride, std::size_t offset) {
  tinygltf::Model m;
  m.buffers.emplace_back();
  m.buffers[0].data = bytes;
  tinygltf::BufferView view;
  view.buffer = 0;
  view.byteLength = bytes.size();
  view.byteStride = stride;
  m.bufferViews.push_back(view);
  tinygltf::Accessor a;
  a.bufferView = 0;
  a.byteOffset = offset;
  a.componentType = componentType;
  a.type = type;
  a.normalized = normalized;
  a.count = count;
  m.accessors.push_back(a);
  return m;
}

TEST(GltfAccessor, DecodesComponentTypesStridesAndNormalizedIntegers) {
  // The strided vec2 case starts elements at bytes 0, 12 and 24 and reads 8 bytes at each, so the
  // 9s are skipped. The offset case skips 8 bytes, the first two floats. Normalized values are
  // divided by the type's largest value: 51 / 255 gives 0.2, and 16384 / 32767 is just over 0.5.
  // The short -32768 would fall slightly below -1 and is clamped.
  const std::vector<AccessorCase> cases = {
      {"tight floats", Bytes<float>({1, 2, 3, 4, 5, 6}), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, false, 2,
       0, 0, {1, 2, 3, 4, 5, 6}},
      // vec2 elements interleaved with a third float: the stride skips it.
      {"strided floats", Bytes<float>({1, 2, 9, 3, 4, 9, 5, 6, 9}), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2,
       false, 3, 12, 0, {1, 2, 3, 4, 5, 6}},
      {"offset into the view", Bytes<float>({9, 9, 7, 8}), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, false,
       2, 0, 8, {7, 8}},
      {"normalized unsigned bytes", {0, 51, 255, 128}, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4,
       true, 1, 0, 0, {0.f, 0.2f, 1.f, 128.f / 255.f}},
      // Signed bytes: -128 clamps to -1 like -127.
      {"normalized signed bytes", Bytes<std::int8_t>({-128, -127, 127, 0}), TINYGLTF_COMPONENT_TYPE_BYTE,
       TINYGLTF_TYPE_VEC4, true, 1, 0, 0, {-1.f, -1.f, 1.f, 0.f}},
      {"normalized unsigned shorts, strided", Bytes<std::uint16_t>({65535, 7, 0, 7}),
       TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, true, 2, 4, 0, {1.f, 0.f}},
      {"normalized signed shorts", Bytes<std::int16_t>({-32768, 16384, 32767, 0}), TINYGLTF_COMPONENT_TYPE_SHORT,
       TINYGLTF_TYPE_VEC2, true, 2, 0, 0, {-1.f, 16384.f / 32767.f, 1.f, 0.f}},
      {"plain unsigned shorts", Bytes<std::uint16_t>({3, 65535}), TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
       TINYGLTF_TYPE_VEC2, false, 1, 0, 0, {3.f, 65535.f}},
      // A mat2 of bytes pads each column to 4 bytes.
      {"padded byte matrix", {10, 20, 0, 0, 30, 40, 0, 0}, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_MAT2,
       false, 1, 0, 0, {10, 20, 30, 40}},
  };
  for (const AccessorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const tinygltf::Model m = OneAccessor(c.bytes, c.componentType, c.type, c.normalized, c.count, c.viewStride,
                                          c.byteOffset);
    const AccessorValues v = ReadAccessor(m, 0);
    ASSERT_TRUE(v.ok()) << v.error;
    // The sizes must agree before the loop below indexes both vectors.
    ASSERT_EQ(v.values.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(v.values[i], c.expected[i], 1e-6f) << i;
  }
}

// Each model breaks one rule, and the expected piece of the message shows that this rule caused
// the refusal and not some other check.
TEST(GltfAccessor, RefusesAccessorsThatDoNotFitTheirData) {
  struct Bad {
    const char* name;
    tinygltf::Model model;
    const char* message;
  };
  std::vector<Bad> cases;
  // Two vec2 of floats need 16 bytes and the view has 12.
  cases.push_back({"one element too many", OneAccessor(Bytes<float>({1, 2, 3}), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                       TINYGLTF_TYPE_VEC2, false, 2, 0, 0),
                   "runs past buffer view"});
  // With a stride of 4 the second element would end at byte 12 of 16, so the data would fit; only
  // the stride, smaller than the 8-byte element, is wrong.
  cases.push_back({"stride below the element size", OneAccessor(Bytes<float>({1, 2, 3, 4}), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                                TINYGLTF_TYPE_VEC2, false, 2, 4, 0),
                   "stride"});
  // Normalizing maps integers to a unit range and has no meaning for floats.
  cases.push_back({"normalized floats", OneAccessor(Bytes<float>({1}), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                    TINYGLTF_TYPE_SCALAR, true, 1, 0, 0),
                   "normalized"});
  tinygltf::Model pastBuffer = OneAccessor(Bytes<float>({1, 2}), TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR,
                                           false, 2, 0, 0);
  // The buffer holds 8 bytes. The accessor fits the enlarged view, so the view must be checked
  // against the buffer as well.
  pastBuffer.bufferViews[0].byteLength = 64;
  cases.push_back({"view past its buffer", pastBuffer, "runs past its buffer"});
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.name);
    const AccessorValues v = ReadAccessor(c.model, 0);
    EXPECT_FALSE(v.ok());
    EXPECT_NE(v.error.find(c.message), std::string::npos) << v.error;
    // A refused accessor must not hand back a partly filled list.
    EXPECT_TRUE(v.values.empty());
  }
  // The model has only accessor 0, so this asks for one that does not exist and must get an error.
  EXPECT_FALSE(ReadAccessor(cases[0].model, 3).ok());
}

TEST(GltfAccessor, SparseValuesReplaceTheirElements) {
  // Base: three scalars 1, 2, 3; sparse: element 2 becomes 30, element 0 becomes 10.
  std::vector<std::uint8_t> bytes = Bytes<float>({1, 2, 3});
  const auto indices = Bytes<std::uint16_t>({2, 0});
  const auto values = Bytes<float>({30, 10});
  // The buffer now holds 12 bytes of base values, 4 of indices and 8 of replacements, 24 in all.
  // The view offsets below follow from this order.
  bytes.insert(bytes.end(), indices.begin(), indices.end());
  bytes.insert(bytes.end(), values.begin(), values.end());
  tinygltf::Model m = OneAccessor(bytes, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, false, 3, 0, 0);
  // OneAccessor made view 0 cover all 24 bytes; it is cut back to the base values.
  m.bufferViews[0].byteLength = 12;
  tinygltf::BufferView iv;
  iv.buffer = 0;
  iv.byteOffset = 12;
  iv.byteLength = 4;
  tinygltf::BufferView vv;
  vv.buffer = 0;
  vv.byteOffset = 16;
  vv.byteLength = 8;
  m.bufferViews.push_back(iv);
  m.bufferViews.push_back(vv);
  auto& s = m.accessors[0].sparse;
  s.isSparse = true;
  s.count = 2;
  // Views 1 and 2 are the two pushed just above, so the push order matters.
  s.indices.bufferView = 1;
  s.indices.byteOffset = 0;
  s.indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
  s.values.bufferView = 2;
  s.values.byteOffset = 0;
  const AccessorValues v = ReadAccessor(m, 0);
  ASSERT_TRUE(v.ok()) << v.error;
  // The first index, 2, takes 30 and the second, 0, takes 10; element 1 keeps its base value.
  EXPECT_EQ(v.values, (std::vector<float>{10, 2, 30}));

  // An index beyond the accessor is refused rather than written past the end.
  m.buffers[0].data[12] = 3;
  // Byte 12 is the low byte of the first sparse index, so that index went from 2 to 3, while three
  // elements allow only 0 to 2.
  EXPECT_FALSE(ReadAccessor(m, 0).ok());
}

TEST(GltfAccessor, IndicesAreWholeNumbersOnly) {
  const tinygltf::Model bytes = OneAccessor({0, 1, 2, 255}, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                                            TINYGLTF_TYPE_SCALAR, false, 4, 0, 0);
  const AccessorIndices ok = ReadAccessorIndices(bytes, 0);
  ASSERT_TRUE(ok.ok()) << ok.error;
  EXPECT_EQ(ok.values, (std::vector<std::uint32_t>{0, 1, 2, 255}));

  // 70000 does not fit 16 bits, and 4000000000 is above the signed 32-bit limit, so both show that
  // the full unsigned range survives.
  const tinygltf::Model big = OneAccessor(Bytes<std::uint32_t>({70000, 4000000000u}),
                                          TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, false, 2, 0, 0);
  EXPECT_EQ(ReadAccessorIndices(big, 0).values, (std::vector<std::uint32_t>{70000, 4000000000u}));

  // Floats are refused even when the stored value is whole, as 1 is here.
  EXPECT_FALSE(ReadAccessorIndices(OneAccessor(Bytes<float>({1}), TINYGLTF_COMPONENT_TYPE_FLOAT,
                                               TINYGLTF_TYPE_SCALAR, false, 1, 0, 0), 0).ok());
  // Signed types are refused too; -1 has no meaning as a vertex number.
  EXPECT_FALSE(ReadAccessorIndices(OneAccessor(Bytes<std::int16_t>({-1}), TINYGLTF_COMPONENT_TYPE_SHORT,
                                               TINYGLTF_TYPE_SCALAR, false, 1, 0, 0), 0).ok());
}

}  // namespace
}  // namespace tl
