#pragma once
// The alert played when a code or a send receipt arrives on a page whose "启动回码语音提醒" box is
// ticked: a short two-note chime, made in code so the program carries no sound file.
#include <string>

namespace sms::receive {

// A complete WAV file: PCM, mono, 11025 samples per second, 16 bits, 18990 bytes of samples.
const std::string& CodeAlertSound();

}  // namespace sms::receive
