/*
 * Finds a game's console memory inside another process, then reads and writes it there. Open reads
 * the process's mappings and scans each writable mapping of a plausible size, in 4 MiB chunks, for
 * size words. It keeps the stretches that fit, asks nameGame about each, and accepts exactly one
 * named block, storing its address, word order and the process's start time. Later reads and
 * writes use process_vm_readv and process_vm_writev at that address, through ImageSpanFor,
 * CopyFromImage and ImageRunsFor with the stored order. The start time is checked before jobs and
 * writes.
 */
#include "live/process_memory.h"

#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/text_format.h"
#include "live/block_search.h"
#include "live/image_runs.h"
#include "live/proc_maps.h"
#include "live/process_access.h"

namespace visograft {

namespace {

// At 4 MiB per read, a scan holds at most that much of the other process at once.
constexpr size_t kScanChunk = size_t(4) << 20;
// The step taken past a chunk whose read fails outright.
constexpr size_t kPage = 4096;

// Reads remote bytes into out: the count that arrived, or -errno when none did.
ssize_t ReadRemote(pid_t pid, uint64_t address, std::span<uint8_t> out) {
  // process_vm_readv may stop early, so the loop continues from where it stopped. If the first
  // 4096 of 8192 bytes arrive and the rest is unmapped, the next call fails and 4096 is returned.
  // -EFAULT stands for a call that returned 0.
  size_t done = 0;
  while (done < out.size()) {
    iovec local{out.data() + done, out.size() - done};
    iovec remote{reinterpret_cast<void*>(address + done), out.size() - done};
    const ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return done > 0 ? ssize_t(done) : (got < 0 ? -errno : -EFAULT);
    done += size_t(got);
  }
  return ssize_t(done);
}

// Writes every run at its place after remote, all or as much as the system took: the error of
// what did not arrive, or 0.
int WriteRemote(pid_t pid, uint64_t remote, const std::vector<ImageRun>& runs) {
  // Runs are written in order and the first failure stops the rest, so earlier runs may already be
  // in place when an error comes back.
  for (const ImageRun& run : runs) {
    size_t done = 0;
    while (done < run.bytes.size()) {
      iovec local{const_cast<uint8_t*>(run.bytes.data()) + done, run.bytes.size() - done};
      iovec target{reinterpret_cast<void*>(remote + run.offset + done), run.bytes.size() - done};
      const ssize_t put = ::process_vm_writev(pid, &local, 1, &target, 1, 0);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? errno : EFAULT;
      done += size_t(put);
    }
  }
  return 0;
}

// Equality lets FindCandidates drop a block found again with the same start, size and order.
struct Candidate {
  uint64_t start = 0;
  uint32_t size = 0;
  WordOrder order = WordOrder::LittleEndianWords;
  bool operator==(const Candidate&) const = default;
};

// The stretches of the mapping whose word at 0x318 holds a memory size and which lie wholly
// inside it. A page that cannot be read is passed over; an error that is not about the page
// (the process ended, the system refuses) is given back.
int FindCandidates(pid_t pid, const MemoryMapping& mapping, std::vector<Candidate>& candidates) {
  // Sized to the mapping when it is smaller than kScanChunk.
  std::vector<uint8_t> chunk(std::min<uint64_t>(kScanChunk, mapping.size()));
  for (uint64_t at = mapping.start; at < mapping.end;) {
    const size_t want = size_t(std::min<uint64_t>(chunk.size(), mapping.end - at));
    const ssize_t got = ReadRemote(pid, at, std::span(chunk).first(want));
    if (got < 0) {
      // EFAULT and EIO mean an unreadable page, so the scan skips one page and reads on. Any other
      // error ends the whole search.
      if (-got != EFAULT && -got != EIO) return int(-got);
      at += kPage;
      continue;
    }
    // Hits come only from the bytes that arrived. After a partial read, at moves up to the
    // unreadable page, which the next round then skips.
    FindSizeWords(std::span(chunk).first(size_t(got)), at, [&](const SizeWordHit& hit) {
      // The block starts kMemorySizeAddress before its size word, so a hit closer than that to the
      // mapping's start would begin outside the mapping.
      if (hit.address - mapping.start < kMemorySizeAddress) return;
      const Candidate candidate{hit.address - kMemorySizeAddress, hit.memorySize, hit.order};
      // The block from candidate.start must end by mapping.end.
      if (mapping.end - candidate.start < candidate.size) return;
      if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
        candidates.push_back(candidate);
    });
    at += uint64_t(got);
  }
  return 0;
}

std::string ListAddresses(const std::vector<Candidate>& blocks) {
  std::string text;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // Joins with commas and a final "and": one start gives "0x1000", and three give "0x1000,
    // 0x2000 and 0x3000".
    text += i == 0 ? "" : i + 1 == blocks.size() ? " and " : ", ";
    text += Format("0x%llx", static_cast<unsigned long long>(blocks[i].start));
  }
  return text;
}

}  // namespace

