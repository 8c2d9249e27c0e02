/*
 * Wraps a QSoundEffect behind PassSound, made by MakeSoundEffectPlayer; Open sets the source and
 * marks the player open.
 */
#include "gui/pass_sound.h"

#include <QSoundEffect>
#include <QUrl>

namespace brevan::gui {
namespace {

class SoundEffectPlayer : public PassSound {
 public:
  void Open(const QString& wavFile) override {
    effect_.setSource(QUrl::fromLocalFile(wavFile));
    open_ = true;
  }
  bool IsOpen() const override { return open_; }
  void Play() override {
    // Stopping first makes a sound that is still playing start again from the beginning.
    effect_.stop();
    effect_.play();
  }

 private:
  QSoundEffect effect_;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<PassSound> MakeSoundEffectPlayer() {
  return std::make_unique<SoundEffectPlayer>();
}

}  // namespace brevan::gui
