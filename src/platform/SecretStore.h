#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Secrets kept by the desktop's Secret Service (never a plain file). Each item is found by a service
// and an account text. Calls block for at most a few seconds.
class SecretStore {
 public:
  struct Loaded {
    std::optional<QByteArray> value;  // nothing when absent or unreadable
    QString error;                    // why it could not be read; empty when simply absent
  };
  virtual ~SecretStore() = default;
  virtual Loaded load(const QString& service, const QString& account) = 0;
  // Empty on success, else the reason (never holding the secret).
  virtual QString save(const QString& service, const QString& account, const QString& label,
                       const QByteArray& value) = 0;
  virtual void remove(const QString& service, const QString& account) = 0;

  // The Secret Service of the session bus; it lives as long as any call still holds it.
  static std::shared_ptr<SecretStore> system();
};
