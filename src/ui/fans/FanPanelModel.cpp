/*
 * Presents the fans as list rows and turns slider drags, mode picks and presets into choices on
 * the fan controller. Readings come in through rebuild(), run by the store's and controller's
 * signals; choices go out through setChoice() or setChoices(), mostly followed by controlStep(). A
 * drag runs begin(), then move() repeatedly, then end(): move() keeps the value as a draft, and
 * send() makes it a fixed speed, with a gap between sends. Drafts, pending tokens and send times
 * are keyed by fan index, not by row, and forget() drops all three when a preset or automatic mode
 * takes over.
 */
#include "ui/fans/FanPanelModel.h"

#include "settings/AppSettings.h"

#include "fans/FanControl.h"
#include "fans/FanNotch.h"
#include "fans/FanStore.h"
#include "l10n/L10n.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

FanPanelModel::FanPanelModel(QObject* parent) : QAbstractListModel(parent) {
  connect(&AppSettings::shared(), &AppSettings::motionChanged, this, &FanPanelModel::changed);
  // Accent and reduced motion are the same for all rows and do not come from the readings, so they
  // are announced as roles here. An empty list has no valid index to announce.
  connect(this, &FanPanelModel::changed, this, [this] {
    if (!rows_.isEmpty())
      Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1), {AccentRole, ReducedMotionRole});
  });
}

FanControl* FanPanelModel::control() const {
  return store_ ? store_->control() : nullptr;
}

void FanPanelModel::setStore(FanStore* store) {
  if (store == store_) return;
  if (store_) store_->disconnect(this);
  // control() goes through store_, so the old controller must be disconnected before store_ is
  // replaced; afterwards it could no longer be reached here.
  if (control()) control()->disconnect(this);
  store_ = store;
  if (store_) {
    connect(store_, &FanStore::fansChanged, this, &FanPanelModel::rebuild);
    connect(store_, &FanStore::thermalsChanged, this, &FanPanelModel::rebuild);
    connect(store_, &FanStore::fanUnavailableChanged, this, &FanPanelModel::rebuild);
    // A store must come with a controller: c is connected without a check.
    FanControl* c = control();
    for (auto signal : {&FanControl::choicesChanged, &FanControl::statusChanged, &FanControl::hotChanged,
                        &FanControl::enabledChanged, &FanControl::availableChanged})
      connect(c, signal, this, &FanPanelModel::rebuild);
  }
  rebuild();
  Q_EMIT storeChanged();
}

void FanPanelModel::setPane(bool pane) {
  if (pane == pane_) return;
  pane_ = pane;
  rebuild();
  Q_EMIT paneChanged();
}

void FanPanelModel::rebuild() {
  const QList<FanReading> fans = store_ ? store_->fans() : QList<FanReading>{};
  QList<int> before, after;
  for (const auto& f : rows_) before << f.index;
  for (const auto& f : fans) after << f.index;
  // A reset makes views recreate their delegates, which would break off a running drag, so it is
  // kept for a changed set or order of fans. From [0, 1] to [0, 1] the rows just report new data;
  // from [0, 1] to [0] the model resets.
  if (before != after) {
    beginResetModel();
    rows_ = fans;
    endResetModel();
  } else {
    rows_ = fans;
    if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
  }
  Q_EMIT changed();
}

int FanPanelModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a row has no children.
  return parent.isValid() ? 0 : int(rows_.size());
}

QHash<int, QByteArray> FanPanelModel::roleNames() const {
  return {{IndexRole, "fanIndex"},
          {NameRole, "name"},
          {ValueTextRole, "valueText"},
          {SliderValueRole, "sliderValue"},
          {MinimumRole, "minimum"},
          {MaximumRole, "maximum"},
          {RotorRpmRole, "rotorRpm"},
          {DimmedRole, "dimmed"},
          {DraggingRole, "dragging"},
          {ModeRole, "mode"},
          {ModeNameRole, "modeName"},
          {ShowDividerRole, "showDivider"},
          {ShowModePickerRole, "showModePicker"},
          {SensorNameRole, "sensorName"},
          {StartsAtRole, "startsAt"},
          {MaximumAtRole, "maximumAt"},
          {StartLabelRole, "startLabel"},
          {MaximumLabelRole, "maximumLabel"},
          {RunningRole, "running"},
          {PanelRole, "panel"},
          {AccentRole, "accent"},
          {PaneRole, "pane"},
          {ReducedMotionRole, "reducedMotion"}};
}

QString FanPanelModel::modeOf(const FanChoice& c) const {
  switch (c.kind) {
    case FanChoice::Fixed:
      return QStringLiteral("fixed");
    case FanChoice::Sensor:
      return QStringLiteral("sensor");
    case FanChoice::Automatic:
      break;
  }
  return QStringLiteral("automatic");
}

