#pragma once
#include <memory>

// The "local.quillmaren.ask" notice on the session bus: path and interface below, member "ask".
namespace AskNoticeBus {
inline constexpr const char* kPath = "/local/quillmaren";
inline constexpr const char* kInterface = "local.quillmaren";
inline constexpr const char* kMember = "ask";
}  // namespace AskNoticeBus

// Sends the notice from the hook process without ever holding it up: the bus is used only when
// DBUS_SESSION_BUS_ADDRESS is set and libdbus can be loaded (it is opened at run time, so the hook
// does not need it to start), and the work runs on its own thread so that a bus that does not
// answer cannot block. The application also watches and polls the folder, so a lost notice only
// delays the ask.
class AskNoticeSender {
 public:
  AskNoticeSender();
  ~AskNoticeSender();  // waits only for a sender that has finished; see finish()
  AskNoticeSender(const AskNoticeSender&) = delete;
  AskNoticeSender& operator=(const AskNoticeSender&) = delete;

  void post(int timeoutMs = 500);
  // Waits up to waitMs for the send to end. False: it is still stuck on the bus, and the process
  // should leave with _exit rather than run destructors under it.
  bool finish(int waitMs);

 private:
  struct State;
  std::shared_ptr<State> state_;
};
