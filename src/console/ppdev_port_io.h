// The parallel port through the kernel's ppdev driver (/dev/parportN), for users without root.
// Only the parallel port is there: the byte interface never has a reply ready.
#pragma once

#include <memory>
#include <string>

#include "common/result.h"
#include "common/unique_fd.h"
#include "console/port_io.h"

namespace visograft {

class PpdevPortIo : public PortIo {
 public:
  // Opens and claims the port; the reason when that fails.
  static Result<std::unique_ptr<PpdevPortIo>> Open(const std::string& device);
  ~PpdevPortIo() override;
  PpdevPortIo(const PpdevPortIo&) = delete;
  PpdevPortIo& operator=(const PpdevPortIo&) = delete;

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

 private:
  explicit PpdevPortIo(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace visograft