std::optional<uint64_t> ProcessStartTime(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!file || !std::getline(file, line)) return std::nullopt;
  // The name in parentheses may hold spaces and parentheses of its own; the fields after it do not.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  // After the name: state is the third field of the line, the start time the twenty-second.
  for (int index = 3; index <= 22; ++index)
    if (!(fields >> field)) return std::nullopt;
  uint64_t value = 0;
  for (char c : field) {
    // Stops before overflow: value times ten plus nine must still fit 64 bits.
    if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + uint64_t(c - '0');
  }
  return value;
}

Result<std::unique_ptr<ProcessMemorySource>> ProcessMemorySource::Open(pid_t pid, const HoldsGame& holdsGame) {
  return Open(pid, NameGameFrom(holdsGame));
}

Result<std::unique_ptr<ProcessMemorySource>> ProcessMemorySource::Open(pid_t pid, const NameGame& nameGame) {
  using Opened = Result<std::unique_ptr<ProcessMemorySource>>;
  // A non-positive pid is refused before /proc is touched.
  if (pid <= 0) return Opened::Fail(Format("There is no process %d: a process number is 1 or more.", int(pid)));
  const ProcessFacts facts = FactsAbout(pid);
  // The start time tells this process apart from a later one given the same pid. Without it, the
  // process counts as gone and the maps are not read; ESRCH is used instead.
  const std::optional<uint64_t> startTime = ProcessStartTime(pid);
  std::string mapsText;
  const int mapsError = startTime ? ReadProcFile("/proc/" + std::to_string(pid) + "/maps", mapsText) : ESRCH;
  if (mapsError != 0) return Opened::Fail(RefusalSentence(mapsError, facts, "read the mappings of"));
  const std::string process = NameProcess(pid, facts.program);

  std::vector<Candidate> candidates;
  for (const MemoryMapping& mapping : ParseProcMaps(mapsText)) {
    // Device mappings (a graphics card's memory) are never the console's memory, and reading
    // them can be slow or have effects.
    if (!mapping.readable || !mapping.writable) continue;
    // Mappings outside kSmallestMapping..kLargestMapping are passed over without being read.
    if (mapping.size() < kSmallestMapping || mapping.size() > kLargestMapping) continue;
    if (mapping.path.rfind("/dev/", 0) == 0) continue;
    // Candidates gather across all mappings, and a refusal on any one mapping fails the whole
    // open.
    if (const int error = FindCandidates(pid, mapping, candidates); error != 0)
      return Opened::Fail(RefusalSentence(error, facts, "read the memory of"));
  }

  std::vector<Candidate> games;
  std::vector<std::string> names;
  std::vector<uint8_t> block;
  for (const Candidate& candidate : candidates) {
    block.resize(candidate.size);
    // Each candidate is read whole. A short read, or EFAULT or EIO, skips it as holding no game;
    // other errors end the open.
    const ssize_t got = ReadRemote(pid, candidate.start, block);
    if (got < 0 && -got != EFAULT && -got != EIO)
      return Opened::Fail(RefusalSentence(int(-got), facts, "read the memory of"));
    if (got != ssize_t(block.size())) continue;
    ImageView view(block, candidate.order);
    // An empty nameGame names nothing, so every candidate then ends in the no-game refusal.
    if (std::optional<std::string> name = nameGame ? nameGame(view) : std::nullopt) {
      games.push_back(candidate);
      names.push_back(*name);
    }
  }

  // The three refusals tell apart three cases: no size word at all, size words but no known game,
  // and more than one named block.
  if (games.empty() && candidates.empty())
    return Opened::Fail("The memory of " + process +
                        " holds no block of console memory (a writable stretch of 4 or 8 "
                        "MiB with the memory size at 0x318): is a game running in it?");
  if (games.empty())
    return Opened::Fail("The console memory in " + process + " (at " + ListAddresses(candidates) +
                        ") holds no game this program knows: is one of the two games running in it?");
  if (games.size() > 1)
    return Opened::Fail(
        Format("%s holds %zu blocks of game memory, at %s, and this program cannot tell which one the "
               "game runs in (the emulator may keep a copy, such as for rewinding). Turn the copy off, or "
               "use another source.",
               process.c_str(), games.size(), ListAddresses(games).c_str()));
  const Candidate& found = games.front();
  // startTime is set here, because a candidate exists only when the maps were read, and reading
  // them needed a start time.
  return Opened(std::unique_ptr<ProcessMemorySource>(
      new ProcessMemorySource(pid, facts.program, found.start, found.size, found.order, names.front(), *startTime)));
}

