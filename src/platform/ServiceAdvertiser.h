#pragma once
#include <QString>

// Announces a TCP service on the local network under a name and type, or withdraws it.
class ServiceAdvertiser {
 public:
  virtual ~ServiceAdvertiser() = default;
  virtual void advertise(const QString& name, const QString& type, quint16 port) = 0;
  virtual void withdraw() = 0;
};
