// Fuzzes the thumbnail loader: a BMP file of any bytes read as the window reads its cache
// bitmaps, its palette built, and written out again.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pictures/dib.h"
#include "pictures/dib_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace visograft;
  MemoryDibFile file(std::vector<uint8_t>(data, data + size));
  CDib dib;
  const uint32_t taken = dib.Read(file);
  if (taken > size) std::abort();
  if (taken == 0) {
    if (dib.IsLoaded()) std::abort();  // a refused file leaves the object empty
    return 0;
  }
  (void)dib.MakePalette();
  MemoryDibFile out;
  if (dib.Save(out) != out.GetLength()) std::abort();
  // What was saved goes through the loader again. It need not be taken: the loader accepts
  // some headers it cannot describe again (pixels that start inside the header read as 0 x 0).
  MemoryDibFile saved(out.bytes());
  CDib again;
  if (again.Read(saved) > saved.GetLength()) std::abort();
  return 0;
}
