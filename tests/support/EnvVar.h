#pragma once
#include <QByteArray>
#include <QtGlobal>

// Sets (or with a null value unsets) an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const QByteArray& value)
      : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
  }
  ~EnvVar() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};
