#include "platform/SecretStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {
constexpr auto kTimeout = std::chrono::seconds(10);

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
void withDeadline(const std::function<void(GCancellable*)>& call) {
  GCancellable* cancel = g_cancellable_new();
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, kTimeout, [&] { return done; })) g_cancellable_cancel(cancel);
  });
  call(cancel);
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  g_object_unref(cancel);
}

QString takeError(GError* error) {
  if (!error) return {};
  QString text = QString::fromUtf8(error->message);
  g_error_free(error);
  return text.isEmpty() ? QStringLiteral("Secret Service error") : text;
}

// Runs a call; when it fails, drops the cached connection to the Secret Service (the daemon may
// have restarted, leaving a stale session) and tries once more.
QString retried(const std::function<QString()>& call) {
  QString error = call();
  if (!error.isEmpty()) {
    secret_service_disconnect();
    error = call();
  }
  return error;
}

class LibSecretStore final : public SecretStore {
 public:
  Loaded load(const QString& service, const QString& account) override {
    Loaded out;
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    out.error = retried([&] {
      QString error;
      withDeadline([&](GCancellable* cancel) {
        GError* gerror = nullptr;
        gchar* value = secret_password_lookup_sync(schema(), cancel, &gerror, "service", s.constData(),
                                                   "account", a.constData(), nullptr);
        error = takeError(gerror);
        if (value) {
          out.value = QByteArray(value);
          secret_password_free(value);
        }
      });
      return error;
    });
    return out;
  }

  QString save(const QString& service, const QString& account, const QString& label,
               const QByteArray& value) override {
    const QByteArray s = service.toUtf8(), a = account.toUtf8(), l = label.toUtf8();
    return retried([&] {
      QString result;
      withDeadline([&](GCancellable* cancel) {
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, l.constData(),
                                                       value.constData(), cancel, &error, "service",
                                                       s.constData(), "account", a.constData(), nullptr);
        result = takeError(error);
        if (!ok && result.isEmpty()) result = QStringLiteral("the Secret Service did not store the item");
      });
      return result;
    });
  }

  void remove(const QString& service, const QString& account) override {
    const QByteArray s = service.toUtf8(), a = account.toUtf8();
    withDeadline([&](GCancellable* cancel) {
      GError* error = nullptr;
      secret_password_clear_sync(schema(), cancel, &error, "service", s.constData(), "account", a.constData(),
                                 nullptr);
      takeError(error);
    });
  }
};
}  // namespace

std::shared_ptr<SecretStore> SecretStore::system() {
  static const std::shared_ptr<SecretStore> store = std::make_shared<LibSecretStore>();
  return store;
}
