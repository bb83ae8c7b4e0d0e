// What a phone or the hosted service sends: local-link frames cut at any point, sealed boxes and
// sealed texts, every record decoded strictly, and pairing links. A decoded record must read back
// the same after encoding.
#include "FuzzTarget.h"
#include "sync/LinkFrames.h"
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

// Frames arrive in pieces whose sizes the input picks; each whole payload is a sealed box.
void frames(const QByteArray& bytes) {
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
      if (const auto plain = SyncSeal::openBytes(payload, kKey)) records(*plain);
    }
    QM_FUZZ_CHECK(reader.wanted() >= 0);
  }
}
}  // namespace

QM_FUZZ_TARGET(sync) {
  if (size == 0) return 0;
  const QByteArray bytes = fuzzBytes(data + 1, size - 1);
  switch (data[0] % 4) {
    case 0:
      frames(bytes);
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
    default: {
      const QString text = QString::fromUtf8(bytes);
      (void)SyncHub::pairingText(text);
      if (const auto back = SyncHub::pairingText(SyncHub::pairURL(text))) QM_FUZZ_CHECK(*back == text);
      break;
    }
  }
  return 0;
}
