#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <deque>

// The nonces of sealed answers already taken, so a captured answer counts once. Bounded in count
// (the oldest go first) and in age; each call sweeps only the expired entries at the front, so a
// flood of answers costs the same per answer however many are remembered.
class NonceStore {
 public:
  NonceStore(qsizetype maxCount, qint64 keepMs) : max_(maxCount), keepMs_(keepMs) {}
  // False when the nonce was seen; otherwise remembers it until `keepMs` after `until`.
  bool firstSight(const QByteArray& nonce, const QDateTime& until, const QDateTime& now);
  qsizetype size() const { return seen_.size(); }
  void clear();

 private:
  struct Entry {
    QByteArray nonce;
    qint64 until = 0;
  };
  qsizetype max_;
  qint64 keepMs_;
  std::deque<Entry> order_;  // in the order they were first seen
  QSet<QByteArray> seen_;
};
