/*
 * Keeps the undo list of face changes. A command calls Take or TakeAll before it changes faces,
 * then Record with the Before it got; Record keeps only the faces whose picture or changed flag
 * differ, as a Step holding both states. done_ counts the steps in effect: Undo moves it back and
 * applies a step's before states, and Redo applies its after states. faceStates_ counts stored
 * states, two per changed face, and Trim drops the oldest steps once it passes kMaxFaceStates.
 */
#include "app/face_history.h"

#include <algorithm>

#include "app/front_end.h"
#include "app/session.h"

namespace visograft {

namespace {

bool InLoad(const Session& session, int index) {
  // A face counts only below both TextureCount and the table size.
  return index >= 0 && index < session.TextureCount && index < kTextureTableSize;
}

FaceHistory::FaceState StateOf(const Session& session, int index) {
  const TextureRecord& record = session.TextureTable[size_t(index)];
  return {index, TexturePicture::Of(record), record.changed};
}

bool SameState(const FaceHistory::FaceState& state, const TextureRecord& record) {
  return state.changed == record.changed && state.picture.SameAs(record);
}

}  // namespace

void FaceHistory::Clear() {
  steps_.clear();
  done_ = 0;
  faceStates_ = 0;
}

FaceHistory::Before FaceHistory::Take(const Session& session, std::span<const int> faces) {
  Before before;
  std::vector<int> sorted(faces.begin(), faces.end());
  std::sort(sorted.begin(), sorted.end());
  // Sorted and deduplicated so that a face listed twice is stored once; faces outside the load are
  // dropped.
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  for (int index : sorted)
    if (InLoad(session, index)) before.faces.push_back(StateOf(session, index));
  return before;
}

FaceHistory::Before FaceHistory::TakeAll(const Session& session) {
  std::vector<int> all(size_t(std::clamp(session.TextureCount, 0, kTextureTableSize)));
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  return Take(session, all);
}

bool FaceHistory::Record(const Session& session, Before before, std::string name) {
  Step step;
  step.name = std::move(name);
  for (FaceState& state : before.faces) {
    if (!InLoad(session, state.index)) continue;
    const TextureRecord& record = session.TextureTable[size_t(state.index)];
    if (SameState(state, record)) continue;
    step.after.push_back(StateOf(session, state.index));
    step.before.push_back(std::move(state));
  }
  if (step.before.empty()) return false;
  // What was undone cannot be done again once something new is done.
  while (steps_.size() > done_) {
    // Two states per changed face, matching the addition below.
    faceStates_ -= 2 * steps_.back().before.size();
    steps_.pop_back();
  }
  faceStates_ += 2 * step.before.size();
  steps_.push_back(std::move(step));
  done_ = steps_.size();
  Trim();
  return true;
}

void FaceHistory::Trim() {
  // The newest step is never dropped, even when it alone passes the limit; dropping a step that is
  // in effect lowers done_ with it.
  while (steps_.size() > 1 && faceStates_ > kMaxFaceStates) {
    faceStates_ -= 2 * steps_.front().before.size();
    steps_.pop_front();
    if (done_ > 0) --done_;
  }
}

std::vector<int> FaceHistory::Apply(Session& session, FrontEnd& frontEnd, const std::vector<FaceState>& states) {
  std::vector<int> shown;
  for (const FaceState& state : states) {
    if (!InLoad(session, state.index)) continue;
    TextureRecord& record = session.TextureTable[size_t(state.index)];
    state.picture.PutInto(record);
    record.changed = state.changed;
    session.cache.WriteFace(state.index, record);
    frontEnd.ShowChangedFace(state.index);
    shown.push_back(state.index);
  }
  return shown;
}

std::vector<int> FaceHistory::Undo(Session& session, FrontEnd& frontEnd) {
  if (!CanUndo()) return {};
  // done_ is lowered first so that it indexes the step being undone; Redo raises it and then uses
  // done_ - 1, which is the same step.
  --done_;
  return Apply(session, frontEnd, steps_[done_].before);
}

std::vector<int> FaceHistory::Redo(Session& session, FrontEnd& frontEnd) {
  if (!CanRedo()) return {};
  ++done_;
  return Apply(session, frontEnd, steps_[done_ - 1].after);
}

}  // namespace visograft
