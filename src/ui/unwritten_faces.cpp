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
    written_.insert_or_assign(i, TexturePicture::Of(record));
  }
}

int UnwrittenFaces::Count(const Session& session) const {
  int count = 0;
  for (int i = 0; i < RecordCount(session); ++i) {
    const TextureRecord& record = session.TextureTable[size_t(i)];
    if (!record.changed) continue;
    const auto written = written_.find(i);
    const bool same = written != written_.end() && written->second.SameAs(record);
    if (!same) ++count;
  }
  return count;
}

}  // namespace visograft