// A draft wins over everything, so the handle stays where the user put it. Next come the chosen
// speed for a fixed fan and the measured speed otherwise. An automatic fan standing at 0 with a
// minimum of 1200 gives 1200, which keeps the handle inside the slider's range.
double FanPanelModel::sliderValue(int index) const {
  if (drafts_.contains(index)) return drafts_.value(index);
  const auto f = fan(index);
  if (!f || !control()) return 0;
  const FanChoice c = control()->choice(index);
  if (c.kind == FanChoice::Fixed) return c.rpm;
  if (c.kind == FanChoice::Sensor) return f->actual;
  return f->actual == 0 ? f->minimum : f->actual;
}

QVariant FanPanelModel::data(const QModelIndex& mi, int role) const {
  // Later cases use store_ without a check; this holds because control() is null whenever store_
  // is.
  if (!mi.isValid() || mi.row() >= rows_.size() || !control()) return {};
  const FanReading& f = rows_[mi.row()];
  const FanChoice c = control()->choice(f.index);
  const bool unavailable = store_->fanUnavailable().contains(f.index);
  switch (role) {
    case IndexRole:
      return f.index;
    case NameRole:
      return FanNotch::name(int(rows_.size()), f.index);
    case ValueTextRole:
      return FanNotch::valueText(unavailable ? std::nullopt : std::optional<int>(f.actual), c.needsControl(),
                                 c.kind == FanChoice::Automatic && f.actual == 0);
    case SliderValueRole:
      return sliderValue(f.index);
    case MinimumRole:
      return f.minimum;
    case MaximumRole:
      return f.maximum;
    case RotorRpmRole:
      return unavailable ? 0 : f.actual;
    case DimmedRole:
      return c.kind == FanChoice::Automatic;
    case DraggingRole:
      return dragging_.contains(f.index);
    case ModeRole:
      return modeOf(c);
    case ModeNameRole:
      return c.kind == FanChoice::Fixed    ? L(QStringLiteral("Cố định"))
             : c.kind == FanChoice::Sensor ? L(QStringLiteral("Theo cảm biến"))
                                           : L(QStringLiteral("Tự động"));
    case ShowDividerRole:
      // Dividers stand between rows, so the first row has none.
      return pane_ && mi.row() > 0;
    case ShowModePickerRole:
      return pane_ && editingMode_ == f.index;
    case SensorNameRole:
      return c.name;
    case StartsAtRole:
      return c.startsAt;
    case MaximumAtRole:
      return c.maximumAt;
    case StartLabelRole:
      // Fractions are cut off, not rounded: 55.9 reads as 55.
      return L(QStringLiteral("Bắt đầu {0}°C"), qint64(std::trunc(c.startsAt)));
    case MaximumLabelRole:
      return L(QStringLiteral("Tối đa {0}°C"), qint64(std::trunc(c.maximumAt)));
    case RunningRole:
      return f.actual != 0;
    case PanelRole:
      // data() is const, but delegates need the model itself to call its slider and mode methods,
      // hence the cast.
      return QVariant::fromValue(const_cast<FanPanelModel*>(this));
    case AccentRole:
      return accent_;
    case PaneRole:
      return pane_;
    case ReducedMotionRole:
      return reducedMotion();
    default:
      return {};
  }
}

bool FanPanelModel::reducedMotion() const {
  return AppSettings::shared().motion() == Motion::reduced;
}

bool FanPanelModel::showFans() const {
  // The pane lists fans even while the helper is off; the small panel waits until it is both
  // enabled and available.
  return pane_ || (control() && control()->enabled() && control()->available());
}
bool FanPanelModel::hot() const {
  return control() && control()->hot();
}
bool FanPanelModel::locked() const {
  return !control() || control()->hot() || !control()->enabled() || !control()->available();
}
bool FanPanelModel::noFans() const {
  return rows_.isEmpty();
}

QString FanPanelModel::preset() const {
  if (!control()) return {};
  const auto p = FanNotch::preset(rows_, control()->choices());
  // No value means that the present choices match none of the presets, so the empty text leaves
  // them all unselected.
  if (!p) return {};
  return *p == FanNotch::Preset::Automatic ? QStringLiteral("automatic")
         : *p == FanNotch::Preset::Half    ? QStringLiteral("half")
                                           : QStringLiteral("maximum");
}

QString FanPanelModel::overheatLine() const {
  if (!hot() || rows_.isEmpty()) return {};
  return FanNotch::rowText(rows_.first(), FanChoice::automatic(), true);
}

QString FanPanelModel::statusLine() const {
  if (pane_ || !control()) return {};
  const QString s = control()->status();
  // The overheating message is dropped because overheatLine() covers that case. The comparison is
  // on translated text, so it depends on the status being made from this same source text in the
  // current language.
  return s == L(QStringLiteral("Quạt đã về tự động vì máy quá nóng")) ? QString() : s;
}

