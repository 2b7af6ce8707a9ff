// The parallel port and the byte interface reached directly with ioperm, inb and outb. Needs an
// x86 machine and root or CAP_SYS_RAWIO.
#pragma once

#include <memory>

#include "common/result.h"
#include "console/port_io.h"

namespace visograft {

class IoPortIo : public PortIo {
 public:
  // Asks for the parallel port's and the byte interface's ports; the reason when refused.
  static Result<std::unique_ptr<IoPortIo>> Open();
  ~IoPortIo() override;

  uint8_t ReadPort(uint16_t port) override;
  void WritePort(uint16_t port, uint8_t value) override;

 private:
  IoPortIo() = default;
};

}  // namespace visograft
