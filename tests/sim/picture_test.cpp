/*
 * Tests the PNG writer, captcha text and glyph drawing, and the payment picture by decoding their
 * output with a small zlib-based reader. Decode walks the chunks, checks each CRC, takes size and
 * format from IHDR, joins the IDAT data and inflates it into raw scanlines. The tests then read
 * pixels straight out of those scanlines. They also compare glyph bitmaps pairwise to show that
 * the captcha characters stay distinguishable.
 */
#include "picture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <set>
#include <string_view>

using namespace platform_sim;

namespace {

// Reads the unsigned 32-bit big-endian value that starts at `at`; the caller must leave four bytes
// after it.
std::uint32_t BigEndian(const std::string& s, size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

struct DecodedPng {
  bool ok = false;
  std::uint32_t width = 0, height = 0;
  std::string pixels;  // raw scanlines with their filter bytes
};

// Walks the chunks, checks every CRC and inflates the image data.
DecodedPng Decode(const std::string& png) {
  DecodedPng out;
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return out;
  std::string idat;
  size_t pos = 8;
  bool ended = false;
  // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so it occupies 12 +
  // len bytes; the walk stops once fewer than 12 bytes remain.
  while (pos + 12 <= png.size()) {
    std::uint32_t len = BigEndian(png, pos);
    if (pos + 12 + len > png.size()) return out;
    std::string type = png.substr(pos + 4, 4);
    // The CRC covers the type and the data (len + 4 bytes) but not the length field.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(png.data() + pos + 4), len + 4);
    if (crc != BigEndian(png, pos + 8 + len)) return out;
    if (type == "IHDR") {
      out.width = BigEndian(png, pos + 8);
      out.height = BigEndian(png, pos + 12);
      // Bytes 16 and 17 of the IHDR chunk are bit depth and colour type; only 8-bit truecolour RGB
      // (type 2) is accepted, since the size below assumes 3 bytes a pixel.
      if (png[pos + 16] != 8 || png[pos + 17] != 2) return out;
    } else if (type == "IDAT") {
      idat += png.substr(pos + 8, len);
    } else if (type == "IEND") {
      ended = true;
    }
    pos += 12 + len;
  }
  // Each scanline is one filter byte plus 3 bytes per pixel; for the 7 by 3 canvas that is (21 +
  // 1) * 3 = 66 bytes.
  uLongf size = (out.width * 3 + 1) * out.height;
  out.pixels.resize(size);
  // A missing IEND, or image data that does not inflate, leaves ok false.
  if (!ended || uncompress(reinterpret_cast<Bytef*>(out.pixels.data()), &size,
                           reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK) {
    return out;
  }
  // Inflated data shorter than the expected scanlines also fails, because uncompress reports the
  // length it actually wrote in `size`.
  out.ok = size == out.pixels.size();
  return out;
}

TEST(Png, EncodesAValidImageWithItsPixels) {
  Canvas c(7, 3, 0x102030);
  c.Set(6, 2, 0xABCDEF);
  c.Set(7, 0, 0xFFFFFF);  // outside: ignored
  DecodedPng d = Decode(EncodePng(c));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 7u);
  EXPECT_EQ(d.height, 3u);
  const size_t stride = 7 * 3 + 1;
  EXPECT_EQ(d.pixels.substr(1, 3), "\x10\x20\x30");
  // Pixel (6, 2) sits at row offset 2 * 22 = 44, plus 1 for the filter byte, plus 6 * 3 = 18,
  // giving byte 63.
  EXPECT_EQ(d.pixels.substr(2 * stride + 1 + 6 * 3, 3), "\xAB\xCD\xEF");
  EXPECT_EQ(d.pixels[stride], '\0') << "each scanline starts with filter type none";
}

TEST(Captcha, TextsUseTheAlphabetAndEveryCharacterHasAGlyph) {
  std::mt19937 rng(1);
  for (char c : kCaptchaAlphabet) EXPECT_TRUE(HasGlyph(c)) << c;
  for (int i = 0; i < 50; ++i) {
    std::string t = MakeCaptchaText(rng);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t.find_first_not_of(kCaptchaAlphabet), std::string::npos) << t;
  }
  DecodedPng d = Decode(CaptchaPng("AB2CD", rng));
  ASSERT_TRUE(d.ok);
  EXPECT_GT(d.width, d.height);
}

TEST(Captcha, LeavesOutCharactersPeopleConfuse) {
  // Typed without case, so a lower-case look-alike (l, o, q, g) rules out its capital too.
  for (char c : std::string_view("0189BGILOQ")) {
    EXPECT_EQ(kCaptchaAlphabet.find(c), std::string_view::npos) << c;
  }
  // The glyphs of the characters kept differ in at least two font pixels from one another.
  auto bits = [](char c) {
    Canvas canvas(kGlyphWidth, kGlyphHeight, 0xFFFFFF);
    canvas.Glyph(c, 0, 0, 1, 0x000000);
    return canvas.rgb;
  };
  for (char a : kCaptchaAlphabet) {
    for (char b : kCaptchaAlphabet) {
      // Compares each unordered pair once and skips a character against itself.
      if (a >= b) continue;
      auto x = bits(a), y = bits(b);
      int differ = 0;
      // With black ink on white every channel agrees, so only the red byte of each pixel (every
      // third byte) is compared.
      for (size_t i = 0; i < x.size(); i += 3) differ += x[i] != y[i];
      EXPECT_GE(differ, 2) << a << " " << b;
    }
  }
}

TEST(Captcha, DifferentTextsDrawDifferentInk) {
  // Without noise and jitter the glyphs alone must tell texts apart.
  auto ink = [](const std::string& text) {
    Canvas c(6 * 6 * 2, 7 * 2, 0xFFFFFF);
    c.Text(text, 0, 0, 2, 0x000000);
    return c.rgb;
  };
  std::set<std::vector<std::uint8_t>> seen;
  // insert fails on a bitmap already seen, so two characters that draw identically would be
  // reported.
  for (char ch : kCaptchaAlphabet) EXPECT_TRUE(seen.insert(ink(std::string(1, ch))).second) << ch;
}

TEST(PaymentPicture, IsAValidPng) {
  DecodedPng d = Decode(PaymentPng());
  ASSERT_TRUE(d.ok);
  EXPECT_GT(d.width, 100u);
}

}  // namespace
