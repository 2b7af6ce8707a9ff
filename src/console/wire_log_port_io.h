// Writes every port read and write to a text file as it happens, one per line: "W 0378 14",
// "R 0379 78" (port and value in hex). For checking a cable as much as for tests; when no log
// is asked for, no such layer exists at all.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "common/result.h"
#include "console/port_io.h"

namespace visograft {

class WireLogPortIo : public PortIo {
 public:
  static Result<std::unique_ptr<WireLogPortIo>> Open(const std::string& path, PortIo& inner);
  ~WireLogPortIo() override;
  WireLogPortIo(const WireLogPortIo&) = delete;
  WireLogPortIo& operator=(const WireLogPortIo&) = delete;

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

  // Flushes and closes the log; the reason when any of it could not be written.
  Status Close();

 private:
  WireLogPortIo(std::string path, std::FILE* file, PortIo& inner) : path_(std::move(path)), file_(file), inner_(inner) {}
  void Log(char direction, uint16_t port, uint8_t value);

  std::string path_;
  std::FILE* file_;
  PortIo& inner_;
};

}  // namespace visograft
