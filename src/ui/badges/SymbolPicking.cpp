/*
 * Translates between the picker's view and the callbacks its owner supplied. Values are fetched
 * through those callbacks at each read, so after the owner changes them on its own it must call
 * refresh() to make the view read again. The callbacks are called without a check and must all be
 * set.
 */
#include "ui/badges/SymbolPicking.h"

#include "badges/SymbolLibrary.h"
#include "l10n/L10n.h"

#include <QVariantMap>

SymbolPicking::SymbolPicking(Bindings b, QObject* parent) : QObject(parent), b_(std::move(b)) {}

void SymbolPicking::setQuery(const QString& v) {
  // Compares with the owner's current value, so a view writing back the text it just read causes
  // no further signal.
  if (v == query()) return;
  b_.setQuery(v);
  Q_EMIT changed();
}

QStringList SymbolPicking::results() const {
  return SymbolLibrary::search(query(), category());
}

QString SymbolPicking::title(const QString& id) const {
  // An id without a title is shown as it is.
  return SymbolLibrary::titles().value(id, id);
}

QVariantList SymbolPicking::chips() const {
  QVariantList out;
  for (const auto& c : SymbolLibrary::pickerCategories())
    out.append(QVariantMap{
        {"id", c.key}, {"title", title(c.key)}, {"icon", c.icon}, {"selected", c.key == category()}});
  return out;
}

QString SymbolPicking::countLine() const {
  const QString n = QString::number(results().size());
  // The category is named only without a query; a search shows just the number of hits.
  if (!query().isEmpty()) return L("{0} kết quả", n);
  return L("{0} · {1} biểu tượng", title(category()), n);
}

QString SymbolPicking::placeholder() const {
  return L("Tìm bằng tiếng Anh: star, cloud, cat, hammer…");
}

void SymbolPicking::choose(const QString& category) {
  b_.setCategory(category);
  Q_EMIT changed();
}

void SymbolPicking::pick(const QString& name) {
  b_.pick(name);
  Q_EMIT changed();
}
