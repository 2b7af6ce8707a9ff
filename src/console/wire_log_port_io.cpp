#include "console/wire_log_port_io.h"

namespace visograft {

Result<std::unique_ptr<WireLogPortIo>> WireLogPortIo::Open(const std::string& path, PortIo& inner) {
  // Refuses a FIFO, a device or a folder at once, before anything would wait on it.
  auto file = AtomicFileStream::Open(path);
  if (!file) return Result<std::unique_ptr<WireLogPortIo>>::Fail("The wire log cannot be written: " + file.message());
  return std::unique_ptr<WireLogPortIo>(new WireLogPortIo(std::move(file.value()), nullptr, inner));
}

std::unique_ptr<WireLogPortIo> WireLogPortIo::IntoText(std::string& text, PortIo& inner) {
  return std::unique_ptr<WireLogPortIo>(new WireLogPortIo(nullptr, &text, inner));
}

// A log that was never closed is of a command that did not end normally: it stays unwritten.
WireLogPortIo::~WireLogPortIo() = default;

void WireLogPortIo::Log(char direction, uint16_t port, uint8_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char line[10] = {direction, ' ',
                         kHex[(port >> 12) & 0xF], kHex[(port >> 8) & 0xF], kHex[(port >> 4) & 0xF], kHex[port & 0xF], ' ',
                         kHex[value >> 4], kHex[value & 0xF], '\n'};
  if (file_) file_->Write(line, sizeof line);
  if (text_) text_->append(line, sizeof line);
}

uint8_t WireLogPortIo::ReadPort(uint16_t port) {
  const uint8_t value = inner_.ReadPort(port);
  Log('R', port, value);
  return value;
}

void WireLogPortIo::WritePort(uint16_t port, uint8_t value) {
  Log('W', port, value);
  inner_.WritePort(port, value);
}

Status WireLogPortIo::Close() {
  if (file_ == nullptr) return {};
  Status written = file_->Commit();
  file_.reset();
  if (!written) return Status::Fail("The wire log could not be written: " + written.message());
  return {};
}

}  // namespace visograft
