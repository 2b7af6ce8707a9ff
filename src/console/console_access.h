// The memory commands of a console on the link, as the load and the write-back use them.
#pragma once

#include <cstdint>

namespace visograft {

class ConsoleAccess {
 public:
  virtual ~ConsoleAccess() = default;
  // Each command is a whole conversation with the console. False when it did not reach the
  // console; the link has then told the user already.
  virtual bool ReadBlock(uint32_t address, uint32_t length, uint8_t* buffer) = 0;
  virtual bool WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) = 0;
  virtual bool ReturnToGame() = 0;
  // A job (a load, a write-back) starts: a console given up on in an earlier one is tried again,
  // and its timeout is reported again, once.
  virtual void BeginJob() {}
};

}  // namespace visograft
