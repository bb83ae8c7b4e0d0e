#pragma once
#include <QtQml/qqmlregistration.h>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <optional>

struct SoundRowView {
  Q_GADGET
  Q_PROPERTY(QString event MEMBER event)
  Q_PROPERTY(QString title MEMBER title)
  Q_PROPERTY(QString symbol MEMBER symbol)
  Q_PROPERTY(QString shown MEMBER shown)
  Q_PROPERTY(bool silent MEMBER silent)
 public:
  QString event, title, symbol, shown;
  bool silent = true;
};

namespace SoundsRules {
// The built-in pack the sounds match, or empty ("Của bạn").
QString currentPack(const QMap<QString, QString>& soundMap);
// The value a picked file gives: a copy in the sounds folder, or the file's own path when it is too
// large or cannot be stored; nothing when it is no regular audio file (the file is never read then).
std::optional<QString> pickedValue(const QString& path);
// Why a picked file cannot be a sound (not an audio type, or a format the player cannot decode
// here); nothing when it can.
std::optional<QString> refusal(const QString& path);
// What the pickers offer: audio files for a sound; sound packs and JSON for an import.
QStringList soundFilters();
QStringList packFilters();
}  // namespace SoundsRules

class SoundsPane : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY changed)
  Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY changed)
  Q_PROPERTY(QStringList packs READ packs NOTIFY changed)
  Q_PROPERTY(int pack READ pack NOTIFY changed)
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // The theme's sounds in the order of their shown names.
  Q_PROPERTY(QStringList systemSounds READ systemSounds CONSTANT)
  // What the pickers show for each of systemSounds, in the same order.
  Q_PROPERTY(QStringList systemTitles READ systemTitles CONSTANT)
  // The last failure, shown as an alert until it is dismissed or something succeeds.
  Q_PROPERTY(QString message READ message NOTIFY messageChanged)
  Q_PROPERTY(QString messageTitle READ messageTitle NOTIFY messageChanged)
 public:
  explicit SoundsPane(QObject* parent = nullptr);
  bool sounds() const;
  void setSounds(bool on);
  double volume() const;
  void setVolume(double v);
  // "Của bạn" first while the sounds match no pack, then the packs.
  QStringList packs() const;
  int pack() const;
  QVariantList rows() const;
  QStringList systemSounds() const;
  QStringList systemTitles() const;
  QString message() const { return message_; }
  QString messageTitle() const { return messageTitle_; }

  Q_INVOKABLE void choosePack(int index);
  Q_INVOKABLE void setSound(const QString& event, const QString& value);
  Q_INVOKABLE void pickFile(const QString& event, const QString& path);
  Q_INVOKABLE void preview(const QString& event);
  Q_INVOKABLE void exportTo(const QString& path);
  // Where the save panel proposes to write the pack.
  Q_INVOKABLE QUrl proposedExport() const;
  Q_INVOKABLE void importFrom(const QString& path);
  Q_INVOKABLE void clearMessage();
  // The desktop's file picker, then pickFile or importFrom with the chosen file.
  Q_INVOKABLE void pickSound(const QString& event);
  Q_INVOKABLE void pickImport();

 Q_SIGNALS:
  void changed();
  void messageChanged();

 private:
  void report(const QString& title, const QString& message);
  QString message_, messageTitle_;
};
