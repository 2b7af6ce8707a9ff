/*
 * Grants this process the parallel port's and the byte interface's three ports each with ioperm,
 * and moves single bytes with inb and outb. On a machine that is not x86, Open always fails with a
 * hint toward the ppdev backend, and the port methods do nothing. The destructor gives both ranges
 * back.
 */
#include "console/ioport_port_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define VISOGRAFT_HAVE_IOPORTS 1
#endif

namespace visograft {

namespace {

// Data, status and control of each interface.
constexpr unsigned long kPortsPerInterface = 3;

}  // namespace

#if VISOGRAFT_HAVE_IOPORTS

Result<std::unique_ptr<IoPortIo>> IoPortIo::Open() {
  using R = Result<std::unique_ptr<IoPortIo>>;
  // Both ranges must be granted, the parallel port's first. For example, base 0x310 is reported as
  // the range 0x310-0x312.
  for (unsigned long base : {static_cast<unsigned long>(kParallelDataPort), static_cast<unsigned long>(kByteDataPort)}) {
    if (::ioperm(base, kPortsPerInterface, 1) != 0) {
      // errno is saved before the release call below can change it.
      const int error = errno;
      ::ioperm(kParallelDataPort, kPortsPerInterface, 0);
      char range[32];
      std::snprintf(range, sizeof range, "0x%lX-0x%lX", base, base + kPortsPerInterface - 1);
      std::string reason = std::string("access to ports ") + range + " was refused: " + std::strerror(error);
      if (error == EPERM) reason += " (it needs root or CAP_SYS_RAWIO)";
      return R::Fail(reason);
    }
  }
  return std::unique_ptr<IoPortIo>(new IoPortIo());
}

IoPortIo::~IoPortIo() {
  ::ioperm(kParallelDataPort, kPortsPerInterface, 0);
  ::ioperm(kByteDataPort, kPortsPerInterface, 0);
}

// Reads and writes go straight to the hardware, with no check, on the ports that Open was granted.
uint8_t IoPortIo::ReadPort(uint16_t port) { return ::inb(port); }

void IoPortIo::WritePort(uint16_t port, uint8_t value) { ::outb(value, port); }

#else

Result<std::unique_ptr<IoPortIo>> IoPortIo::Open() {
  return Result<std::unique_ptr<IoPortIo>>::Fail("direct port access exists only on x86 machines; use ppdev:/dev/parport0");
}

IoPortIo::~IoPortIo() = default;
uint8_t IoPortIo::ReadPort(uint16_t) { return 0xFF; }
void IoPortIo::WritePort(uint16_t, uint8_t) {}

#endif

}  // namespace visograft
