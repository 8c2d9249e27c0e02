// brevan-inside: the tray-resident desktop program.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>
#include <exception>
#include <iostream>
#include <memory>

#include "gui/bv_link_form.h"
#include "gui/gui_options.h"
#include "gui/info_form.h"
#include "gui/main_form.h"
#include "gui/quit_on_signal.h"
#include "platform/error_dialogs.h"
#include "platform/process.h"
#include "platform/standard_streams.h"
#include "platform/trace.h"
#include "shell/device_setup.h"

using namespace brevan;

namespace {

int RunWindows(QApplication& app, int argc, char** argv, const gui::GuiOptions& options,
               shell::DeviceSetup& devices);

int Run(int argc, char** argv, const gui::GuiOptions& options,
        std::unique_ptr<shell::DeviceSetup> devices) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brevan_Inside"));
  // The desktop entry's name: Wayland compositors and task bars find the program's name and icon
  // by it.
  QGuiApplication::setDesktopFileName(QStringLiteral("brevan-inside"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/forms/app_icon.svg")));
  // The program lives in the tray: hiding its last window must not end it.
  QApplication::setQuitOnLastWindowClosed(false);

  try {
    return RunWindows(app, argc, argv, options, *devices);
  } catch (const std::exception& e) {
    QMessageBox::critical(nullptr, QStringLiteral("Brevan_Inside"), QString::fromUtf8(e.what()));
  } catch (...) {
    // Anything thrown that is not an exception object is shown with an empty message.
    QMessageBox::critical(nullptr, QStringLiteral("Brevan_Inside"), QString());
  }
  return 1;
}

int RunWindows(QApplication& app, int argc, char** argv, const gui::GuiOptions& options,
               shell::DeviceSetup& devices) {
  gui::StartSettings settings;
  settings.programPath = platform::CurrentProgramPath(argv[0]);
  settings.options.assign(argv + 1, argv + argc);
  // Caught from the start: a signal that comes while the windows are made ends the program the
  // orderly way once they are made, without running its loop. A message box up meanwhile (a
  // start-up error, which may have nobody to close it) is closed so that start-up goes on.
  gui::TnyxMainForm* signalled = nullptr;
  bool endBeforeLoop = false;
  gui::QuitOnSignal quitOnSignal([&signalled, &endBeforeLoop] {
    if (signalled) {
      signalled->close();
      return;
    }
    endBeforeLoop = true;
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  auto mainForm = std::make_unique<gui::TnyxMainForm>(settings);
  signalled = mainForm.get();
  auto infoForm = std::make_unique<gui::TnyxInfoForm>();
  auto bvLinkForm = std::make_unique<gui::TnyxFormBvLink>();
  mainForm->AttachWindows(infoForm.get(), bvLinkForm.get());
  // The close image ends the program the way the main window's close does.
  bvLinkForm->SetApplicationEnd([form = mainForm.get()] { form->close(); });

  if (!mainForm->EndRequested()) {
    gui::TnyxMainForm* form = mainForm.get();
    platform::SendTrace(devices.StartEvents(
        {[&app](platform::DeviceEventSource& source, std::function<void()> onReady) {
           // A source without a descriptor collects what the thread's window messages brought
           // (Windows, where Qt dispatches them): it is read on a short timer.
           if (source.Fd() < 0) {
             auto* timer = new QTimer(&app);
             QObject::connect(timer, &QTimer::timeout, &app,
                              [onReady = std::move(onReady)] { onReady(); });
             timer->start(std::chrono::milliseconds(200));
             return;
           }
           auto* notifier = new QSocketNotifier(source.Fd(), QSocketNotifier::Read, &app);
           QObject::connect(notifier, &QSocketNotifier::activated, &app,
                            [onReady = std::move(onReady)] { onReady(); });
         },
         [&app](std::uint32_t delayMs, std::function<void()> fn) {
           QTimer::singleShot(std::chrono::milliseconds(delayMs), &app, std::move(fn));
         },
         [form](const platform::DeviceEvent& event) { form->OnDeviceChange(event); }}));
    if (options.engineering) mainForm->ShowEngineeringView();
  }
  const int status = endBeforeLoop ? 0 : app.exec();
  // The main window goes last: the other two may still be attached to it.
  bvLinkForm.reset();
  infoForm.reset();
  mainForm.reset();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (!platform::OpenClosedStandardStreams()) return 1;
  platform::ReturnCriticalErrorsToTheProgram();
  int exitCode = 0;
  const auto options = gui::ParseGuiOptions(argc, argv, exitCode);
  if (!options) return exitCode;
  platform::SetTraceEcho(options->trace);

  std::string error;
  auto devices = shell::DeviceSetup::Create(
      {options->simProfile, options->simScript, options->simFault}, &error);
  if (!devices) {
    std::cerr << "brevan-inside: " << error << "\n";
    return 2;
  }
  if (const std::string problem = gui::DisplayProblem(); !problem.empty()) {
    std::cerr << "brevan-inside: " << problem << "; use brevan-inside-cli on a text console\n";
    return 1;
  }
  platform::SetCurrentBackend(&devices->Backend());

  const int status = Run(argc, argv, *options, std::move(devices));
  platform::SetCurrentBackend(nullptr);
  return status;
}
