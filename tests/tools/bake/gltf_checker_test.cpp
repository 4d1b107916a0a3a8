/*
 * Builds small binary glTF files in memory and checks that the checker accepts a complete one and
 * refuses damaged ones with a message. MakeGlb packs a JSON document and a buffer into one
 * container. TriangleDoc and TriangleBytes belong together: the sizes the document states must
 * match the 36 bytes of the buffer.
 */
#include "tools/bake/gltf_checker.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;
using tl::bake::GltfChecker;

// Writes the lowest byte first whatever the machine's own order: 12 becomes 0c 00 00 00.
void PutUint32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  }
}

// A binary glTF of `doc` with `bin` as its buffer, laid out as the container format asks.
std::string MakeGlb(const json& doc, std::string bin) {
  std::string text = doc.dump();
  // Chunks must end on a multiple of four bytes. Spaces keep the JSON valid, while the buffer
  // below is filled with zeros.
  while (text.size() % 4 != 0) {
    text.push_back(' ');
  }
  while (bin.size() % 4 != 0) {
    bin.push_back('\0');
  }
  std::string glb = "glTF";
  PutUint32(glb, 2);
  // The total counts the 12-byte file header and 8 bytes of header per chunk. With 400 bytes of
  // JSON and 36 of buffer it is 12 + 8 + 400 + 8 + 36 = 464.
  PutUint32(glb, static_cast<std::uint32_t>(12 + 8 + text.size() + (bin.empty() ? 0 : 8 + bin.size())));
  PutUint32(glb, static_cast<std::uint32_t>(text.size()));
  glb += "JSON" + text;
  if (!bin.empty()) {
    PutUint32(glb, static_cast<std::uint32_t>(bin.size()));
    // The length is given because the chunk name ends in a zero byte that would otherwise be cut
    // off.
    glb += std::string("BIN\0", 4) + bin;
  }
  return glb;
}

// One triangle: three float positions.
std::string TriangleBytes() {
  const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return std::string(reinterpret_cast<const char*>(positions), sizeof(positions));
}

json TriangleDoc() {
  return json::parse(R"({
    "asset": {"version": "2.0"},
    "buffers": [{"byteLength": 36}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                   "min": [0, 0, 0], "max": [1, 1, 0]}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
    "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0]}], "scene": 0})");
}

TEST(GltfChecker, AcceptsASelfContainedMesh) {
  std::string error;
  EXPECT_TRUE(GltfChecker::Check(MakeGlb(TriangleDoc(), TriangleBytes()), error)) << error;
}

TEST(GltfChecker, RefusesBrokenOrIncompleteFiles) {
  json noMesh = TriangleDoc();
  noMesh.erase("meshes");
  // The node must lose its mesh index too, or the file would be refused for a dangling index and
  // not for having no mesh.
  noMesh["nodes"] = json::array({json::object()});
  json external = TriangleDoc();
  external["buffers"][0]["uri"] = "../../secret.bin";
  json badImage = TriangleDoc();
  // The 36 bytes of positions plus the 8 of "notapng!" make 44, so the layout is valid and only
  // the image content is wrong.
  badImage["buffers"][0]["byteLength"] = 44;
  badImage["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 36}, {"byteLength", 8}});
  badImage["images"] = json::array({{{"bufferView", 1}, {"mimeType", "image/png"}}});
  const std::string good = MakeGlb(TriangleDoc(), TriangleBytes());

  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"not glTF", "hello world, this is not a model"},
      {"truncated", good.substr(0, good.size() - 20)},
      {"no mesh", MakeGlb(noMesh, TriangleBytes())},
      {"outside buffer", MakeGlb(external, "")},
      {"image that is not an image", MakeGlb(badImage, TriangleBytes() + "notapng!")},
  };
  for (const auto& [name, glb] : cases) {
    std::string error;
    EXPECT_FALSE(GltfChecker::Check(glb, error)) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
}

}  // namespace
