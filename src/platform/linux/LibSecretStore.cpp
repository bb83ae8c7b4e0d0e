#include "platform/LazyLibrary.h"
#include "platform/SecretStore.h"

#include <libsecret/secret.h>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {
constexpr auto kTimeout = std::chrono::seconds(10);

// libsecret (and the GIO it brings) is opened when a pairing is kept, read or dropped. GLib's
// functions are found through libsecret's own dependencies.
struct LibSecret {
#define QM_SECRET_FUNCTIONS(X)   \
  X(secret_password_lookup_sync) \
  X(secret_password_store_sync)  \
  X(secret_password_clear_sync)  \
  X(secret_password_free)        \
  X(secret_service_disconnect)   \
  X(g_cancellable_new)           \
  X(g_cancellable_cancel)        \
  X(g_object_unref)              \
  X(g_error_free)
  QM_SECRET_FUNCTIONS(QM_LAZY_MEMBER)
};

const LibSecret* libsecret(QString* error) {
  return LazyLibrary::load<LibSecret>(
      "libsecret-1.so.0", error, [](LibSecret& t, LazyLibrary& lib) { QM_SECRET_FUNCTIONS(QM_LAZY_RESOLVE) });
}

QString unavailable(const QString& why) {
  return QStringLiteral("no Secret Service library: %1").arg(why);
}

const SecretSchema* schema() {
  static const SecretSchema s = {"com.quillmaren.Secret",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// Runs a blocking libsecret call and cancels it when the Secret Service does not answer in time.
void withDeadline(const LibSecret& lib, const std::function<void(GCancellable*)>& call) {
  GCancellable* cancel = lib.g_cancellable_new();
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, kTimeout, [&] { return done; })) lib.g_cancellable_cancel(cancel);
  });
  call(cancel);
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  lib.g_object_unref(cancel);
}

QString takeError(const LibSecret& lib, GError* error) {
  if (!error) return {};
  QString text = QString::fromUtf8(error->message);
  lib.g_error_free(error);
  return text.isEmpty() ? QStringLiteral("Secret Service error") : text;
}

// Runs a call; when it fails, drops the cached connection to the Secret Service (the daemon may
// have restarted, leaving a stale session) and tries once more.
QString retried(const LibSecret& lib, const std::function<QString()>& call) {
  QString error = call();
  if (!error.isEmpty()) {
    lib.secret_service_disconnect();
    error = call();
  }
  return error;
}

// Whether the Secret Service holds an item of ours with these attributes (the ones libsecret's
// lookup matches, our schema's name among them), asked over the bus: a computer that was never
// paired learns that at every start without loading libsecret and GIO. Empty when the item exists;
// else the result for the caller (nothing, or why the service could not be asked).
std::optional<SecretStore::Loaded> absentOverBus(const QByteArray& service, const QByteArray& account) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
      QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
  QDBusArgument attributes;
  attributes.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
  const std::pair<const char*, QByteArray> pairs[] = {
      {"xdg:schema", schema()->name}, {"service", service}, {"account", account}};
  for (const auto& [key, value] : pairs) {
    attributes.beginMapEntry();
    attributes << QString::fromLatin1(key) << QString::fromUtf8(value);
    attributes.endMapEntry();
  }
  attributes.endMap();
  call << QVariant::fromValue(attributes);
  const QDBusMessage reply = QDBusConnection::sessionBus().call(
      call, QDBus::Block, int(std::chrono::duration_cast<std::chrono::milliseconds>(kTimeout).count()));
  if (reply.type() == QDBusMessage::ErrorMessage)
    return SecretStore::Loaded{std::nullopt,
                               reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()};
  const QList<QVariant> found = reply.arguments();
  if (found.size() != 2) return std::nullopt;  // an odd answer: libsecret asks again
  for (const QVariant& paths : found)
    if (!qdbus_cast<QList<QDBusObjectPath>>(paths).isEmpty()) return std::nullopt;
  return SecretStore::Loaded{};
}

class LibSecretStore final : public SecretStore {
 public:
  Loaded load(const QString& service, const QString& account) override {
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    if (std::optional<Loaded> absent = absentOverBus(s, a)) return *absent;
    Loaded out;
    QString why;
    const LibSecret* lib = libsecret(&why);
    if (!lib) {
      out.error = unavailable(why);
      return out;
    }
    out.error = retried(*lib, [&] {
      QString error;
      withDeadline(*lib, [&](GCancellable* cancel) {
        GError* gerror = nullptr;
        gchar* value = lib->secret_password_lookup_sync(schema(), cancel, &gerror, "service", s.constData(),
                                                        "account", a.constData(), nullptr);
        error = takeError(*lib, gerror);
        if (value) {
          out.value = QByteArray(value);
          lib->secret_password_free(value);
        }
      });
      return error;
    });
    return out;
  }

  QString save(const QString& service, const QString& account, const QString& label,
               const QByteArray& value) override {
    QString why;
    const LibSecret* lib = libsecret(&why);
    if (!lib) return unavailable(why);
    const QByteArray s = service.toUtf8(), a = account.toUtf8(), l = label.toUtf8();
    return retried(*lib, [&] {
      QString result;
      withDeadline(*lib, [&](GCancellable* cancel) {
        GError* error = nullptr;
        const gboolean ok = lib->secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, l.constData(), value.constData(), cancel, &error, "service",
            s.constData(), "account", a.constData(), nullptr);
        result = takeError(*lib, error);
        if (!ok && result.isEmpty()) result = QStringLiteral("the Secret Service did not store the item");
      });
      return result;
    });
  }

  void remove(const QString& service, const QString& account) override {
    const LibSecret* lib = libsecret(nullptr);
    if (!lib) return;  // nothing can have been kept
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    withDeadline(*lib, [&](GCancellable* cancel) {
      GError* error = nullptr;
      lib->secret_password_clear_sync(schema(), cancel, &error, "service", s.constData(), "account",
                                      a.constData(), nullptr);
      takeError(*lib, error);
    });
  }
};
}  // namespace

std::shared_ptr<SecretStore> SecretStore::system() {
  static const std::shared_ptr<SecretStore> store = std::make_shared<LibSecretStore>();
  return store;
}
