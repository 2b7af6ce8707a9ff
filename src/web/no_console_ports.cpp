// The console's ports for the web build: a browser reaches no parallel port, so every port link
// is refused with a reason. The page offers no console source; this only keeps the link code whole.
#include "console/ioport_port_io.h"
#include "console/ppdev_port_io.h"

namespace visograft {

namespace {

constexpr const char* kNoPorts = "a web page cannot reach the console's ports; use the desktop programs";

}  // namespace

Result<std::unique_ptr<IoPortIo>> IoPortIo::Open() { return Result<std::unique_ptr<IoPortIo>>::Fail(kNoPorts); }
IoPortIo::~IoPortIo() = default;
uint8_t IoPortIo::ReadPort(uint16_t) { return 0xFF; }
void IoPortIo::WritePort(uint16_t, uint8_t) {}

Result<std::unique_ptr<PpdevPortIo>> PpdevPortIo::Open(const std::string&) {
  return Result<std::unique_ptr<PpdevPortIo>>::Fail(kNoPorts);
}
PpdevPortIo::~PpdevPortIo() = default;
uint8_t PpdevPortIo::ReadPort(uint16_t) { return 0xFF; }
void PpdevPortIo::WritePort(uint16_t, uint8_t) {}

}  // namespace visograft
