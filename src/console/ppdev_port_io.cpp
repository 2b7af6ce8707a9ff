/*
 * Reaches the parallel port through ppdev ioctls on a claimed device file: Open claims it and sets
 * the data lines to output, and the destructor releases it. ReadPort and WritePort map the shared
 * port numbers onto the driver's status and data requests, and the byte interface's ports get
 * fixed answers.
 */
#include "console/ppdev_port_io.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace visograft {

Result<std::unique_ptr<PpdevPortIo>> PpdevPortIo::Open(const std::string& device) {
  using R = Result<std::unique_ptr<PpdevPortIo>>;
  UniqueFd fd(::open(device.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) return R::Fail("cannot open " + device + ": " + std::strerror(errno));
  // The claim must come before any other ppdev request on the descriptor.
  if (::ioctl(fd.get(), PPCLAIM) != 0) return R::Fail("cannot claim " + device + ": " + std::strerror(errno));
  int forward = 0;  // the PC drives the data lines
  // On failure the claim is released here, because no PpdevPortIo exists yet whose destructor
  // would release it.
  if (::ioctl(fd.get(), PPDATADIR, &forward) != 0) {
    std::string reason = "cannot set the data direction of " + device + ": " + std::strerror(errno);
    ::ioctl(fd.get(), PPRELEASE);
    return R::Fail(reason);
  }
  return std::unique_ptr<PpdevPortIo>(new PpdevPortIo(std::move(fd)));
}

PpdevPortIo::~PpdevPortIo() { ::ioctl(fd_.get(), PPRELEASE); }

uint8_t PpdevPortIo::ReadPort(uint16_t port) {
  unsigned char value = 0;
  switch (port) {
    case kParallelStatusPort:
      // A failed read shows the lines low: to the link that is a console that does not answer.
      if (::ioctl(fd_.get(), PPRSTATUS, &value) != 0) return 0x80;
      return value;
    case kParallelDataPort:
      // A failed data read gives 0.
      if (::ioctl(fd_.get(), PPRDATA, &value) != 0) return 0;
      return value;
    case kByteStatusPort: return 0x01;  // no reply ready, ever
    default: return 0xFF;
  }
}

void PpdevPortIo::WritePort(uint16_t port, uint8_t value) {
  // Writes to any port but the parallel data port are dropped.
  if (port != kParallelDataPort) return;
  unsigned char byte = value;
  (void)::ioctl(fd_.get(), PPWDATA, &byte);
}

}  // namespace visograft
