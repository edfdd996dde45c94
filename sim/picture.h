#pragma once
// Pictures the simulator serves: the captcha and the payment picture. Drawn by our own code
// with a small bitmap font and written as PNG (zlib for the compression).

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace platform_sim {

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3

  Canvas(int w, int h, std::uint32_t background);
  void Set(int x, int y, std::uint32_t colour);  // 0xRRGGBB; outside the canvas does nothing
  void FillRect(int x, int y, int w, int h, std::uint32_t colour);
  void Line(int x0, int y0, int x1, int y1, std::uint32_t colour);
  // Draws one glyph of the font (digits and upper-case letters; others draw nothing) with its
  // top-left corner at (x, y), each font pixel a scale x scale square.
  void Glyph(char c, int x, int y, int scale, std::uint32_t colour);
  void Text(std::string_view text, int x, int y, int scale, std::uint32_t colour);
};

// Width and height of the font's glyph cell in font pixels.
constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Whether the font has a glyph for c.
bool HasGlyph(char c);

// An 8-bit RGB PNG of the canvas.
std::string EncodePng(const Canvas& canvas);

// The characters captchas are made of: digits and upper-case letters that cannot be mistaken
// for each other.
extern const std::string_view kCaptchaAlphabet;
std::string MakeCaptchaText(std::mt19937& rng, int length = 5);
// The captcha picture of a text: jittered glyphs over noise lines.
std::string CaptchaPng(std::string_view text, std::mt19937& rng);
// The payment picture behind U_AliPic: a code-like square pattern and a caption.
std::string PaymentPng();

}  // namespace platform_sim
