// A stand-in for a running emulator, for the tests that read and write game memory in another
// process. It maps a block for the console's memory, fills it from a memory image in
// little-endian words (as a Project 64 state holds it), puts the memory size at 0x318 as the
// boot code does, and keeps it at an unaligned place of a larger mapping among other writable
// mappings, one of them a decoy whose word at 0x318 also holds a size but which holds no game.
//
//   standin_emulator IMAGE [--order le|be] [--copies N] [--no-size-word] [--linger SECONDS]
//
// Prints "ready 0x<ADDRESS> <SIZE>" for the first block, then reads lines on stdin:
// "dump PATH" writes the first block's bytes, as held, to PATH and answers "dumped"; "others"
// answers "others <HASH>", a hash of every other byte it mapped (the rest of the first block's
// mapping, the other blocks, the decoy and the other memory), for a test to see that a write
// touched nothing outside the block. It ends at the end of its input, or with --linger, started
// as an emulator is, after that many seconds.
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t kMiB = size_t(1) << 20;
// Not a page, nor a multiple of 16: emulators allocate the block where their allocator puts it.
constexpr size_t kBlockOffset = 0x2F0C;

uint8_t* MapWritable(size_t size) {
  void* at = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) {
    std::perror("mmap");
    std::exit(2);
  }
  return static_cast<uint8_t*>(at);
}

// A guard page between mappings keeps the kernel from merging them into one.
void MapGuard() {
  if (mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED) std::exit(2);
}

void Fill(uint8_t* at, size_t size, uint32_t seed) {
  for (size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    at[i] = uint8_t(seed >> 16);
  }
}

void StoreLe32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

struct Region {
  const uint8_t* at;
  size_t size;
};

// FNV-1a over the regions, in order.
uint64_t Hash(const std::vector<Region>& regions) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (const Region& region : regions)
    for (size_t i = 0; i < region.size; ++i) hash = (hash ^ region.at[i]) * 0x100000001B3ull;
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s IMAGE [--order le|be] [--copies N] [--no-size-word] [--linger SECONDS]\n", argv[0]);
    return 2;
  }
  bool bigEndian = false, sizeWord = true;
  int copies = 1, linger = -1;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--order" && i + 1 < argc) {
      bigEndian = std::string(argv[++i]) == "be";
    } else if (option == "--copies" && i + 1 < argc) {
      copies = std::atoi(argv[++i]);
    } else if (option == "--linger" && i + 1 < argc) {
      linger = std::atoi(argv[++i]);
    } else if (option == "--no-size-word") {
      sizeWord = false;
    } else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  std::ifstream file(argv[1], std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (image.empty() || image.size() % 4 != 0 || image.size() > 8 * kMiB) {
    std::fprintf(stderr, "the image must be a whole number of words, at most 8 MiB\n");
    return 2;
  }
  if (sizeWord) StoreLe32(image.data() + 0x318, uint32_t(image.size()));
  if (bigEndian)
    for (size_t i = 0; i < image.size(); i += 4) {
      std::swap(image[i], image[i + 3]);
      std::swap(image[i + 1], image[i + 2]);
    }

  // Other memory of the emulator: too small to be looked at, then a decoy, then the blocks.
  std::vector<Region> others;
  uint8_t* small = MapWritable(2 * kMiB);
  Fill(small, 2 * kMiB, 1);
  others.push_back({small, 2 * kMiB});
  MapGuard();
  uint8_t* decoy = MapWritable(6 * kMiB);
  Fill(decoy, 6 * kMiB, 2);
  StoreLe32(decoy + 0x1000 + 0x318, 0x400000);
  others.push_back({decoy, 6 * kMiB});
  MapGuard();
  std::vector<uint8_t*> blocks;
  for (int copy = 0; copy < copies; ++copy) {
    uint8_t* mapping = MapWritable(image.size() + kBlockOffset + kMiB);
    Fill(mapping, kBlockOffset, 3);
    std::memcpy(mapping + kBlockOffset, image.data(), image.size());
    blocks.push_back(mapping + kBlockOffset);
    others.push_back({mapping, kBlockOffset});
    others.push_back({mapping + kBlockOffset + image.size(), kMiB});
    if (copy > 0) others.push_back({blocks.back(), image.size()});
    MapGuard();
  }
  // An emulator keeps no second copy of the memory it loaded, and neither does the stand-in.
  const size_t size = image.size();
  std::vector<uint8_t>().swap(image);

  std::printf("ready 0x%llx %zu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(blocks.front())), size);
  std::fflush(stdout);
  if (linger >= 0) {
    const timespec wait{linger, 0};
    nanosleep(&wait, nullptr);
    return 0;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.rfind("dump ", 0) == 0) {
      std::ofstream out(line.substr(5), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(blocks.front()), std::streamsize(size));
      out.close();
      std::printf(out ? "dumped\n" : "failed\n");
      std::fflush(stdout);
    } else if (line == "others") {
      std::printf("others %016llx\n", static_cast<unsigned long long>(Hash(others)));
      std::fflush(stdout);
    }
  }
  return 0;
}
