/*
 * Draws small RGB images in memory and writes them as PNG data. Canvas keeps width × height × 3
 * bytes in row-major order, and every drawing call ends in Set, which drops points that fall off
 * the canvas, so shapes may overrun the edges. Glyph and Text render the 5 × 7 bitmap font.
 * CaptchaPng combines noise lines, jittered glyphs and speckles for a given text, and PaymentPng
 * draws a fixed pattern shaped like a square code. EncodePng is the single output path for both
 * images.
 */
#include "picture.h"

#include <zlib.h>

#include <array>
#include <cstdlib>

namespace platform_sim {
namespace {

// 5 x 7 glyphs, one text row per font row, '#' = ink.
struct GlyphRows {
  char c;
  std::array<const char*, 7> rows;
};

// Covers digits and upper-case letters only; any other character, space included, has no glyph and
// leaves its cell blank.
constexpr GlyphRows kFont[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
};

// Linear search over kFont, returning nullptr for a character without a glyph.
const GlyphRows* FindGlyph(char c) {
  for (const auto& g : kFont) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

// Most significant byte first, as PNG stores its integers.
void PutBigEndian(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// Writes a PNG chunk: data length, four-byte type, data, then a CRC-32 over the type and data but
// not the length.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

// Without the characters people mistake for one another in these glyphs: 0/O/Q, 1/I/L, 8/B, 9/G
// (the client compares without case, so lower-case look-alikes such as l, o, q and g count too).
const std::string_view kCaptchaAlphabet = "234567ACDEFHJKMNPRSTUVWXYZ";

// Colours are 0xRRGGBB; the buffer is sized before FillRect paints every pixel with the
// background.
Canvas::Canvas(int w, int h, std::uint32_t background) : width(w), height(h) {
  rgb.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  FillRect(0, 0, w, h, background);
}

void Canvas::Set(int x, int y, std::uint32_t colour) {
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  // Three bytes per pixel in row-major order: on a 10-wide canvas, pixel (2, 1) starts at (1 × 10
  // + 2) × 3 = 36.
  size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  rgb[i] = static_cast<std::uint8_t>(colour >> 16);
  rgb[i + 1] = static_cast<std::uint8_t>(colour >> 8);
  rgb[i + 2] = static_cast<std::uint8_t>(colour);
}

void Canvas::FillRect(int x, int y, int w, int h, std::uint32_t colour) {
  for (int yy = y; yy < y + h; ++yy) {
    for (int xx = x; xx < x + w; ++xx) Set(xx, yy, colour);
  }
}

// Integer Bresenham line with both endpoints drawn; err carries the step decision, so x, y or both
// advance on each pass.
void Canvas::Line(int x0, int y0, int x1, int y1, std::uint32_t colour) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Set(x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Each ink cell of the glyph becomes a scale × scale square, offset from the top-left corner at
// (x, y).
void Canvas::Glyph(char c, int x, int y, int scale, std::uint32_t colour) {
  const GlyphRows* g = FindGlyph(c);
  if (g == nullptr) return;
  for (int row = 0; row < kGlyphHeight; ++row) {
    for (int col = 0; col < kGlyphWidth; ++col) {
      if (g->rows[static_cast<size_t>(row)][col] == '#') {
        FillRect(x + col * scale, y + row * scale, scale, scale, colour);
      }
    }
  }
}

void Canvas::Text(std::string_view text, int x, int y, int scale, std::uint32_t colour) {
  for (char c : text) {
    Glyph(c, x, y, scale, colour);
    // Advances by the glyph width plus one blank column, all scaled; for 5-column glyphs at scale
    // 3 that is 18 pixels.
    x += (kGlyphWidth + 1) * scale;
  }
}

bool HasGlyph(char c) { return FindGlyph(c) != nullptr; }

std::string EncodePng(const Canvas& canvas) {
  std::string raw;
  size_t stride = static_cast<size_t>(canvas.width) * 3;
  // Each PNG scanline is one filter byte followed by the row's RGB bytes.
  raw.reserve((stride + 1) * static_cast<size_t>(canvas.height));
  for (int y = 0; y < canvas.height; ++y) {
    raw += '\0';  // filter type None
    raw.append(reinterpret_cast<const char*>(canvas.rgb.data()) + static_cast<size_t>(y) * stride, stride);
  }
  // compressBound gives the worst-case output size, and the buffer is cut to the real size after
  // compress2 rewrites packed_size; a compression failure gives an empty string.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_BEST_SPEED) != Z_OK) {
    return {};
  }
  packed.resize(packed_size);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  // IHDR holds the width, the height, 8 bits per sample, RGB colour and the default compression,
  // filter and interlace values.
  PutBigEndian(ihdr, static_cast<std::uint32_t>(canvas.width));
  PutBigEndian(ihdr, static_cast<std::uint32_t>(canvas.height));
  ihdr += '\x08';  // bit depth
  ihdr += '\x02';  // colour type: RGB
  ihdr += '\0';    // compression
  ihdr += '\0';    // filter method
  ihdr += '\0';    // no interlace
  PutChunk(png, "IHDR", ihdr);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}

std::string MakeCaptchaText(std::mt19937& rng, int length) {
  // Each character is drawn independently and uniformly from kCaptchaAlphabet.
  std::uniform_int_distribution<size_t> pick(0, kCaptchaAlphabet.size() - 1);
  std::string text;
  for (int i = 0; i < length; ++i) text += kCaptchaAlphabet[pick(rng)];
  return text;
}

std::string CaptchaPng(std::string_view text, std::mt19937& rng) {
  constexpr int kScale = 3;
  // Each character gets a cell of the glyph width plus two columns, scaled: 21 pixels for 5-column
  // glyphs. Four characters make a canvas 12 + 84 = 96 wide and 7 × 3 + 16 = 37 high.
  constexpr int kCell = (kGlyphWidth + 2) * kScale;
  const int width = 12 + kCell * static_cast<int>(text.size());
  const int height = kGlyphHeight * kScale + 16;
  Canvas canvas(width, height, 0xF4F1E8);
  std::uniform_int_distribution<int> x_any(0, width - 1), y_any(0, height - 1);
  std::uniform_int_distribution<int> jitter(-3, 3);
  std::uniform_int_distribution<std::uint32_t> dark(0, 0x60);
  // Red and green fall between 0 and 0x60 and blue between 0x40 and 0xA0, keeping glyph colours
  // dark against the light background.
  auto dark_colour = [&] { return (dark(rng) << 16) | (dark(rng) << 8) | (dark(rng) + 0x40); };
  for (int i = 0; i < 6; ++i) {
    canvas.Line(x_any(rng), y_any(rng), x_any(rng), y_any(rng), 0xB0B0C8);
  }
  for (size_t i = 0; i < text.size(); ++i) {
    // Glyphs move by up to 3 pixels each way; the 6-pixel left and 8-pixel top offsets keep a
    // shifted glyph on the canvas.
    canvas.Glyph(text[i], 6 + static_cast<int>(i) * kCell + jitter(rng), 8 + jitter(rng), kScale,
                 dark_colour());
  }
  // One grey speckle per 25 pixels of area, drawn over the glyphs: a 96 × 37 canvas gets 142.
  for (int i = 0; i < width * height / 25; ++i) canvas.Set(x_any(rng), y_any(rng), 0x9090A0);
  return EncodePng(canvas);
}

// Builds the same image on every call because its generator has a fixed seed. The code area is 25
// modules of 8 pixels plus 16-pixel margins, 232 pixels square, with 40 more pixels below it for a
// caption.
std::string PaymentPng() {
  constexpr int kModules = 25;
  constexpr int kModule = 8;
  constexpr int kMargin = 16;
  const int side = kMargin * 2 + kModules * kModule;
  Canvas canvas(side, side + 40, 0xFFFFFF);
  // A fixed pseudo-random module pattern with the three corner markers of a square code; it is
  // a stand-in the client can show, not a payable code.
  std::mt19937 rng(20240101u);
  std::bernoulli_distribution ink(0.5);
  auto module = [&](int mx, int my, bool on) {
    canvas.FillRect(kMargin + mx * kModule, kMargin + my * kModule, kModule, kModule,
                    on ? 0x1677FF : 0xFFFFFF);
  };
  for (int my = 0; my < kModules; ++my) {
    for (int mx = 0; mx < kModules; ++mx) module(mx, my, ink(rng));
  }
  // Draws a 7 × 7 ring with a 3 × 3 core and paints a one-module border around it white, clearing
  // the random modules next to the marker.
  auto marker = [&](int mx, int my) {
    for (int y = -1; y < 8; ++y) {
      for (int x = -1; x < 8; ++x) {
        bool ring = x == 0 || y == 0 || x == 6 || y == 6;
        bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
        bool inside = x >= 0 && y >= 0 && x <= 6 && y <= 6;
        module(mx + x, my + y, inside && (ring || core));
      }
    }
  };
  marker(0, 0);
  marker(kModules - 7, 0);
  marker(0, kModules - 7);
  // Centres the eight-character caption: 8 × 6 × 3 = 144 pixels wide, so x = (232 − 144) / 2 = 44.
  canvas.Text("DEMO PAY", (side - 8 * 6 * 3) / 2, side + 4, 3, 0x1677FF);
  return EncodePng(canvas);
}

}  // namespace platform_sim
