#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

// Points HOME and every XDG folder at a fresh temporary folder for the life of the object, and makes
// the preference domains read from there. Nested uses restore the previous environment.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  QString path() const { return dir_.path(); }
  // Writes a file below the home folder, creating parents; returns its absolute path.
  QString write(const QString& relative, const QByteArray& bytes) const;
  QByteArray read(const QString& relative) const;

 private:
  QTemporaryDir dir_;
  QList<QPair<QByteArray, QByteArray>> saved_;
};

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString& relative);
QByteArray fixture(const QString& relative);
