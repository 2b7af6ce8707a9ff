// Times writing and reading an RZIP state of 8 MiB at several chunk sizes, beside compressing
// every chunk with a fresh zlib state (compress2), which is what a chunk cost before the writer
// kept one state for all. The cost should follow the bytes, not the number of chunks.
// Usage: rzip_bench [runs]. Prints the median of the runs in milliseconds.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "median_ms.h"
#include "savestate/retroarch_state.h"

namespace {

using namespace visograft;

// Like game memory: long runs of zeros, and stretches of varied bytes.
std::vector<uint8_t> Memory() {
  std::vector<uint8_t> bytes(size_t(8) << 20, 0);
  uint32_t seed = 7;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if ((i >> 16) % 3 != 0) continue;
    seed = seed * 1664525 + 1013904223;
    bytes[i] = uint8_t(seed >> 27);
  }
  return bytes;
}

size_t FreshStatePerChunk(const std::vector<uint8_t>& content, uint32_t chunk) {
  size_t total = 0;
  std::vector<uint8_t> out(compressBound(chunk));
  for (size_t at = 0; at < content.size(); at += chunk) {
    uLongf length = out.size();
    compress2(out.data(), &length, content.data() + at, std::min<size_t>(chunk, content.size() - at), 6);
    total += length + 4;
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::vector<uint8_t> content = Memory();
  std::printf("chunk\twrite_ms\tread_ms\tfresh_state_per_chunk_ms\n");
  for (uint32_t chunk : {8u, 64u, 512u, 4096u, kRzipDefaultChunkSize}) {
    std::vector<uint8_t> file;
    const double write = MedianMs(runs, [&] { file = WriteRzip(content, chunk).value(); });
    uint32_t chunkRead = 0;
    bool readable = true;
    const double read = MedianMs(runs, [&] { readable = ReadRzip(file, content.size(), &chunkRead).ok(); });
    // Only where it takes seconds rather than minutes.
    const double fresh = chunk >= 64 ? MedianMs(runs, [&] { (void)FreshStatePerChunk(content, chunk); }) : -1;
    std::printf("%u\t%.0f\t%s\t%s\n", chunk, write, readable ? std::to_string(int(read)).c_str() : "refused",
                fresh < 0 ? "-" : std::to_string(int(fresh)).c_str());
  }
  return 0;
}