ProcessMemorySource::ProcessMemorySource(pid_t pid, std::string program, uint64_t blockAddress, uint32_t size,
                                         WordOrder order, std::string gameName, uint64_t startTime)
    : LiveSource(size, std::move(gameName)),
      pid_(pid),
      program_(std::move(program)),
      blockAddress_(blockAddress),
      order_(order),
      startTime_(startTime) {}

std::string ProcessMemorySource::Describe() const { return NameProcess(pid_, program_); }

// SameProcess reports an ended process itself through Failed, so its result is not needed here.
void ProcessMemorySource::BeginJob() {
  LiveSource::BeginJob();
  SameProcess();
}

bool ProcessMemorySource::SameProcess() {
  // A process that has gone gives no start time, so it also fails the comparison.
  if (ProcessStartTime(pid_) == startTime_) return true;
  Failed("The emulator with " + Describe() + " has ended: load again from the emulator now running.", true);
  return false;
}

void ProcessMemorySource::FailWith(int error, const std::string& what) {
  // These errors mean the block's address no longer maps to memory, which is a different case from
  // a permission refusal.
  if (error == EFAULT || error == EIO) {
    Failed(Format("The memory of %s at 0x%llx can no longer be reached: the emulator has given it back (it may have "
                  "closed the game). Load again.",
                  Describe().c_str(), static_cast<unsigned long long>(blockAddress_)),
           true);
    return;
  }
  // The facts are gathered again, but the program name from opening is kept, since the process may
  // no longer report one.
  ProcessFacts facts = FactsAbout(pid_);
  facts.program = program_;
  Failed(RefusalSentence(error, facts, what), true);
}

bool ProcessMemorySource::ReadInside(uint32_t address, std::span<uint8_t> out) {
  // ImageSpanFor gives the block offset and length that cover the request in the stored order.
  // Those bytes are read whole and then copied into out.
  const ImageSpan span = ImageSpanFor(address, out.size());
  std::vector<uint8_t> image(span.length);
  const ssize_t got = ReadRemote(pid_, blockAddress_ + span.offset, image);
  if (got != ssize_t(image.size())) {
    // A short read counts as EFAULT, so it is reported as memory given back.
    FailWith(got < 0 ? int(-got) : EFAULT, "read the memory of");
    return false;
  }
  CopyFromImage(image, order_, uint32_t(address - span.offset), out);
  return true;
}

bool ProcessMemorySource::WriteInside(uint32_t address, std::span<const uint8_t> bytes) {
  // Checked before writing, so no bytes go into a process that merely reuses the pid.
  if (!SameProcess()) return false;
  if (const int error = WriteRemote(pid_, blockAddress_, ImageRunsFor(order_, address, bytes)); error != 0) {
    FailWith(error, "write into the memory of");
    return false;
  }
  std::vector<uint8_t> back(bytes.size());
  // Reads back through Read and compares. A difference is reported at its own address: writing 4
  // bytes at 0x100 where the third differs names 0x102.
  if (!Read(address, back)) return false;
  const auto [mine, theirs] = std::mismatch(bytes.begin(), bytes.end(), back.begin());
  if (mine == bytes.end()) return true;
  Failed(Format("Of %zu bytes written at 0x%x in %s, the byte at 0x%x reads back as 0x%02X, not 0x%02X: the game may "
                "have changed it.",
                bytes.size(), address, Describe().c_str(), address + unsigned(mine - bytes.begin()), unsigned(*theirs),
                unsigned(*mine)),
         false);
  return false;
}

}  // namespace visograft
