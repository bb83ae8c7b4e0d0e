#pragma once
#include "model/WatchItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

// One usage window of a provider: "5h", "7d" or a reader's own label, percent used, reset time.
struct LimitWindow {
  QString label;
  double used = 0;  // percent, as the provider reports it (not clamped)
  QDateTime resets;

  const QString& id() const { return label; }
  bool operator==(const LimitWindow& o) const {
    return label == o.label && used == o.used && resets == o.resets;
  }

  // When the window starts afresh, as short text in `locale` ("en_GB", "vi") and `zone`: the time
  // of day when it falls on today, weekday and time within six days ahead (or any time past),
  // else day and month.
  QString resetText(const QDateTime& now, const QString& locale, const QTimeZone& zone) const;
  // The same in the interface language and the system's time zone.
  QString resetText(const QDateTime& now) const;
};

// The windows of one provider at one moment.
struct ProviderLimits {
  WatchItem::Kind kind = WatchItem::Kind::process;
  QString name;
  QString bundleID;
  QList<LimitWindow> windows;
  QDateTime updated;

  const QString& id() const { return name; }
  bool operator==(const ProviderLimits&) const = default;
};

// "5h" below one day (whole hours, "0h" under an hour), "7d" from 1440 minutes on.
QString windowLabel(qint64 minutes);
