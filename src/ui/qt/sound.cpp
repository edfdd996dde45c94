#include "ui/qt/sound.h"

#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>

namespace sms::ui {

WavPlayer::WavPlayer(QObject* parent) : QObject(parent) {}

WavPlayer::~WavPlayer() {
  // The effect may still read the file: stop and destroy it before the file goes.
  delete effect_;
  effect_ = nullptr;
}

void WavPlayer::Play(const std::string& wav_bytes) {
  if (wav_bytes.empty()) return;
  delete effect_;
  effect_ = nullptr;
  auto file = std::make_unique<QTemporaryFile>(QStringLiteral("smsclient-XXXXXX.wav"));
  if (!file->open()) return;
  if (file->write(wav_bytes.data(), qint64(wav_bytes.size())) != qint64(wav_bytes.size())) return;
  file->flush();
  file_ = std::move(file);
  effect_ = new QSoundEffect(this);
  effect_->setSource(QUrl::fromLocalFile(file_->fileName()));
  effect_->setLoopCount(1);
  effect_->play();
}

}  // namespace sms::ui
