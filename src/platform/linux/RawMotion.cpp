#include "platform/linux/RawMotion.h"

#include <QSocketNotifier>

#ifdef QM_HAVE_XINPUT
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <utility>

struct RawMotion::Conn {
  xcb_connection_t* c = nullptr;
  uint8_t opcode = 0;
  xcb_window_t root = 0;
  ~Conn() {
    if (c) xcb_disconnect(c);
  }
};

namespace {
// The root window of the screen a fresh connection was made for; 0 when there is none.
xcb_window_t rootOf(xcb_connection_t* c, int screenNumber) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  return it.rem ? it.data->root : 0;
}
}  // namespace

std::unique_ptr<RawMotion> RawMotion::open(QObject* parent) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
  auto conn = std::make_unique<Conn>();
  int screenNumber = 0;
  conn->c = xcb_connect(nullptr, &screenNumber);
  if (!conn->c || xcb_connection_has_error(conn->c)) return nullptr;
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn->c, &xcb_input_id);
  if (!ext || !ext->present) return nullptr;
  conn->opcode = ext->major_opcode;
  // Raw events of the master pointer reach the root window whatever window is under it (2.1 on);
  // warps make none, but their ordinary motion reaches the root where no window below takes it.
  std::unique_ptr<xcb_input_xi_query_version_reply_t, decltype(&std::free)> version(
      xcb_input_xi_query_version_reply(conn->c, xcb_input_xi_query_version(conn->c, 2, 2), nullptr),
      &std::free);
  if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
    return nullptr;
  conn->root = rootOf(conn->c, screenNumber);
  if (!conn->root) return nullptr;
  struct {
    xcb_input_event_mask_t head;
    uint32_t bits;
  } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_MOTION};
  const xcb_void_cookie_t sel = xcb_input_xi_select_events_checked(conn->c, conn->root, 1, &mask.head);
  if (xcb_generic_error_t* error = xcb_request_check(conn->c, sel)) {
    std::free(error);
    return nullptr;
  }
  return std::unique_ptr<RawMotion>(new RawMotion(std::move(conn), parent));
}

RawMotion::RawMotion(std::unique_ptr<Conn> conn, QObject* parent) : QObject(parent), conn_(std::move(conn)) {
  notifier_ = new QSocketNotifier(xcb_get_file_descriptor(conn_->c), QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &RawMotion::readEvents);
  // Events read while the set-up waited for replies sit in the queue, not on the socket.
  QMetaObject::invokeMethod(this, &RawMotion::readEvents, Qt::QueuedConnection);
}

namespace {
// Takes the events read so far (with `fromSocket`, also what waits on the socket); true when one
// was pointer motion.
bool takeEvents(xcb_connection_t* c, uint8_t opcode, bool fromSocket) {
  bool any = false;
  while (xcb_generic_event_t* e = fromSocket ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c)) {
    if ((e->response_type & 0x7f) == XCB_GE_GENERIC) {
      const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
      if (ge->extension == opcode &&
          (ge->event_type == XCB_INPUT_RAW_MOTION || ge->event_type == XCB_INPUT_MOTION))
        any = true;
    }
    std::free(e);
  }
  return any;
}
}  // namespace

void RawMotion::readEvents() {
  const bool any = takeEvents(conn_->c, conn_->opcode, true);
  // The server went away: stay quiet instead of spinning on a dead socket.
  if (xcb_connection_has_error(conn_->c)) notifier_->setEnabled(false);
  if (any) Q_EMIT moved();
}

// Another connection, so that the answer to a glance never makes the motion connection readable
// (its notifier would wake the application for it).
std::optional<QPoint> RawMotion::glance() {
  if (!glances_) {
    // Kept even when it failed: it is not dialled again every second.
    glances_ = std::make_unique<Conn>();
    int screenNumber = 0;
    glances_->c = xcb_connect(nullptr, &screenNumber);
    if (glances_->c && !xcb_connection_has_error(glances_->c))
      glances_->root = rootOf(glances_->c, screenNumber);
  }
  xcb_connection_t* c = glances_->c;
  if (!c || xcb_connection_has_error(c) || !glances_->root) return std::nullopt;
  std::optional<QPoint> answer;
  if (asked_) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Not in yet: the question stands, and is not asked twice.
    if (!xcb_poll_for_reply(c, asked_, &reply, &error)) return std::nullopt;
    std::free(error);
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> r(
        static_cast<xcb_query_pointer_reply_t*>(reply), &std::free);
    if (r && r->same_screen) answer = QPoint(r->root_x, r->root_y);
  }
  asked_ = xcb_query_pointer(c, glances_->root).sequence;
  xcb_flush(c);
  return answer;
}

std::optional<QPoint> RawMotion::position() {
  xcb_connection_t* c = conn_->c;
  if (xcb_connection_has_error(c)) return std::nullopt;
  const xcb_query_pointer_cookie_t cookie = xcb_query_pointer(c, conn_->root);
  std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
      xcb_query_pointer_reply(c, cookie, nullptr), &std::free);
  // Events read while waiting for the answer sit in the queue, where the socket's notifier does not
  // see them: they are reported from the event loop.
  if (takeEvents(c, conn_->opcode, false))
    QMetaObject::invokeMethod(this, &RawMotion::moved, Qt::QueuedConnection);
  // On another X screen the position is not one on this root.
  if (!reply || !reply->same_screen) return std::nullopt;
  return QPoint(reply->root_x, reply->root_y);
}

#else
struct RawMotion::Conn {};
std::unique_ptr<RawMotion> RawMotion::open(QObject*) {
  return nullptr;
}
RawMotion::RawMotion(std::unique_ptr<Conn> conn, QObject* parent) : QObject(parent), conn_(std::move(conn)) {}
void RawMotion::readEvents() {}
std::optional<QPoint> RawMotion::glance() {
  return std::nullopt;
}
std::optional<QPoint> RawMotion::position() {
  return std::nullopt;
}
#endif

RawMotion::~RawMotion() = default;
