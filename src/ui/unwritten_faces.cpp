#include "ui/unwritten_faces.h"

#include <algorithm>

#include "app/session.h"

namespace visograft {

namespace {

int RecordCount(const Session& session) { return std::clamp(session.TextureCount, 0, kTextureTableSize); }

}  // namespace

void UnwrittenFaces::RememberWritten(const Session& session) {
  for (int i = 0; i < RecordCount(session); ++i) {
    const TextureRecord& record = session.TextureTable[size_t(i)];
    if (!record.changed) continue;
    Face& face = written_[i];
    std::copy(std::begin(record.texels), std::end(record.texels), face.texels.begin());
    std::copy(std::begin(record.palette), std::end(record.palette), face.palette.begin());
  }
}

int UnwrittenFaces::Count(const Session& session) const {
  int count = 0;
  for (int i = 0; i < RecordCount(session); ++i) {
    const TextureRecord& record = session.TextureTable[size_t(i)];
    if (!record.changed) continue;
    const auto written = written_.find(i);
    const bool same = written != written_.end() &&
                      std::equal(std::begin(record.texels), std::end(record.texels), written->second.texels.begin()) &&
                      std::equal(std::begin(record.palette), std::end(record.palette), written->second.palette.begin());
    if (!same) ++count;
  }
  return count;
}

}  // namespace visograft
