#pragma once
#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <functional>

// The symbol picker's rows: search field, category chips, the grid of names and the count line.
// It owns no state: query, category and selection are read and written through its owner.
class SymbolPicking : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the badge editor")
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  Q_PROPERTY(QString category READ category NOTIFY changed)
  Q_PROPERTY(QString selection READ selection NOTIFY changed)
  Q_PROPERTY(QStringList results READ results NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
  Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
 public:
  struct Bindings {
    std::function<QString()> query, category, selection;
    std::function<void(const QString&)> setQuery, setCategory, pick;
  };
  explicit SymbolPicking(Bindings b, QObject* parent = nullptr);

  QString query() const { return b_.query(); }
  void setQuery(const QString& v);
  QString category() const { return b_.category(); }
  QString selection() const { return b_.selection(); }
  QStringList results() const;
  QVariantList chips() const;
  QString countLine() const;
  QString placeholder() const;

  Q_INVOKABLE void choose(const QString& category);
  Q_INVOKABLE void pick(const QString& name);
  void refresh() { Q_EMIT changed(); }

 Q_SIGNALS:
  void changed();

 private:
  QString title(const QString& id) const;
  Bindings b_;
};
