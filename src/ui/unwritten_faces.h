// Which replaced faces the user would lose by ending the window or loading anew: records marked
// changed whose picture is not what the last successful write sent out. The mark stays on a
// record after a write, so the window remembers what went out.
#pragma once

#include <map>

#include "record/texture_record.h"

namespace visograft {

struct Session;

class UnwrittenFaces {
 public:
  // A new load: none of its records has been written.
  void Forget() { written_.clear(); }
  // A write succeeded: every changed record went out as it is now.
  void RememberWritten(const Session& session);
  int Count(const Session& session) const;
  // Whether face index is replaced and not written as it is now.
  bool IsUnwritten(const Session& session, int index) const;

 private:
  std::map<int, TexturePicture> written_;
};

}  // namespace visograft