double FanPanelModel::nameWidth() const {
  if (rows_.isEmpty()) return 40;
  QFont font;
  font.setPointSizeF(11);
  font.setWeight(QFont::DemiBold);
  const QFontMetricsF metrics(font);
  double widest = 0;
  for (const auto& f : rows_)
    widest = std::max(widest, metrics.horizontalAdvance(FanNotch::name(int(rows_.size()), f.index)));
  // Rounded up so the widest name is not clipped: 31.2 becomes 32, plus 14 of spacing gives 46.
  // The result holds for text drawn in the 11 point demi-bold font measured above.
  return std::ceil(widest) + 14;
}

QStringList FanPanelModel::sensorNames() const {
  QStringList out;
  if (store_)
    for (const auto& t : store_->thermals()) out << t.name;
  return out;
}

std::optional<FanReading> FanPanelModel::fan(int index) const {
  // Looks the fan up by its own index, which need not equal its row. The result is a copy and
  // stays valid after rows_ is replaced.
  for (const auto& f : rows_)
    if (f.index == index) return f;
  return std::nullopt;
}

void FanPanelModel::controlStep() {
  // Gives the controller the current readings right after a choice has changed, so the choice need
  // not wait for the next regular step.
  if (store_) control()->tick(store_->fans(), store_->thermals());
}

// Removing the token disarms a send already scheduled, which would otherwise overwrite the new
// choice with the old slider value. Removing the draft lets the slider follow the choice again,
// and without a send time the next drag counts as a first send.
void FanPanelModel::forget(int index) {
  pending_.remove(index);
  drafts_.remove(index);
  lastSent_.remove(index);
}

namespace {
template <class Rule>
void setAllWith(FanPanelModel* m, const QList<FanReading>& fans, FanControl* control, Rule rule) {
  // Works on a copy and sets it once, so the controller receives all fans' choices together.
  // Choices of fans not in the list are kept.
  FanChoices next = control->choices();
  for (const auto& f : fans) next.insert(f.index, rule(f));
  control->setChoices(next);
  Q_UNUSED(m);
}
}  // namespace

void FanPanelModel::setAllAutomatic() {
  if (!control()) return;
  // Must come before the choices are set: their change signal leads to a rebuild, and
  // sliderValue() would still prefer the old drafts.
  for (const auto& f : rows_) forget(f.index);
  setAllWith(this, rows_, control(), [](const FanReading&) { return FanChoice::automatic(); });
  controlStep();
}

void FanPanelModel::setAllHalf() {
  // An overheated machine refuses this preset and the maximum one, while setAllAutomatic() stays
  // possible.
  if (!control() || hot()) return;
  for (const auto& f : rows_) forget(f.index);
  setAllWith(this, rows_, control(), [](const FanReading& f) { return FanChoice::fixed(FanNotch::half(f)); });
  controlStep();
}

void FanPanelModel::setAllMaximum() {
  if (!control() || hot()) return;
  for (const auto& f : rows_) forget(f.index);
  setAllWith(this, rows_, control(), [](const FanReading& f) { return FanChoice::fixed(f.maximum); });
  controlStep();
}

void FanPanelModel::automatic(int index) {
  if (!control()) return;
  forget(index);
  control()->setChoice(index, FanChoice::automatic());
  controlStep();
}

void FanPanelModel::select(const QString& mode, int index) {
  const auto f = fan(index);
  if (!f || !control()) return;
  if (mode == QLatin1String("fixed")) {
    // Starts from the present speed so that switching modes changes as little as possible. A fan
    // at 0 with limits 1200 and 6000 is fixed at 1200.
    control()->setChoice(index, FanChoice::fixed(std::min(std::max(f->actual, f->minimum), f->maximum)));
    controlStep();
  } else if (mode == QLatin1String("sensor")) {
    // Without a sensor there is nothing to follow, so the earlier choice stays. Otherwise the
    // first sensor is taken, starting at 55 and reaching the maximum at 85.
    if (store_->thermals().isEmpty()) return;
    control()->setChoice(index, FanChoice::sensor(store_->thermals().first().name, 55, 85));
    controlStep();
  } else {
    automatic(index);
    controlStep();
  }
}

void FanPanelModel::toggleModePicker(int index) {
  // One picker is open at a time: pressing the same fan again closes it, pressing another moves it
  // there.
  editingMode_ = editingMode_ == index ? std::nullopt : std::optional<int>(index);
  rebuild();
}

void FanPanelModel::chooseSensor(int index, const QString& name) {
  const FanChoice c = control() ? control()->choice(index) : FanChoice{};
  if (c.kind != FanChoice::Sensor) return;
  control()->setChoice(index, FanChoice::sensor(name, c.startsAt, c.maximumAt));
}

