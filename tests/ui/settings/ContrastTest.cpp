// Every text the settings window shows (each pane, the update footer, the badge editor, the report
// sheet) and every page of the guide stands out from what is drawn behind it, in the light and the
// dark scheme: WCAG AA, 4.5:1, or 3:1 for large text. What is behind a text is read from the
// window's own picture with every text hidden, under the pixels that text draws. Disabled controls
// are exempt, as WCAG has it. The pictures are saved as artifacts/contrast-<scheme>-<view>.png.
#include "app/QmlModule.h"
#include "fans/FakeHelper.h"
#include "fans/FanControl.h"
#include "fans/FanStore.h"
#include "settings/AppSettings.h"
#include "smc/SimulatedSmc.h"
#include "support/FakeClock.h"
#include "support/FakePermissionSystem.h"
#include "support/TempHome.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/ColorScheme.h"
#include "ui/settings/SettingsViews.h"

#include <gtest/gtest.h>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <cmath>

namespace {
double luminance(QColor c) {
  auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double ratio(QColor a, QColor b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// `top` with its alpha (times the opacity it is drawn with) over an opaque `under`.
QColor over(QColor top, double opacity, QColor under) {
  const double a = top.alphaF() * opacity;
  return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)),
                          float(top.greenF() * a + under.greenF() * (1 - a)),
                          float(top.blueF() * a + under.blueF() * (1 - a)));
}

struct Shown {
  QQuickItem* item;
  QRect rect;  // in the window, cut to what clipping ancestors let show
  double opacity;
};

// Visible, enabled texts under `item`; a symbol's fallback letter is a picture, not text, and so is
// an emoji (drawn in its own colours). With `symbols`, the enabled symbols go there (non-text marks).
void collect(QQuickItem* item, double opacity, QRectF clip, QList<Shown>& out,
             QList<Shown>* symbols = nullptr) {
  if (!item || !item->isVisible()) return;
  // A badge's text has the colours its owner chose.
  const QString type = item->metaObject()->className();
  if (type.startsWith("BadgeItem")) return;
  const bool symbol = type.startsWith("SymbolIcon");
  opacity *= item->opacity();
  if (opacity < 0.01) return;
  const QRectF own = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  if (item->clip()) clip = clip.intersected(own);
  if (symbol) {
    const QRect r = own.intersected(clip).toAlignedRect();
    if (symbols && item->isEnabled() && r.width() > 1 && r.height() > 1) symbols->append({item, r, opacity});
    return;
  }
  const bool text =
      item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
  static const QRegularExpression word(R"(\p{L}|\p{N})");
  if (text && item->isEnabled() && item->property("text").toString().contains(word)) {
    const QRect r = own.intersected(clip).toAlignedRect();
    if (r.width() > 1 && r.height() > 1) out.append({item, r, opacity});
  }
  for (QQuickItem* child : item->childItems()) collect(child, opacity, clip, out, symbols);
}

bool large(const QFont& f) {
  const double px = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96 / 72;
  return px >= 24 || (f.bold() && px >= 18.66);
}

