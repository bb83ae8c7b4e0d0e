// Opening and closing the island, with its window as a fixed 720 x 760 frame shaped to the island
// (arg 0, as it used to be) and with the window sized to what it draws (arg 1, as now), in one run:
// the hover-open latency (the open flag set, as the hover delay ends, to the first frame drawn
// open) and the CPU time of one whole open and close cycle, animations included. Offscreen unless
// QT_QPA_PLATFORM says otherwise (run it with QT_QPA_PLATFORM=xcb on a display to include the X
// server's resize).
#include "BenchSupport.h"
#include "app/NotchPanel.h"
#include "app/QmlModule.h"
#include "store/NotchState.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <ctime>
#include <memory>

namespace {
double cpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Host {
  QQmlEngine engine;
  NotchState state;
  NotchPanel panel;
  std::unique_ptr<QObject> root;
  explicit Host(bool sized) {
    QmlModule::prepare(engine);
    QQmlComponent component(&engine, QmlModule::url("NotchPlaceholder.qml"));
    root.reset(component.createWithInitialProperties({{"state", QVariant::fromValue(&state)}}));
    panel.setContent(qobject_cast<QQuickItem*>(root.get()));
    auto place = [this, sized] {
      const QSizeF content = state.expanded() ? state.openSize() : state.closedSize();
      if (sized)
        panel.hang(QPointF(640, 0), content, 4);
      else
        panel.placePanel(QRectF(280, 0, 720, 760), content, 4);
    };
    QObject::connect(&state, &NotchState::layoutNeeded, &panel, place);
    place();
    panel.show();
    settle();
  }
  // Runs the loop until the island's animation has ended and a frame is out.
  void settle() {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (panel.isExposed() && !panel.settling() && t.elapsed() > 50) break;
    }
  }
  // The time from opening to the first frame drawn after it, in seconds.
  double open() {
    bool swapped = false;
    auto c = QObject::connect(&panel, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    QElapsedTimer t;
    t.start();
    state.setExpanded(true);
    while (!swapped && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double s = double(t.nsecsElapsed()) / 1e9;
    QObject::disconnect(c);
    return s;
  }
};

void BM_HoverOpenLatency(benchmark::State& st) {
  Host host(st.range(0) == 1);
  for (auto _ : st) {
    st.SetIterationTime(host.open());
    st.PauseTiming();
    host.settle();
    host.state.setExpanded(false);
    host.settle();
    st.ResumeTiming();
  }
  st.SetLabel(st.range(0) == 1 ? "window sized to the island" : "fixed 720x760 frame");
}
BENCHMARK(BM_HoverOpenLatency)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

void BM_OpenCloseCycleCpu(benchmark::State& st) {
  Host host(st.range(0) == 1);
  double cpu = 0;
  for (auto _ : st) {
    const double start = cpuSeconds();
    host.open();
    host.settle();
    host.state.setExpanded(false);
    host.settle();
    cpu += cpuSeconds() - start;
  }
  st.counters["cpu_ms_per_cycle"] = benchmark::Counter(cpu * 1000 / double(st.iterations()));
  st.SetLabel(st.range(0) == 1 ? "window sized to the island" : "fixed 720x760 frame");
}
BENCHMARK(BM_OpenCloseCycleCpu)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  useBenchHome();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