void FanPanelModel::setStartsAt(int index, int s) {
  const FanChoice c = control() ? control()->choice(index) : FanChoice{};
  if (c.kind != FanChoice::Sensor) return;
  s = std::clamp(s, 5, 94);
  // The maximum stays at least one degree above the start. With a maximum of 85, a start of 90
  // pushes it to 91. The clamp to 94 leaves room for that within the limit of 95 in
  // setMaximumAt().
  control()->setChoice(index, FanChoice::sensor(c.name, s, c.maximumAt > s + 1 ? c.maximumAt : s + 1));
}

void FanPanelModel::setMaximumAt(int index, int m) {
  const FanChoice c = control() ? control()->choice(index) : FanChoice{};
  if (c.kind != FanChoice::Sensor) return;
  m = std::clamp(m, 6, 95);
  // The mirror case: here the start gives way. With a start of 55, a maximum of 50 moves the start
  // down to 49; the lower clamp of 6 keeps it from being pushed below 5.
  control()->setChoice(index, FanChoice::sensor(c.name, std::min(c.startsAt, double(m - 1)), m));
}

void FanPanelModel::begin(int index) {
  dragging_.insert(index);
  if (store_) store_->setDragging(true);
  rebuild();
}

void FanPanelModel::end(int index, double value, bool commit) {
  // Comes before the sends below, because send() keeps the draft for as long as the fan counts as
  // being dragged.
  dragging_.remove(index);
  if (commit) {
    move(index, value);
    // move() may have put the value off because of the gap. The final value must not wait, so the
    // delayed send is cancelled and send() runs now; if move() already sent it, the draft is gone
    // and send() returns at once.
    pending_.remove(index);
    send(index);
  }
  if (store_) {
    const bool was = store_->dragging();
    store_->setDragging(!dragging_.isEmpty());
    // Emitted when the last held slider is let go: with two fans dragged, releasing the first one
    // keeps the store in its dragging state.
    if (was && dragging_.isEmpty()) Q_EMIT store_->dragEnded();
  }
  rebuild();
}

void FanPanelModel::move(int index, double value) {
  if (!control()) return;
  drafts_.insert(index, value);
  // The fan is not at a fixed speed now, so an earlier send time says nothing about this drag;
  // dropping it lets the first move take control without waiting.
  if (!control()->choice(index).needsControl() || control()->choice(index).kind != FanChoice::Fixed)
    lastSent_.remove(index);
  const QDateTime now = Clock::instance().now();
  const std::optional<QDateTime> last =
      lastSent_.contains(index) ? std::optional<QDateTime>(lastSent_.value(index)) : std::nullopt;
  if (FanNotch::sendAllowed(last, now)) {
    pending_.remove(index);
    // Further moves while a send is pending just replace the draft, so the delayed send picks up
    // the newest value and a fast drag does not queue one send per move.
    send(index);
  } else if (!pending_.contains(index)) {
    const QUuid token = QUuid::createUuid();
    pending_.insert(index, token);
    // The token tells whether this send is still wanted: end() and forget() remove it, and a later
    // delay stores a different one. The reading is captured so that the speed limits are known
    // even if the fan has left the list by then.
    Scheduler::instance().after(FanNotch::kSendGap, this, [this, index, token, captured = fan(index)] {
      if (pending_.value(index) != token) return;
      pending_.remove(index);
      send(index, captured);
    });
  }
  rebuild();
}

void FanPanelModel::send(int index, std::optional<FanReading> captured) {
  if (!drafts_.contains(index) || !control()) return;
  const auto f = captured ? captured : fan(index);
  // When overheated, or with no limits to clamp to, the draft is discarded and the slider goes
  // back to showing the actual state.
  if (control()->hot() || !f) {
    drafts_.remove(index);
    rebuild();
    return;
  }
  // Rounds first, then clamps: with limits 1200 and 6000, a draft of 2499.6 becomes 2500 and
  // 6240.2 becomes 6000.
  const int rpm = int(std::clamp<long>(std::lround(drafts_.value(index)), f->minimum, f->maximum));
  // An unchanged speed is not sent again and leaves the send time alone, so it does not delay the
  // next real change.
  if (control()->choice(index) != FanChoice::fixed(rpm)) {
    control()->setChoice(index, FanChoice::fixed(rpm));
    lastSent_.insert(index, Clock::instance().now());
    controlStep();
  }
  // During a drag the draft stays, so the handle follows the pointer and not the clamped, rounded
  // choice. After release the choice is what the slider shows.
  if (!dragging_.contains(index)) drafts_.remove(index);
  rebuild();
}

QString FanPanelModel::t(const QString& source) const {
  return L10n::text(source, L10n::current());
}
