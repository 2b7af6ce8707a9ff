#include "console/wire_log_port_io.h"

#include <cerrno>

#include "common/file_io.h"

namespace visograft {

namespace {

constexpr size_t kLogBuffer = 1 << 16;

}  // namespace

Result<std::unique_ptr<WireLogPortIo>> WireLogPortIo::Open(const std::string& path, PortIo& inner) {
  std::FILE* file = std::fopen(path.c_str(), "we");
  if (file == nullptr) return Result<std::unique_ptr<WireLogPortIo>>::Fail(DescribeErrno("Cannot write the wire log", path));
  std::setvbuf(file, nullptr, _IOFBF, kLogBuffer);
  return std::unique_ptr<WireLogPortIo>(new WireLogPortIo(path, file, inner));
}

WireLogPortIo::~WireLogPortIo() { (void)Close(); }

void WireLogPortIo::Log(char direction, uint16_t port, uint8_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char line[10] = {direction, ' ',
                         kHex[(port >> 12) & 0xF], kHex[(port >> 8) & 0xF], kHex[(port >> 4) & 0xF], kHex[port & 0xF], ' ',
                         kHex[value >> 4], kHex[value & 0xF], '\n'};
  std::fwrite(line, 1, sizeof line, file_);
}

uint8_t WireLogPortIo::ReadPort(uint16_t port) {
  const uint8_t value = inner_.ReadPort(port);
  if (file_) Log('R', port, value);
  return value;
}

void WireLogPortIo::WritePort(uint16_t port, uint8_t value) {
  if (file_) Log('W', port, value);
  inner_.WritePort(port, value);
}

Status WireLogPortIo::Close() {
  if (file_ == nullptr) return {};
  const bool failed = std::ferror(file_) != 0;
  const bool closeFailed = std::fclose(file_) != 0;
  file_ = nullptr;
  if (failed || closeFailed) return Status::Fail("The wire log " + path_ + " could not be written completely.");
  return {};
}

}  // namespace visograft
