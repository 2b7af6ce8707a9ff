// Writes every port read and write to a text file as it happens, one per line: "W 0378 14",
// "R 0379 78" (port and value in hex). For checking a cable as much as for tests; when no log
// is asked for, no such layer exists at all. The log appears under its name only when it is
// closed, complete, as the program's other outputs do.
#pragma once

#include <memory>
#include <string>

#include "common/file_stream.h"
#include "common/result.h"
#include "console/port_io.h"

namespace visograft {

class WireLogPortIo : public PortIo {
 public:
  static Result<std::unique_ptr<WireLogPortIo>> Open(const std::string& path, PortIo& inner);
  // The same lines appended to text instead of a file: for the fuzzer, which must not touch the disk.
  static std::unique_ptr<WireLogPortIo> IntoText(std::string& text, PortIo& inner);
  ~WireLogPortIo() override;
  WireLogPortIo(const WireLogPortIo&) = delete;
  WireLogPortIo& operator=(const WireLogPortIo&) = delete;

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

  // Puts the complete log in place; the reason when any of it could not be written, and then
  // the file of that name stays as it was.
  Status Close();

 private:
  WireLogPortIo(std::unique_ptr<AtomicFileStream> file, std::string* text, PortIo& inner)
      : file_(std::move(file)), text_(text), inner_(inner) {}
  void Log(char direction, uint16_t port, uint8_t value);

  std::unique_ptr<AtomicFileStream> file_;  // one of the two
  std::string* text_ = nullptr;
  PortIo& inner_;
};

}  // namespace visograft
