// The desktop main window and its two other windows on a simulated reader, offscreen, with
// pauses on a virtual clock, the pass sound recorded instead of played, and a private folder
// standing in for the program folder and the working folder's sys/.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "device/tag_dump.h"
#include "gui/bv_link_form.h"
#include "gui/info_form.h"
#include "gui/main_form.h"
#include "platform/sim/sim_backend.h"
#include "tests/support/virtual_loop.h"
#include "ui_main_form.h"

namespace brevan::testing {

class RecordingSound : public gui::PassSound {
 public:
  RecordingSound(int* plays, int* opens) : plays_(plays), opens_(opens) {}
  void Open(const QString& file) override {
    opened_ = file;
    ++*opens_;
  }
  bool IsOpen() const override { return !opened_.isEmpty(); }
  void Play() override { ++*plays_; }

 private:
  int* plays_;
  int* opens_;
  QString opened_;
};

class GuiFixture : public ::testing::Test {
 protected:
  GuiFixture() : sim([this] { return loop.Now(); }) {
    platform::SetCurrentBackend(&sim);
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brevan-gui-test-XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(dir / "sys");
    device::SetTagDumpPath((dir / "123.bin").string());
  }
  ~GuiFixture() override {
    bvLink.reset();
    info.reset();
    form.reset();
    // Objects the windows handed to deleteLater go now, not with the application.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    device::SetTagDumpPath("");
    platform::SetCurrentBackend(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Creates the three windows in the entry's order; start-up leaves out the temporary copy,
  // the service thread and the single-instance lock unless a test asks for them.
  void CreateWindows(bool startService = false) {
    gui::StartSettings settings;
    settings.programPath = (dir / "brevan-inside").string();
    settings.deploy = false;
    settings.sysFolder = (dir / "sys").string() + "/";
    settings.startService = startService;
    settings.singleInstance = false;
    settings.createPauseMs = 0;
    form = std::make_unique<gui::TnyxMainForm>(settings);
    form->SetPassSound(std::make_unique<RecordingSound>(&plays, &opens));
    // A desktop with a notification area unless a test takes it away.
    form->Tray().SetAvailabilityCheck([this] { return trayAvailable; });
    info = std::make_unique<gui::TnyxInfoForm>();
    bvLink = std::make_unique<gui::TnyxFormBvLink>();
    form->AttachWindows(info.get(), bvLink.get());
    // Detection pauses advance the virtual clock instead of waiting.
    platform::SetCurrentMainLoop(&loop);
  }

  std::string Add(const std::string& profile) {
    return sim.AddReader(*platform::sim::FindSimProfile(profile));
  }
  void WritePassWav() { std::ofstream(dir / "sys" / "pass.wav") << "RIFF"; }

  VirtualLoop loop;
  platform::sim::SimBackend sim;
  std::filesystem::path dir;
  int plays = 0;
  int opens = 0;
  bool trayAvailable = true;
  std::unique_ptr<gui::TnyxMainForm> form;
  std::unique_ptr<gui::TnyxInfoForm> info;
  std::unique_ptr<gui::TnyxFormBvLink> bvLink;
};

// The three windows made before each test, with the main window's controls at hand.
class MainWindowFixture : public GuiFixture {
 protected:
  void SetUp() override { CreateWindows(); }
  Ui::TnyxMainForm& ui() { return form->ui(); }
};

}  // namespace brevan::testing
