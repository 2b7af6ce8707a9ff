/*
 * Turns the user's link text into an open console. The text is resolved and parsed into a target,
 * a port backend is opened for it, an optional wire log is wrapped around that backend, and a
 * LinkedConsole is built over the result. LinkedConsole owns the backend and the log, and passes
 * its memory calls to a ConsoleCommands built on its ConsoleLink. Each step that fails returns a
 * message instead of a console.
 */
#include "simulator/console_factory.h"

#include "console/ioport_port_io.h"
#include "simulator/link_target.h"
#include "console/ppdev_port_io.h"
#include "simulator/simulated_console.h"
#include "console/wire_log_port_io.h"

namespace visograft {

namespace {

// Reasons are joined into one sentence; the library's own may end in a full stop already.
std::string Clause(std::string text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
  // "Permission denied." becomes "Permission denied", so joined messages do not get a double full
  // stop before the final one.
  return text;
}

// simulator points at the same object that ports owns when the backend is the simulated console,
// and is null otherwise. It owns nothing.
struct OpenedBackend {
  std::unique_ptr<PortIo> ports;
  SimulatedConsole* simulator = nullptr;
};

Result<OpenedBackend> OpenBackend(const LinkTarget& target, const CartridgeLookup& cartridgeFor) {
  using R = Result<OpenedBackend>;
  switch (target.kind) {
    case LinkTarget::Kind::IoPort: {
      auto ports = IoPortIo::Open();
      if (!ports) return R::Fail("ioport: " + Clause(ports.message()));
      return OpenedBackend{std::move(ports.value())};
    }
    case LinkTarget::Kind::Ppdev: {
      auto ports = PpdevPortIo::Open(target.path);
      if (!ports) return R::Fail("ppdev:" + target.path + ": " + Clause(ports.message()));
      return OpenedBackend{std::move(ports.value())};
    }
    case LinkTarget::Kind::Simulator: {
      auto console = SimulatedConsole::Open(target.path, cartridgeFor, target.simulator);
      if (!console) return R::Fail("sim:" + target.path + ": " + Clause(console.message()));
      // The pointer is taken before the move. Moving the unique_ptr does not move the console, so
      // the pointer stays valid as long as ports owns it.
      SimulatedConsole* simulator = console.value().get();
      return OpenedBackend{std::move(console.value()), simulator};
    }
    case LinkTarget::Kind::Default: break;
  }
  // Default tries the direct ioport backend, then the default ppdev device. If both fail, the
  // message gives both reasons, as in "ioport: A; ppdev:/dev/parport0: B".
  auto direct = OpenBackend(LinkTarget{LinkTarget::Kind::IoPort, "", {}}, cartridgeFor);
  if (direct) return direct;
  auto driver = OpenBackend(LinkTarget{LinkTarget::Kind::Ppdev, kDefaultPpdevDevice, {}}, cartridgeFor);
  if (driver) return driver;
  return R::Fail(direct.message() + "; " + driver.message());
}

}  // namespace

// link_ is initialised from backend_ and wireLog_, and commands_ from link_, so these members must
// stay declared in that order. With a wire log, the link talks through the log, which talks to the
// backend. Members are destroyed in reverse order, so the log goes before the backend it refers
// to.
LinkedConsole::LinkedConsole(std::unique_ptr<PortIo> backend, std::unique_ptr<WireLogPortIo> wireLog,
                             SimulatedConsole* simulator, std::function<void()> timedOut)
    : backend_(std::move(backend)),
      wireLog_(std::move(wireLog)),
      simulator_(simulator),
      link_(wireLog_ ? static_cast<PortIo&>(*wireLog_) : *backend_, std::move(timedOut)),
      commands_(link_) {}

LinkedConsole::~LinkedConsole() = default;

bool LinkedConsole::ReadBlock(uint32_t address, uint32_t length, uint8_t* buffer) {
  return commands_.ReadBlock(address, length, buffer);
}

bool LinkedConsole::WriteBlock(uint32_t address, uint32_t length, const uint8_t* buffer) {
  return commands_.WriteBlock(address, length, buffer);
}

bool LinkedConsole::ReturnToGame() { return commands_.ReturnToGame(); }

// With no wire log there is nothing to close, and the result is success.
Status LinkedConsole::CloseWireLog() { return wireLog_ ? wireLog_->Close() : Status(); }

Result<std::unique_ptr<LinkedConsole>> OpenConsoleLink(const ConsoleLinkOptions& options, LinkHooks hooks) {
  using R = Result<std::unique_ptr<LinkedConsole>>;
  auto target = ParseLinkTarget(ResolveLinkTarget(options.linkText));
  if (!target) return R::Fail(target.message());
  auto backend = OpenBackend(target.value(), hooks.cartridgeFor);
  if (!backend) return R::Fail("Cannot open the console link: " + backend.message() + ".");
  std::unique_ptr<WireLogPortIo> wireLog;
  if (!options.wireLogPath.empty()) {
    // The log is opened over the backend before the backend moves into the console. The object
    // itself does not move, so the log's reference stays valid.
    auto opened = WireLogPortIo::Open(options.wireLogPath, *backend->ports);
    if (!opened) return R::Fail(opened.message());
    wireLog = std::move(opened.value());
  }
  return std::make_unique<LinkedConsole>(std::move(backend->ports), std::move(wireLog), backend->simulator,
                                         std::move(hooks.timedOut));
}

}  // namespace visograft
