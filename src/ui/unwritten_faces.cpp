/*
 * Keeps, for each changed texture record, a picture of it as last remembered written.
 * RememberWritten stores one picture per changed record and replaces any older one; IsUnwritten
 * and Count compare each changed record with that picture.
 */
#include "ui/unwritten_faces.h"

#include <algorithm>

#include "app/session.h"

namespace visograft {

namespace {

// The count is clamped to 0..kTextureTableSize, so a negative count reads no record and a count
// past the table never reads beyond it.
int RecordCount(const Session& session) { return std::clamp(session.TextureCount, 0, kTextureTableSize); }

}  // namespace

// Only changed records are stored; a record that is not changed keeps any picture it had before.
void UnwrittenFaces::RememberWritten(const Session& session) {
  for (int i = 0; i < RecordCount(session); ++i) {
    const TextureRecord& record = session.TextureTable[size_t(i)];
    if (!record.changed) continue;
    written_.insert_or_assign(i, TexturePicture::Of(record));
  }
}

bool UnwrittenFaces::IsUnwritten(const Session& session, int index) const {
  if (index < 0 || index >= RecordCount(session)) return false;
  const TextureRecord& record = session.TextureTable[size_t(index)];
  if (!record.changed) return false;
  const auto written = written_.find(index);
  // A changed record is unwritten when no picture was remembered for its index, or when the
  // remembered picture no longer matches it.
  return written == written_.end() || !written->second.SameAs(record);
}

int UnwrittenFaces::Count(const Session& session) const {
  int count = 0;
  for (int i = 0; i < RecordCount(session); ++i) count += IsUnwritten(session, i);
  return count;
}

}  // namespace visograft
