// The program started to its first painted window, against a minimal Qt Widgets program (a
// window with a label and a button) started the same way in the same repetition. Each start is
// this benchmark's own executable run again as a child on the offscreen platform, with its
// settings in a fresh folder; it ends itself once its first window has painted, and the time
// is taken from the spawn to the child's end. time_ratio is the program's time over the minimal
// program's; widgets counts the widgets that existed at the program's first paint.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_app.h"
#include "vornedlg/vorne_app.h"

extern char** environ;

namespace {

constexpr char kChildMode[] = "DOROD_BENCH_CHILD";
constexpr char kWidgetFile[] = "DOROD_BENCH_WIDGETS";

// Ends the process once the first window has painted: the paint of a window paints its
// children in the same pass, so the next turn of the event loop comes after the whole window.
class FirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
      seen_ = true;
      QTimer::singleShot(0, [] {
        if (const char* file = std::getenv(kWidgetFile)) std::ofstream(file) << QApplication::allWidgets().size();
        std::_Exit(0);
      });
    }
    return false;
  }

 private:
  bool seen_ = false;
};

int RunChild(const std::string& mode, int argc, char** argv) {
  FirstPaint firstPaint;
  if (mode == "program") {
    CVorneApp app(argc, argv);
    app.installEventFilter(&firstPaint);
    return app.InitInstance();
  }
  QApplication app(argc, argv);
  app.installEventFilter(&firstPaint);
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("Hello")));
  layout->addWidget(new QPushButton(QStringLiteral("OK")));
  window.resize(800, 600);
  window.show();
  return app.exec();
}

// Runs this executable as a child in mode; milliseconds from the spawn to its end, negative
// when it failed.
double TimeChild(const std::string& mode) {
  const std::string home = BenchHome().string();
  std::vector<std::string> variables{"QT_QPA_PLATFORM=offscreen"};
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) variables.push_back(std::string(name) + "=" + home);
  for (char** at = environ; *at != nullptr; ++at) {
    const std::string_view variable(*at);
    const std::string_view name = variable.substr(0, variable.find('='));
    if (name != "QT_QPA_PLATFORM" && !name.starts_with("XDG_") && !name.starts_with("DOROD_BENCH_")) variables.emplace_back(variable);
  }
  variables.push_back(std::string(kChildMode) + "=" + mode);
  variables.push_back(std::string(kWidgetFile) + "=" + home + "/widgets-" + mode);
  std::vector<char*> env;
  for (std::string& variable : variables) env.push_back(variable.data());
  env.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) return -1;
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return MsSince(start);
}

void BM_StartToFirstPaint(benchmark::State& state) {
  for (auto _ : state) {
    const double floor = TimeChild("minimal");
    const double program = TimeChild("program");
    if (floor < 0 || program < 0) state.SkipWithError("a child did not paint its window");
    ReportTimes(state, program, floor);
    std::ifstream(BenchHome() / "widgets-program") >> state.counters["widgets"].value;
  }
}
BENCHMARK(BM_StartToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  if (const char* mode = std::getenv(kChildMode)) return RunChild(mode, argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
