// Undo and redo of what the user did to the faces of a load: every replacement and revert is a
// step, a command that changed many faces at once (a folder of pictures, reverting them all) is
// one step. A new load starts an empty history.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "record/texture_record.h"

namespace visograft {

class FrontEnd;
struct Session;

class FaceHistory {
 public:
  // A face as a step finds or leaves it.
  struct FaceState {
    int index = 0;
    TexturePicture picture;
    uint8_t changed = 0;
  };
  // The faces a command may change, as they were before it.
  struct Before {
    std::vector<FaceState> faces;
  };

  // At most this many face states are kept over all steps; the oldest steps go first. One step
  // is kept whatever its size.
  static constexpr size_t kMaxFaceStates = 8192;

  // Forgets every step: a new load.
  void Clear();
  // Before a command that may change these faces (indices outside the load are left out).
  static Before Take(const Session& session, std::span<const int> faces);
  // Every face the load found, for a command that may change any of them.
  static Before TakeAll(const Session& session);
  // After the command: one step named name ("Replace With Bitmap") of the faces it changed,
  // and nothing to redo any more. False, and no step, when it changed none.
  bool Record(const Session& session, Before before, std::string name);

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // The name of the step Undo or Redo would take back or do again; empty when there is none.
  std::string UndoName() const { return CanUndo() ? steps_[done_ - 1].name : std::string(); }
  std::string RedoName() const { return CanRedo() ? steps_[done_].name : std::string(); }

  // Puts the faces of the last step done back as they were before it (Undo), or of the next
  // step as it left them (Redo): their cache bitmaps are written and each face is shown through
  // the front end. The faces changed, in order; empty when there was no step.
  std::vector<int> Undo(Session& session, FrontEnd& frontEnd);
  std::vector<int> Redo(Session& session, FrontEnd& frontEnd);

 private:
  struct Step {
    std::string name;
    std::vector<FaceState> before;
    std::vector<FaceState> after;
  };
  static std::vector<int> Apply(Session& session, FrontEnd& frontEnd, const std::vector<FaceState>& states);
  void Trim();

  std::deque<Step> steps_;
  size_t done_ = 0;  // steps_[0, done_) are done, the rest undone
  size_t faceStates_ = 0;
};

}  // namespace visograft
