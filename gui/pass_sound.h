// The pass sound's player: opened once on a WAV file, played from the start on request.
#pragma once

#include <QString>
#include <memory>

namespace brevan::gui {

class PassSound {
 public:
  virtual ~PassSound() = default;
  virtual void Open(const QString& wavFile) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Play() = 0;
};

// Plays through Qt Multimedia's sound effect, which reads a WAV without a media pipeline.
std::unique_ptr<PassSound> MakeSoundEffectPlayer();

}  // namespace brevan::gui
