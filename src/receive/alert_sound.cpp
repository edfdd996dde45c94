#include "receive/alert_sound.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace sms::receive {
namespace {

constexpr std::uint32_t kRate = 11025;
constexpr std::uint32_t kDataBytes = 18990;  // 9495 samples, about 0.86 s
constexpr std::uint32_t kSamples = kDataBytes / 2;

void PutLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string Build() {
  std::string wav;
  wav.reserve(44 + kDataBytes);
  wav += "RIFF";
  PutLe(wav, 36 + kDataBytes, 4);
  wav += "WAVEfmt ";
  PutLe(wav, 16, 4);         // size of the format chunk
  PutLe(wav, 1, 2);          // PCM
  PutLe(wav, 1, 2);          // mono
  PutLe(wav, kRate, 4);      // samples per second
  PutLe(wav, kRate * 2, 4);  // bytes per second
  PutLe(wav, 2, 2);          // bytes per sample frame
  PutLe(wav, 16, 2);         // bits per sample
  wav += "data";
  PutLe(wav, kDataBytes, 4);

  // Two bell-like notes (E6 then A6) that fade out, with a soft octave overtone; the short
  // attack ramp keeps the start from clicking and the tail fades to silence before the end.
  const double notes[] = {1318.51, 1760.0};
  const std::uint32_t split = kSamples * 2 / 5;
  for (std::uint32_t i = 0; i < kSamples; ++i) {
    const bool second = i >= split;
    const double t = double(second ? i - split : i) / kRate;
    const double f = notes[second ? 1 : 0];
    const double attack = std::min(1.0, t / 0.005);
    const double decay = std::exp(-t * (second ? 5.0 : 7.0));
    const double end = std::min(1.0, double(kSamples - i) / (0.02 * kRate));
    const double v =
        attack * decay * end *
        (std::sin(2 * std::numbers::pi * f * t) + 0.25 * std::sin(4 * std::numbers::pi * f * t));
    const auto sample = static_cast<std::int16_t>(std::lround(v * 0.45 * 32767 / 1.25));
    PutLe(wav, static_cast<std::uint16_t>(sample), 2);
  }
  return wav;
}

}  // namespace

const std::string& CodeAlertSound() {
  static const std::string wav = Build();
  return wav;
}

}  // namespace sms::receive
