// What a phone or the hosted service sends: local-link frames cut at any point, sealed boxes and
// sealed texts, every record decoded strictly, data lines of the answer stream, and pairing links. A
// decoded record must read back the same after encoding; the nonces kept against replays stay
// within their bound however many frames arrive.
#include "FuzzTarget.h"
#include "sync/LinkFrames.h"
#include "sync/NonceStore.h"
#include "sync/SyncHub.h"
#include "sync/SyncSeal.h"

namespace {
const QByteArray kKey = QByteArray(32, '\x5a');

template <class R>
void record(const QByteArray& bytes) {
  const auto decoded = decodeRecord<R>(bytes);
  if (!decoded) return;
  const auto again = decodeRecord<R>(encodeRecord(*decoded));
  QM_FUZZ_CHECK(again && encodeRecord(*again) == encodeRecord(*decoded));
}

void records(const QByteArray& bytes) {
  record<SyncSnapshot>(bytes);
  record<SyncAnswer>(bytes);
  record<SyncGroup>(bytes);
  record<SyncRun>(bytes);
  record<SyncNotch>(bytes);
}

const QDateTime kNow(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// Every answer that opens is looked up among the nonces, as the link and the stream do.
void remember(NonceStore& seen, const QByteArray& box, const SyncAnswer& answer) {
  (void)seen.firstSight(box.left(12), answer.at, kNow);
  QM_FUZZ_CHECK(seen.size() <= 8);
}

// Frames arrive in pieces whose sizes the input picks; each whole payload is a sealed box.
void frames(const QByteArray& bytes) {
  NonceStore seen(8, 1000);
  LinkFrames::Reader reader;
  qsizetype at = 0;
  int step = 1;
  while (at < bytes.size()) {
    const qsizetype n = std::min<qsizetype>(bytes.size() - at, 1 + (uchar(bytes[at]) * step) % 97);
    reader.feed(bytes.mid(at, n));
    at += n;
    step = step % 13 + 1;
    QByteArray payload;
    for (;;) {
      const auto status = reader.next(payload);
      if (status == LinkFrames::Reader::Status::bad) return;
      if (status == LinkFrames::Reader::Status::more) break;
      QM_FUZZ_CHECK(!payload.isEmpty() && payload.size() <= qsizetype(LinkFrames::kMaxPayload));
      if (const auto plain = SyncSeal::openBytes(payload, kKey)) {
        records(*plain);
        if (const auto answer = decodeRecord<SyncAnswer>(*plain)) remember(seen, payload, *answer);
      }
    }
    QM_FUZZ_CHECK(reader.wanted() >= 0);
  }
}
// A data line of the answer stream: each record read as the hub reads it.
void stream(const QByteArray& bytes) {
  const auto entries = SyncHub::streamEntries(QString::fromUtf8(bytes));
  if (!entries) return;
  NonceStore seen(8, 1000);
  const QString key = SyncSeal::base64url(kKey);
  for (const auto& [name, record] : *entries) {
    QString why;
    const auto answer = SyncHub::readAnswer(record, key, kNow, why);
    QM_FUZZ_CHECK(answer.has_value() == why.isEmpty());
    if (!answer) continue;
    const auto box = SyncSeal::strictBase64(record.toObject().value("box").toString());
    QM_FUZZ_CHECK(box.has_value());
    remember(seen, *box, *answer);
  }
}
}  // namespace

QM_FUZZ_TARGET(sync) {
  if (size == 0) return 0;
  const QByteArray bytes = fuzzBytes(data + 1, size - 1);
  switch (data[0] % 5) {
    case 0:
      frames(bytes);
      break;
    case 4:
      stream(bytes);
      break;
    case 1:
      records(bytes);
      break;
    case 2: {
      const QString text = QString::fromUtf8(bytes);
      (void)SyncSeal::strictBase64(text);
      (void)SyncSeal::key(text);
      (void)SyncSeal::open<SyncAnswer>(text, SyncSeal::base64url(kKey));
      // A box sealed here opens to the same bytes.
      const auto box = SyncSeal::sealBytes(bytes, kKey);
      QM_FUZZ_CHECK(box && SyncSeal::openBytes(*box, kKey) == bytes);
      break;
    }
    case 3: {
      const QString text = QString::fromUtf8(bytes);
      (void)SyncHub::pairingText(text);
      if (const auto back = SyncHub::pairingText(SyncHub::pairURL(text))) QM_FUZZ_CHECK(*back == text);
      break;
    }
  }
  return 0;
}