class Contrast : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (QQuickStyle::name() != "Fusion") QQuickStyle::setStyle("Fusion");
    QmlModule::prepare(engine);
    auto* scheme = engine.singletonInstance<ColorScheme*>(qmlTypeId("Quillmaren", 1, 0, "ColorScheme"));
    ASSERT_NE(scheme, nullptr);
    QMetaObject::invokeMethod(scheme, "settingChanged", Q_ARG(QString, "org.freedesktop.appearance"),
                              Q_ARG(QString, "color-scheme"),
                              Q_ARG(QDBusVariant, QDBusVariant(GetParam() ? 1u : 2u)));
    ASSERT_EQ(scheme->dark(), GetParam());
  }
  std::unique_ptr<QQuickWindow> open(const QString& file, const QVariantMap& properties) {
    QQmlComponent component(&engine, QmlModule::url(file));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickWindow> w(
        qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
    EXPECT_NE(w, nullptr) << component.errorString().toStdString();
    if (!w) return w;
    w->show();
    settle();
    return w;
  }
  // Long enough for fades and colour animations to end.
  static void settle(int ms = 900) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
  // Every visible text of the window against what is drawn behind it, and with `marks` its symbols
  // too (3:1, as non-text contrast asks); one line per failure.
  void check(QQuickWindow& w, const QString& view, bool marks = false) {
    settle();
    QList<Shown> texts, symbols;
    // A sheet over the window dims everything behind it: only the sheet's texts are read then.
    QQuickItem* from = w.contentItem();
    for (QQuickItem* child : w.contentItem()->childItems())
      if (child->inherits("QQuickOverlay"))
        for (QQuickItem* popup : child->childItems())
          if (popup->isVisible() && popup->inherits("QQuickPopupItem")) from = child;
    collect(from, 1, QRectF(QPointF(), QSizeF(w.size())), texts, marks ? &symbols : nullptr);
    const qsizetype textCount = texts.size();
    texts += symbols;
    const QImage shown = w.grabWindow().convertToFormat(QImage::Format_RGB32);
    QHash<QQuickItem*, double> kept;
    for (const Shown& t : texts) {
      kept.insert(t.item, t.item->opacity());
      t.item->setOpacity(0);
    }
    const QImage bare = w.grabWindow().convertToFormat(QImage::Format_RGB32);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) it.key()->setOpacity(it.value());
    const QString scheme = GetParam() ? "dark" : "light";
    const QString dir = qEnvironmentVariable("QM_BINARY_DIR", QDir::currentPath()) + "/artifacts";
    QDir().mkpath(dir);
    shown.save(dir + "/contrast-" + scheme + "-" + view + ".png");
    ASSERT_FALSE(shown.isNull());
    ASSERT_EQ(shown.size(), bare.size());
    const double scale = double(shown.width()) / w.width();

    for (qsizetype i = 0; i < texts.size(); ++i) {
      const Shown& t = texts[i];
      const bool mark = i >= textCount;
      // The background where the text draws its glyphs: the commonest colour there once it is hidden.
      QHash<QRgb, int> counts, all;
      const QRect r(QPoint(int(t.rect.left() * scale), int(t.rect.top() * scale)),
                    QSize(int(t.rect.width() * scale), int(t.rect.height() * scale)));
      for (int y = std::max(0, r.top()); y <= std::min(bare.height() - 1, r.bottom()); ++y)
        for (int x = std::max(0, r.left()); x <= std::min(bare.width() - 1, r.right()); ++x) {
          const QRgb a = shown.pixel(x, y), b = bare.pixel(x, y);
          ++all[b];
          if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) >
              24)
            ++counts[b];
        }
      const QHash<QRgb, int>& from = counts.isEmpty() ? all : counts;
      if (from.isEmpty()) continue;
      QRgb back = from.cbegin().key();
      for (auto c = from.cbegin(); c != from.cend(); ++c)
        if (c.value() > from.value(back)) back = c.key();
      const QColor colour = t.item->property("color").value<QColor>();
      const QColor drawn = over(colour, t.opacity, QColor(back));
      const double need = mark || large(t.item->property("font").value<QFont>()) ? 3.0 : 4.5;
      const double got = ratio(drawn, QColor(back));
      if (got < need)
        failures << QString("%1 %2: \"%3\" %4 on %5 is %6:1 (needs %7:1) at %8,%9")
                        .arg(scheme, view,
                             mark ? "symbol " + t.item->property("name").toString()
                                  : t.item->property("text").toString().left(40),
                             colour.name(QColor::HexArgb), QColor(back).name())
                        .arg(got, 0, 'f', 2)
                        .arg(need)
                        .arg(t.rect.x())
                        .arg(t.rect.y());
    }
  }

  TempHome home;
  FakeClock clock;
  FakeScheduler scheduler{&clock};
  FakePermissionSystem system;
  Permissions permissions{system};
  AgentHooks agents;
  StoreLink store{nullptr};
  QQmlEngine engine;
  QStringList failures;
};

// An updater that offers a version, or has failed its check.
class OfferingUpdater : public UpdaterPort {
 public:
  UpdaterFields f;
  UpdaterFields fields() const override { return f; }
  void check(bool) override {}
  void install() override {}
};
}  // namespace

TEST_P(Contrast, EverySettingsPaneAndSheetReadsInThisScheme) {
  FakeService service;
  FanControl control(&service, true);
  FanStore fans(&control, FanStore::transportReader(std::shared_ptr<SmcTransport>(SimulatedSmc::demo(false))),
                true);
  fans.tick(QDateTime::currentDateTimeUtc());
  QDeadlineTimer deadline(20000);
  while (fans.reading() && !deadline.hasExpired()) QCoreApplication::processEvents();
  fans.thermalsRead({{"CPU die", 52}, {"GPU", 47}});

  OfferingUpdater updater;
  updater.f.offeredVersion = "1.1.0";
  SettingsViews views(permissions, agents, store, &updater, "1.0.0");
  views.setFans(&fans);
  AppSettings::shared().setOnboardingDone(true);
  auto window = open("SettingsWindow.qml", {{"views", QVariant::fromValue(&views)}});
  ASSERT_NE(window, nullptr);
  // Tall enough that every pane shows whole.
  window->resize(860, 1700);
  permissions.refresh();
  for (Pane p : Panes::all()) {
    views.root()->setPane(Panes::raw(p));
    check(*window, Panes::raw(p));
  }
  // The badge editor over the badges pane, on each of its pages.
  views.root()->setPane("badges");
  settle();
  views.badges()->home()->add(false);
  ASSERT_NE(views.badges()->home()->editor(), nullptr);
  for (const char* page : {"symbol", "text", "image", "motion"}) {
    views.badges()->home()->editor()->open(page);
    check(*window, QString("badge-editor-") + page);
  }
  views.badges()->home()->editor()->done();
  settle();
  // The report sheet, and the footer's failed check.
  QMetaObject::invokeMethod(views.root(), "showReport");
  check(*window, "report");
  updater.f = {};
  updater.f.error = "offline";
  updater.f.checkFailedManually = true;
  Q_EMIT updater.changed();
  check(*window, "update-failed");
  EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}

TEST_P(Contrast, EveryGuidePageReadsInThisScheme) {
  auto* guide = new OnboardingView(permissions, agents);
  auto window = open("OnboardingWindow.qml", {{"guide", QVariant::fromValue(guide)}});
  ASSERT_NE(window, nullptr);
  guide->setParent(window.get());
  for (int page = 0; page <= OnboardingView::kLastPage; ++page) {
    guide->setPage(page);
    check(*window, "guide-" + QString::number(page), true);
  }
  EXPECT_TRUE(failures.isEmpty()) << failures.join("\n").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Schemes, Contrast, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });
