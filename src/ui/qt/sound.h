// Plays WAV bytes once through QSoundEffect. QSoundEffect reads only files or resources, so the
// bytes go to a temporary file first. Without an audio device nothing is heard and nothing fails.
#pragma once

#include <QObject>

#include <memory>
#include <string>

class QSoundEffect;
class QTemporaryFile;

namespace sms::ui {

class WavPlayer : public QObject {
  Q_OBJECT
 public:
  explicit WavPlayer(QObject* parent = nullptr);
  ~WavPlayer() override;
  // Call on the GUI thread. A new sound replaces one still playing.
  void Play(const std::string& wav_bytes);

 private:
  std::unique_ptr<QTemporaryFile> file_;
  QSoundEffect* effect_ = nullptr;
};

}  // namespace sms::ui
