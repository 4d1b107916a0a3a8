/*
 * Writes the complete set of character assets to a folder and can draw a contact sheet from them.
 * Generation goes through both genders, then the boards, recording an entry for each file it has
 * written, and turns those entries into a manifest at the end. The preview shares no memory with
 * that step: it loads the .glb files back from the folder, so generation into the same folder has
 * to come first.
 */
#include "tools/chargen/character_generator.hpp"

#include "tools/chargen/board_generator.hpp"
#include "tools/chargen/body_generator.hpp"
#include "tools/chargen/clip_generator.hpp"
#include "tools/chargen/material_generator.hpp"
#include "tools/chargen/part_generator.hpp"
#include "tools/chargen/preview_renderer.hpp"

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <glm/gtc/matrix_transform.hpp>

#include <fstream>
#include <system_error>

namespace tl::chargen {

namespace {

namespace fs = std::filesystem;

// Tests the stream after closing it, so a failed open, a failed write and a failed final flush all
// end up in the one check. `error` must not be null.
bool WriteBytes(const fs::path& path, const void* data, size_t size, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

size_t Triangles(const GltfScene& scene) {
  size_t n = 0;
  for (const Mesh& m : scene.meshes) n += m.TriangleCount();
  return n;
}

}  // namespace

GenerateResult GenerateCharacters(const fs::path& outDir) {
  GenerateResult result;
  std::error_code ec;
  fs::create_directories(outDir, ec);
  // Tests the error code and not the return value, which is also false when the folder already
  // exists.
  if (ec) {
    result.error = "cannot create " + outDir.string() + ": " + ec.message();
    return result;
  }
  auto gltf = [&](const GltfScene& scene, const std::string& description) {
    std::string error;
    const std::vector<unsigned char> bytes = WriteGlb(scene, &error);
    const std::string file = scene.rootName + ".glb";
    // Empty bytes mean that WriteGlb failed, and the short circuit then skips the write and keeps
    // its message. The manifest entry follows the write, so it never names a file that failed.
    if (bytes.empty() || !WriteBytes(outDir / file, bytes.data(), bytes.size(), &error)) {
      result.error = error;
      return false;
    }
    result.entries.push_back({scene.rootName, file, "gltf", description + " (" + std::to_string(Triangles(scene)) + " triangles)"});
    return true;
  };

  for (Gender gender : {Gender::Male, Gender::Female}) {
    const Skeleton skeleton = Skeleton::Make(gender);
    const std::string who = gender == Gender::Male ? "male" : "female";
    if (!gltf(MakeBaseBody(skeleton, MakeClips(skeleton)),
              who + " base body: rig with board holders, the thirteen body meshes and every clip")) {
      return result;
    }
    for (const PartKind& kind : PartKinds()) {
      // Variants count from 1, which leaves 0 free to mean "not worn" in the preview.
      for (int index = 1; index <= kind.count; ++index) {
        if (!gltf(MakePart(skeleton, kind.word, index), who + " " + kind.description + ", variant " + std::to_string(index))) {
          return result;
        }
      }
    }
    for (const MaterialAsset& m : MakeMaterials(gender)) {
      const std::string text = MaterialJson(m);
      const std::string file = m.key + ".json";
      if (!WriteBytes(outDir / file, text.data(), text.size(), &result.error)) return result;
      result.entries.push_back({m.key, file, "material", who + " " + m.description});
    }
    for (const TextureAsset& t : MakeTextures(gender)) {
      const std::vector<unsigned char> png = TexturePng(t);
      const std::string file = t.key + ".png";
      if (png.empty() || !WriteBytes(outDir / file, png.data(), png.size(), &result.error)) return result;
      result.entries.push_back({t.key, file, "texture", who + " " + t.description});
    }
  }
  for (int index : BoardIndices()) {
    const std::string what = index == 25 ? "surfboard, the default: white with a red stripe" : "surfboard variant " + std::to_string(index);
    if (!gltf(MakeBoard(index), what)) return result;
  }

  // The ordered type keeps keys in the order of insertion. The manifest is written last: a failure
  // on the way returns early, leaving the assets already written but no new manifest.
  nlohmann::ordered_json manifest;
  manifest["generator"] = "tidelark-chargen";
  nlohmann::ordered_json assets = nlohmann::ordered_json::array();
  for (const ManifestEntry& e : result.entries) {
    assets.push_back({{"key", e.key}, {"file", e.file}, {"type", e.type}, {"description", e.description}});
  }
  manifest["assets"] = assets;
  const std::string text = manifest.dump(2) + "\n";
  if (!WriteBytes(outDir / "manifest.json", text.data(), text.size(), &result.error)) return result;
  result.ok = true;
  return result;
}

bool WritePreview(const fs::path& outDir, const fs::path& png, std::string* error) {
  // Loads one generated file by its key; `error` receives the message when that fails.
  auto load = [&](const std::string& key, tinygltf::Model& model) {
    tinygltf::TinyGLTF loader;
    std::string err, warn;
    if (!loader.LoadBinaryFromFile(&model, &err, &warn, (outDir / (key + ".glb")).string())) {
      *error = "cannot load " + key + ": " + err;
      return false;
    }
    return true;
  };
  constexpr int kCellWidth = 220, kCellHeight = 330, kColumns = 8, kRows = 4;
  constexpr float kScale = 150.0f;  // px per m
  // The sheet is 1760 by 1520 pixels: four rows of eight cells, two for outfits and two for
  // stunts, plus a strip of 200 pixels for the boards.
  PreviewRenderer r(kCellWidth * kColumns, kCellHeight * kRows + 200);
  r.Fill(0, 0, kCellWidth * kColumns, kCellHeight * kRows + 200, {0.55f, 0.78f, 0.95f}, {0.96f, 0.9f, 0.78f});
  // Each cell: outfit index per part word (0 leaves it off), the clip and moment, and a board.
  struct Cell {
    std::vector<int> parts;  // in the order of PartKinds()
    std::string clip;
    float time;
    int board;
  };
  const std::vector<Cell> cells{
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "", 0.0f, 0},
      {{1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1}, "", 0.0f, 0},
      {{2, 2, 2, 0, 2, 2, 2, 2, 2, 2, 1, 1}, "", 0.0f, 0},
      {{3, 3, 3, 3, 3, 3, 0, 3, 3, 3, 1, 1}, "", 0.0f, 0},
      {{1, 2, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1}, "Landing_01", 1.0f, 25},
      {{2, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1}, "Surf", 0.7f, 0},
      {{3, 2, 0, 0, 3, 0, 0, 0, 0, 1, 1, 1}, "Run", 0.2f, 1},
  };
  int row = 0;
  for (Gender gender : {Gender::Male, Gender::Female}) {
    tinygltf::Model body;
    const std::string g = GenderLetter(gender);
    if (!load(g + "_Base_Charac", body)) return false;
    for (size_t c = 0; c < cells.size(); ++c) {
      const Cell& cell = cells[c];
      // The pose is taken from the body once and reused for each part, so the clothes move with
      // it.
      const NodePose pose = PoseOf(body, cell.clip, cell.time);
      // Places the origin at the middle of the cell, 25 pixels above its lower edge: (110, 305)
      // for the first cell.
      r.SetView(glm::mat4(1.0f), kScale, kCellWidth * (c + 0.5f), kCellHeight * (row + 1) - 25.0f);
      r.Draw(body, pose);
      // Reads one number per part kind, so a kind added to PartKinds needs another column in each
      // cell above.
      for (size_t k = 0; k < PartKinds().size(); ++k) {
        if (cell.parts[k] <= 0) continue;
        tinygltf::Model part;
        if (!load(AssetKey(gender, PartKinds()[k].word, cell.parts[k]), part)) return false;
        r.Draw(part, pose);
      }
      if (cell.board > 0) {
        tinygltf::Model board;
        if (!load(BoardKey(cell.board), board)) return false;
        // A board has no rig, hence the empty pose; the holder's transform places it as a whole.
        r.Draw(board, {}, pose.at(cell.clip == "Run" ? "leftRunHolder" : "rightGrabHolder"));
      }
      if (cell.clip == "Surf") {
        tinygltf::Model board;
        if (!load(BoardKey(2), board)) return false;
        // Lowers the board by half of its 0.07 m thickness, which brings the deck close to y = 0,
        // the height of the bare soles at rest.
        r.Draw(board, {}, glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.035f, 0)));
      }
    }
    // The count carries on into the stunt loop, whose rows are therefore the third and fourth.
    ++row;
  }
  // Each stunt at its most telling moment, standing on a board as in the run.
  const std::vector<std::pair<int, float>> stunts{{1, 0.6f}, {2, 0.5f}, {3, 0.7f}, {4, 0.8f}, {5, 2.5f}, {6, 1.5f}, {7, 0.5f}, {8, 0.6f}};
  for (Gender gender : {Gender::Male, Gender::Female}) {
    tinygltf::Model body, shirt, shorts, hair, board;
    if (!load(std::string(GenderLetter(gender)) + "_Base_Charac", body) || !load(AssetKey(gender, "TopDress", 1), shirt) ||
        !load(AssetKey(gender, "BottomDress", 2), shorts) || !load(AssetKey(gender, "Hair", 1), hair) || !load(BoardKey(25), board)) {
      return false;
    }
    for (size_t c = 0; c < stunts.size(); ++c) {
      const NodePose pose = PoseOf(body, ClipName("Stunt", stunts[c].first), stunts[c].second);
      // At three quarters of the scale, 112.5 pixels per metre, a 1.8 m board takes 202.5 of the
      // cell's 220 pixels; at full scale it would take 270.
      r.SetView(glm::mat4(1.0f), kScale * 0.75f, kCellWidth * (c + 0.5f), kCellHeight * (row + 1) - 60.0f);  // the board fits its cell
      for (const tinygltf::Model* m : {&body, &shirt, &shorts, &hair}) r.Draw(*m, pose);
      r.Draw(board, {}, glm::translate(glm::mat4(1.0f), glm::vec3(0, -0.035f, 0)));
    }
    ++row;
  }
  // The boards from above, nose to the right.
  const glm::mat4 top = glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0));
  int column = 0;
  for (int index : BoardIndices()) {
    tinygltf::Model board;
    if (!load(BoardKey(index), board)) return false;
    // Spreads the boards evenly over the full width: four of them are centred at 220, 660, 1100
    // and 1540 pixels, halfway down the bottom strip.
    r.SetView(top, kScale * 0.55f, kCellWidth * kColumns * (column + 0.5f) / BoardIndices().size(), kCellHeight * kRows + 100.0f);
    r.Draw(board, {});
    ++column;
  }
  if (!r.WritePng(png.string())) {
    *error = "cannot write " + png.string();
    return false;
  }
  return true;
}

}  // namespace tl::chargen
