/*
 * Builds game objects from JSON prefab documents and checks fields, references, waking, copying,
 * nesting and validation. Label and Panel are small components whose Describe functions link JSON
 * keys to members, and registering them lets a document name them by type. Instantiate turns a
 * document into live objects and needs the engine and scene of the fixture; ValidatePrefabDocument
 * only inspects the JSON and is tested without them.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/prefab/component_registry.hpp"
#include "engine/prefab/prefab_document.hpp"

namespace {

using namespace tl;
using nlohmann::json;

struct Label : Component {
  std::string text;
  // These starting values remain when a document leaves the key out, as the "Body" label in
  // PopupDoc does for color and size.
  Color color = Color::White();
  int size = 12;
  static void Describe(FieldSet<Label>& f) { f.Field("text", &Label::text).Field("color", &Label::color).Field("size", &Label::size); }
};
TL_REGISTER_COMPONENT(Label);

struct Panel : Component {
  // Shared by all panels and kept between tests, so a test that counts has to start from 0.
  static inline int awakes = 0;
  Ref<Label> title;
  Ref<GameObject> closeButton;
  std::vector<Ref<Label>> rows;
  std::string backgroundKey;
  glm::vec2 padding{0.f};
  std::string seenTitleInAwake;
  void Awake() override {
    ++awakes;
    // Stores what Awake could see, so a test can tell whether the reference was already set at
    // that moment and not just afterwards.
    if (title) seenTitleInAwake = title->text;
  }
  // The JSON key need not match the member: "background" fills backgroundKey.
  static void Describe(FieldSet<Panel>& f) {
    f.Ref("title", &Panel::title)
        .Ref("closeButton", &Panel::closeButton)
        .Refs("rows", &Panel::rows)
        .Asset("background", &Panel::backgroundKey)
        .Field("padding", &Panel::padding);
  }
};
TL_REGISTER_COMPONENT(Panel);

// Reference paths start below the root, so they read "Frame/Title" and not "Popup/Frame/Title".
// Title is used twice, as the title and as the first row.
json PopupDoc() {
  return json::parse(R"({
    "name": "Popup", "layer": 5, "position": [1, 2, 0],
    "components": [ { "type": "Panel", "title": {"ref": "Frame/Title"}, "closeButton": {"ref": "Frame/Close"},
                      "rows": [{"ref": "Frame/Title"}, {"ref": "Frame/Body"}], "background": "ui/popup_frame",
                      "padding": [4, 8] } ],
    "children": [ { "name": "Frame", "children": [
        { "name": "Title", "components": [ { "type": "Label", "text": "INFO", "color": "#FF8000", "size": 30 } ] },
        { "name": "Body", "components": [ { "type": "Label", "text": "Hello" } ] },
        { "name": "Close", "active": false } ] } ]
  })");
}

class Prefabs : public ::testing::Test {
 protected:
  Prefabs() {
    engine.scenes().RegisterScene("Lobby", 0, nullptr);
    engine.scenes().LoadScene("Lobby");
    Panel::awakes = 0;
  }
  Engine engine;
};

TEST_F(Prefabs, ADocumentInstantiatesWithFieldsAndReferencesSetBeforeAwake) {
  std::vector<std::string> errors;
  GameObject* popup = Instantiate(PopupDoc(), nullptr, &errors);
  // The message part runs only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_NE(popup, nullptr);
  auto* panel = popup->GetComponent<Panel>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Panel::awakes, 1);
  // Awake could read "INFO" only if the Title object existed, had its text and was linked before
  // the panel woke.
  EXPECT_EQ(panel->seenTitleInAwake, "INFO");
  EXPECT_EQ(panel->title->color, *Color::FromHex("#FF8000"));
  EXPECT_EQ(panel->title->size, 30);
  EXPECT_EQ(panel->closeButton->name(), "Close");
  EXPECT_FALSE(panel->closeButton->activeSelf());
  ASSERT_EQ(panel->rows.size(), 2u);
  EXPECT_EQ(panel->rows[1]->text, "Hello");
  EXPECT_EQ(panel->backgroundKey, "ui/popup_frame");
  EXPECT_EQ(panel->padding, glm::vec2(4, 8));
  EXPECT_EQ(popup->layer(), 5);
  EXPECT_EQ(popup->transform()->localPosition(), glm::vec3(1, 2, 0));
}

TEST_F(Prefabs, AnInactiveRootDoesNotWake) {
  json doc = PopupDoc();
  doc["active"] = false;
  GameObject* popup = Instantiate(doc);
  EXPECT_EQ(Panel::awakes, 0);
  // Waking is put off, not dropped: activating the root later runs Awake once.
  popup->SetActive(true);
  EXPECT_EQ(Panel::awakes, 1);
}

TEST_F(Prefabs, ACopyPointsInsideItselfAndKeepsOutsideReferences) {
  GameObject* outside = CreateGameObject("Outside");
  GameObject* original = Instantiate(PopupDoc());
  // Makes one reference leave the popup, so the copy has both kinds: title must move to the copy's
  // own label, while closeButton must still point at this outside object.
  original->GetComponent<Panel>()->closeButton = outside;
  GameObject* copy = Instantiate(original);
  auto* a = original->GetComponent<Panel>();
  auto* b = copy->GetComponent<Panel>();
  EXPECT_NE(a->title.Get(), b->title.Get());
  EXPECT_EQ(b->title->gameObject()->transform()->IsChildOf(copy->transform()), true);
  EXPECT_EQ(b->title->text, "INFO");
  EXPECT_EQ(b->closeButton.Get(), outside);
  EXPECT_EQ(copy->transform()->Find("Frame/Close")->gameObject()->activeSelf(), false);
}

TEST_F(Prefabs, NestedPrefabsComeFromTheLibrary) {
  PrefabLibrary::Instance().Add("ui/popup", PopupDoc());
  // The name and position next to "prefab" replace those of the stored document, so the child is
  // "Popup2" at x = 9 and not "Popup" at x = 1.
  json doc = json::parse(R"({"name": "Holder", "children": [{"prefab": "ui/popup", "name": "Popup2", "position": [9, 0, 0]}]})");
  GameObject* holder = Instantiate(doc);
  Transform* nested = holder->transform()->Find("Popup2");
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(nested->localPosition().x, 9);
  EXPECT_EQ(nested->gameObject()->GetComponent<Panel>()->title->text, "INFO");
  // The library is a single shared instance, so the entry would otherwise stay for later tests.
  PrefabLibrary::Instance().Remove("ui/popup");
}

TEST(PrefabValidation, ReportsEachProblemWithItsObjectAndJsonPathAndRunsNoGameCode) {
  Panel::awakes = 0;
  struct Case {
    std::string patch;
    std::string expected;
  } cases[] = {
      {R"({"components": [{"type": "Nope"}]})", "unknown component \"Nope\""},
      {R"({"components": [{"type": "Label", "txt": "x"}]})", "unknown field \"txt\" of Label"},
      {R"({"components": [{"type": "Panel", "title": {"ref": "Frame/Missing"}}]})", "no object at path \"Frame/Missing\""},
      {R"({"components": [{"type": "Panel", "title": {"ref": "Frame"}}]})", "has no component of the referenced type"},
      {R"({"components": [{"type": "Label", "size": "big"}]})", "Label.size"},
      {R"({"components": [{"type": "Panel", "background": "ui/none"}]})", "unknown asset key \"ui/none\""},
      {R"({"children": [{"prefab": "ui/absent"}]})", "no prefab document \"ui/absent\""},
      {R"({"children": 3})", "\"children\" must be a list"},
  };
  // Stands in for the asset list: it knows just the one key that PopupDoc uses.
  auto keyExists = [](std::string_view key) { return key == "ui/popup_frame"; };
  std::vector<std::string> errors;
  // A correct document has to pass first, or a validator that rejects everything would satisfy the
  // cases below.
  EXPECT_TRUE(ValidatePrefabDocument(PopupDoc(), keyExists, errors));
  for (const Case& c : cases) {
    json doc = json::parse(R"({"name": "Root", "children": [{"name": "Frame"}]})");
    // A merge patch replaces lists as a whole. Patching "components" therefore leaves the Frame
    // child in place for references, while patching "children" removes it.
    doc.merge_patch(json::parse(c.patch));
    errors.clear();
    EXPECT_FALSE(ValidatePrefabDocument(doc, keyExists, errors)) << c.patch;
    ASSERT_FALSE(errors.empty()) << c.patch;
    // Only the first error is compared, so the expected problem must be the first one reported.
    EXPECT_NE(errors[0].find(c.expected), std::string::npos) << errors[0];
    // The message also has to end up carrying a JSON path, which starts with a slash.
    EXPECT_NE(errors[0].find("(at /"), std::string::npos) << errors[0];
  }
  EXPECT_EQ(Panel::awakes, 0);
}

}  // namespace
