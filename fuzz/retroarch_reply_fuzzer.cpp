// Fuzzes the text a running-emulator source takes from outside: any bytes as RetroArch's answer
// to READ_CORE_RAM, which comes from the network, and as a source word or HOST:PORT a user types.
// Checked: an answer taken holds no more bytes than its text can, and is taken the same when
// written again as RetroArch writes one; an endpoint taken is taken the same from its own text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/text_format.h"
#include "live/live_source_word.h"
#include "live/net_endpoint.h"
#include "live/retroarch_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace visograft;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto reply = ParseReadCoreRamReply(text)) {
    if (reply->bytes.size() * 3 > size) std::abort();
    std::string written = Format("READ_CORE_RAM %x", reply->address);
    if (reply->noMemory) {
      written += " -1\n";
    } else {
      for (uint8_t byte : reply->bytes) written += Format(" %.2X", byte);
      written += '\n';
    }
    const auto again = ParseReadCoreRamReply(written);
    if (!again || again->address != reply->address || again->noMemory != reply->noMemory ||
        again->bytes != reply->bytes)
      std::abort();
  }

  if (const auto endpoint = ParseEndpoint(text)) {
    const auto again = ParseEndpoint(endpoint->Text());
    if (!again || !(again.value() == endpoint.value())) std::abort();
  }
  if (const auto word = ParseLiveSourceWord(text)) {
    if (!LooksLikeLiveSourceWord(text)) std::abort();
    if (word->kind == LiveSourceWord::Kind::Pid && word->pid <= 0) std::abort();
  }
  return 0;
}
