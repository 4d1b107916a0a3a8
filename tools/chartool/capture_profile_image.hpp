#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/routine.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/common/char_details.hpp"

namespace tl {
class Camera;
class Transform;
}  // namespace tl
class CharcMakerNAnim;

/// Renders portrait pictures: builds each record of its list with the presenter on the same object
/// in the screenshot pose, under `parentHolder`, and writes what `snapCam` sees as one PNG per
/// character into `outputFolder`. The program that runs the rig hands it the list and the folder.
class CaptureProfileImage : public tl::Component {
 public:
  static void Describe(tl::FieldSet<CaptureProfileImage>& f);

  /// What became of one record.
  struct Outcome {
    std::size_t index = 0;
    std::string name;   ///< the record's char_name
    std::string file;   ///< the PNG written, under the output folder; empty when nothing was
    std::string error;  ///< why nothing was written
  };

  tl::Ref<tl::Camera> snapCam;
  tl::Ref<tl::Transform> parentHolder;
  int resWidth = 1028, resHeight = 1028;  ///< px of a portrait
  std::string outputFolder;               ///< every portrait is written inside it
  std::vector<CharDetails> charDetailsList;
  /// The index input: when set, the next step starts from it (then it shows the current index).
  std::optional<int> indexField;
  /// Shows the name of the character just built.
  std::function<void(const std::string&)> nameLabel;
  /// Told each record's outcome as it is known.
  std::function<void(const Outcome&)> onOutcome;

  void Awake() override;

  /// Takes the index from the field, switches automatic capture on or off, then goes to the next.
  void AutoButton();
  /// Builds the record at the current index, unless a build is running or the index is outside the list.
  void Next();
  /// Renders `snapCam` once and writes the picture of the character last built (in the next frame).
  void RenderButton();

  int currentIndex() const { return index_; }
  bool busy() const { return busy_; }
  bool autoMode() const { return auto_; }
  /// Automatic capture has gone through the whole list.
  bool finished() const {
    return auto_ && !busy_ && !rendering_ && (index_ < 0 || index_ >= static_cast<int>(charDetailsList.size()));
  }

 private:
  tl::Routine BuildRoutine(int index);
  tl::Routine RenderRoutine();
  bool WritePicture();
  void TakeIndexFromField();
  void Report(Outcome outcome);

  tl::Ref<CharcMakerNAnim> presenter_;
  int index_ = 0;
  int builtIndex_ = -1;  // the record whose character stands in the rig
  bool busy_ = false;
  bool auto_ = false;
  bool rendering_ = false;
  tl::RoutineHandle routine_;
  tl::RoutineHandle render_;
};
