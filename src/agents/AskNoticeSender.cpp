#include "agents/AskNoticeSender.h"

#include <dlfcn.h>
#include <QByteArray>
#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// The few libdbus calls the notice needs, looked up at run time so that the hook binary carries no
// load-time dependency on a bus library. Types are opaque; the error struct is only passed through.
struct DBusError {
  const char* name;
  const char* message;
  unsigned dummy1 : 1, dummy2 : 1, dummy3 : 1, dummy4 : 1, dummy5 : 1;
  void* padding1;
};
struct DBusApi {
  void* (*connectionOpenPrivate)(const char*, DBusError*) = nullptr;
  int (*busRegister)(void*, DBusError*) = nullptr;
  void* (*newSignal)(const char*, const char*, const char*) = nullptr;
  int (*send)(void*, void*, unsigned*) = nullptr;
  void (*flush)(void*) = nullptr;
  void (*messageUnref)(void*) = nullptr;
  void (*close)(void*) = nullptr;
  void (*connectionUnref)(void*) = nullptr;
  void (*errorInit)(DBusError*) = nullptr;
  void (*errorFree)(DBusError*) = nullptr;

  static const DBusApi* load() {
    static const DBusApi api = [] {
      DBusApi a;
      void* lib = ::dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
      if (!lib) return a;
      auto sym = [lib](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::dlsym(lib, name));
      };
      sym(a.connectionOpenPrivate, "dbus_connection_open_private");
      sym(a.busRegister, "dbus_bus_register");
      sym(a.newSignal, "dbus_message_new_signal");
      sym(a.send, "dbus_connection_send");
      sym(a.flush, "dbus_connection_flush");
      sym(a.messageUnref, "dbus_message_unref");
      sym(a.close, "dbus_connection_close");
      sym(a.connectionUnref, "dbus_connection_unref");
      sym(a.errorInit, "dbus_error_init");
      sym(a.errorFree, "dbus_error_free");
      return a;
    }();
    const bool complete = api.connectionOpenPrivate && api.busRegister && api.newSignal && api.send &&
                          api.flush && api.messageUnref && api.close && api.connectionUnref &&
                          api.errorInit && api.errorFree;
    return complete ? &api : nullptr;
  }
};

void sendNotice(const QByteArray& address) {
  const DBusApi* api = DBusApi::load();
  if (!api) return;
  DBusError error;
  api->errorInit(&error);
  void* bus = api->connectionOpenPrivate(address.constData(), &error);
  if (!bus) {
    api->errorFree(&error);
    return;
  }
  // Register (Hello) so the daemon routes our signal; then the flush hands it to the daemon.
  if (api->busRegister(bus, &error)) {
    if (void* msg = api->newSignal(AskNoticeBus::kPath, AskNoticeBus::kInterface, AskNoticeBus::kMember)) {
      api->send(bus, msg, nullptr);
      api->flush(bus);
      api->messageUnref(msg);
    }
  }
  api->errorFree(&error);
  api->close(bus);
  api->connectionUnref(bus);
}
}  // namespace

struct AskNoticeSender::State {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::thread thread;
};

AskNoticeSender::AskNoticeSender() : state_(std::make_shared<State>()) {}

AskNoticeSender::~AskNoticeSender() {
  if (!state_->thread.joinable()) return;
  if (finish(0)) return;
  // Still stuck on the bus: leave it; it holds its own share of the state.
  state_->thread.detach();
}

void AskNoticeSender::post(int timeoutMs) {
  Q_UNUSED(timeoutMs);  // the caller's finish() bounds the wait; a stuck bus is left behind
  if (state_->thread.joinable()) return;
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  if (address.isEmpty()) return;
  std::shared_ptr<State> state = state_;
  state_->thread = std::thread([state, address] {
    sendNotice(address);
    std::lock_guard lock(state->mutex);
    state->done = true;
    state->cv.notify_all();
  });
}

bool AskNoticeSender::finish(int waitMs) {
  if (!state_->thread.joinable()) return true;
  {
    std::unique_lock lock(state_->mutex);
    if (!state_->cv.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return state_->done; }))
      return false;
  }
  state_->thread.join();
  return true;
}
