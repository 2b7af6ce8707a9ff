// The texture scan: every word of the game's range is compared with its face descriptors; each
// match becomes the next record of the table, with its texels and palette read from game memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "common/job_control.h"
#include "memory/memory_source.h"
#include "record/texture_record.h"
#include "textures/game_version.h"

namespace visograft {

struct ScanHooks {
  // Before record index is made from the descriptor word at cursor.
  std::function<void(int index, uint32_t cursor, uint32_t word)> beforeRecord;
  // Once record index is complete and counted.
  std::function<void(int index)> recordMade;
  JobControl* job = nullptr;  // progress: bytes of the range scanned; cancel: checked at each record
  // For a caller that only lists the records: each record's fields are appended here and the
  // table is left as it is, and no texels or palettes are read. A table of 1280 records of over
  // four kilobytes each is megabytes of fresh memory that a listing need not touch. Only for a
  // source whose reads cannot fail, where leaving the pictures unread changes nothing else.
  std::vector<TextureFields>* fieldsOnly = nullptr;
};

enum class ScanEnd {
  Complete,       // the whole range, or until the table was full
  Cancelled,      // stopped through the job control
  ConsoleSilent,  // the source stopped answering: the records made until then stay
};

// Fills table from its start and counts in count. Stops taking records when the table is full.
// The range comes in block reads of the source's preferred size; texels and palettes come as one
// block each.
ScanEnd ScanForTextures(MemorySource& memory, GameKind game, ScanRange range, std::span<TextureRecord> table,
                        int32_t& count, const ScanHooks& hooks = {});

// Reads the first game's table bounds at the build's address.
ScanRange ReadFirstGameBounds(MemorySource& memory, GameBuild build, uint32_t* endAsRead = nullptr);
// The same, but nothing when a read did not reach the console.
std::optional<ScanRange> TryReadFirstGameBounds(MemorySource& memory, GameBuild build,
                                                uint32_t* endAsRead = nullptr);

}  // namespace visograft
