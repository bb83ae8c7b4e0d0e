#pragma once
#include "analytics/Track.h"
#include "platform/Prefs.h"
#include "store/Model.h"
#include "store/RealSources.h"
#include "support/FakeClock.h"
#include "support/StoreDoubles.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <QMap>
#include <memory>

// An enabled watch item of the given kind, with a fresh id.
inline WatchItem enabledItem(WatchItem::Kind kind, const QString& name) {
  WatchItem i;
  i.id = QUuid::createUuid();
  i.name = name;
  i.kind = kind;
  i.enabled = true;
  return i;
}

// A store on a fake clock and scheduler, in a home of its own, with the one-time additions already
// done so that tests start from a known list.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Track::setListener([this](const QString& name, const QVariantMap& params) {
      events.append({name, params});
    });
    Prefs::standard().set(QStringLiteral("addedAgents"), true);
    Prefs::standard().set(QStringLiteral("addedLocalModels"), true);
  }

  void TearDown() override {
    model.reset();
    Track::setListener({});
  }

  // The real sources over the given process table (this machine's when empty), but silent: no
  // sounds or system notifications from tests, and no build rows from the processes of the machine
  // running the tests (a test of that step hands in the real build source).
  StoreSources recording(const QString& procRoot = {}) {
    StoreSources s = realSources(procRoot);
    s.attention = std::make_shared<NoAttention>();
    s.build = std::make_shared<NoBuildSource>();
    return s;
  }

  Model& make(StoreSources sources) {
    model = std::make_unique<Model>(std::move(sources));
    return *model;
  }
  Model& make() { return make(recording()); }

  static Toast toast(const QString& title, bool sticky = false, bool compact = false) {
    Toast t;
    t.id = QUuid::createUuid();
    t.symbol = QStringLiteral("bell");
    t.title = title;
    t.sticky = sticky;
    t.compact = compact;
    return t;
  }

  QString shown() const { return model->toast() ? model->toast()->title : QString(); }

  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  QList<QPair<QString, QVariantMap>> events;
  std::unique_ptr<Model> model;
};
