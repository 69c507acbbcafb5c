// icongen OUTPUT.ico: draws TrackBeacon's icon, a beacon sending out two
// waves, and writes it in the eight forms the program carries: 32x32 and 16x16
// at 4 bits per pixel; 48x48, 32x32 and 16x16 at 8; the same three at 32 with
// alpha. Runs on the build machine, so the artwork is code that can be read.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace {

struct Rgba {
    double r, g, b, a;  // straight (not premultiplied), 0..1
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kBeacon{0.95, 0.55, 0.10, 1};  // orange lamp
constexpr Rgba kWave{0.15, 0.45, 0.85, 1};    // blue waves
constexpr Rgba kBase{0.25, 0.25, 0.30, 1};    // dark stand

// The artwork in a unit square, y down: what colour a point has.
Rgba Paint(double x, double y)
{
    const double dx = x - 0.5;
    const double dy = y - 0.62;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (y > 0.80 && y < 0.95 && std::fabs(dx) < 0.22) {
        return kBase;
    }
    if (distance < 0.13) {
        return kBeacon;
    }
    // Two arcs above the lamp, each a ring cut to an upward wedge.
    const bool upward = dy < 0 && std::fabs(dx) < -dy * 1.6;
    if (upward && ((distance > 0.22 && distance < 0.30) || (distance > 0.38 && distance < 0.46))) {
        return kWave;
    }
    return kClear;
}

// The image at size x size, each pixel the mean of 4x4 samples.
std::vector<Rgba> Render(int size)
{
    constexpr int kSamples = 4;
    std::vector<Rgba> pixels(static_cast<std::size_t>(size * size));
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba c = Paint((px + (sx + 0.5) / kSamples) / size, (py + (sy + 0.5) / kSamples) / size);
                    sum.r += c.r * c.a;
                    sum.g += c.g * c.a;
                    sum.b += c.b * c.a;
                    sum.a += c.a;
                }
            }
            Rgba& out = pixels[static_cast<std::size_t>(py * size + px)];
            out.a = sum.a / (kSamples * kSamples);
            if (sum.a > 0) {
                out.r = sum.r / sum.a;
                out.g = sum.g / sum.a;
                out.b = sum.b / sum.a;
            }
        }
    }
    return pixels;
}

using Palette = std::vector<std::array<std::uint8_t, 3>>;  // r, g, b

// The 16 colours of the standard Windows 4-bit palette. Images use only
// the greys and the bright colours: by plain distance the orange lamp would
// come out olive and the stand navy.
constexpr std::array<std::size_t, 9> kUsable4BitColours = {0, 7, 8, 9, 10, 11, 12, 14, 15};

Palette StandardPalette16()
{
    return {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},   {0, 0, 128},   {128, 0, 128},
            {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
}

// A 6x6x6 colour cube and a grey ramp: 256 colours.
Palette Palette256()
{
    Palette palette;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                palette.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                                   static_cast<std::uint8_t>(b * 51)});
            }
        }
    }
    while (palette.size() < 256) {
        const auto grey = static_cast<std::uint8_t>((palette.size() - 216) * 255 / 39);
        palette.push_back({grey, grey, grey});
    }
    return palette;
}

std::uint8_t Channel(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

std::size_t Nearest(const Palette& palette, const Rgba& c)
{
    std::vector<std::size_t> candidates;
    if (palette.size() == 16) {
        candidates.assign(kUsable4BitColours.begin(), kUsable4BitColours.end());
    } else {
        for (std::size_t i = 0; i < palette.size(); ++i) {
            candidates.push_back(i);
        }
    }
    std::size_t best = candidates.front();
    long bestDistance = 0x7FFFFFFF;
    for (const std::size_t i : candidates) {
        const long dr = palette[i][0] - Channel(c.r);
        const long dg = palette[i][1] - Channel(c.g);
        const long db = palette[i][2] - Channel(c.b);
        const long distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

class Bytes {
public:
    void U8(std::uint32_t v) { data_.push_back(static_cast<std::uint8_t>(v)); }
    void U16(std::uint32_t v) { U8(v & 0xFF); U8(v >> 8); }
    void U32(std::uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
    void PadTo4(std::size_t rowStart) { while ((data_.size() - rowStart) % 4 != 0) U8(0); }
    std::size_t Size() const { return data_.size(); }
    const std::vector<std::uint8_t>& Data() const { return data_; }
    void Append(const Bytes& other) { data_.insert(data_.end(), other.data_.begin(), other.data_.end()); }

private:
    std::vector<std::uint8_t> data_;
};

// One icon image: BITMAPINFOHEADER (height doubled for the mask), palette,
// colour rows bottom-up, then the 1-bit AND mask (1 = transparent).
Bytes EncodeImage(int size, int bitCount)
{
    const std::vector<Rgba> pixels = Render(size);
    const Palette palette = bitCount == 4 ? StandardPalette16() : bitCount == 8 ? Palette256() : Palette{};
    const auto transparent = [](const Rgba& c) { return c.a < 0.5; };

    Bytes image;
    image.U32(40);
    image.U32(static_cast<std::uint32_t>(size));
    image.U32(static_cast<std::uint32_t>(size * 2));
    image.U16(1);
    image.U16(static_cast<std::uint32_t>(bitCount));
    for (int i = 0; i < 6; ++i) {
        image.U32(0);  // no compression, sizes and colour counts implied
    }
    for (const auto& colour : palette) {
        image.U8(colour[2]);
        image.U8(colour[1]);
        image.U8(colour[0]);
        image.U8(0);
    }
    for (int y = size - 1; y >= 0; --y) {
        const std::size_t rowStart = image.Size();
        std::uint32_t nibbles = 0;
        for (int x = 0; x < size; ++x) {
            const Rgba& c = pixels[static_cast<std::size_t>(y * size + x)];
            if (bitCount == 32) {
                image.U8(Channel(c.b));
                image.U8(Channel(c.g));
                image.U8(Channel(c.r));
                image.U8(Channel(c.a));
                continue;
            }
            const auto index = static_cast<std::uint32_t>(transparent(c) ? 0 : Nearest(palette, c));
            if (bitCount == 8) {
                image.U8(index);
            } else if (x % 2 == 0) {
                nibbles = index << 4;
            } else {
                image.U8(nibbles | index);
            }
        }
        image.PadTo4(rowStart);
    }
    for (int y = size - 1; y >= 0; --y) {
        const std::size_t rowStart = image.Size();
        for (int x = 0; x < size; x += 8) {
            std::uint32_t bits = 0;
            for (int bit = 0; bit < 8; ++bit) {
                if (transparent(pixels[static_cast<std::size_t>(y * size + x + bit)])) {
                    bits |= 0x80u >> bit;
                }
            }
            image.U8(bits);
        }
        image.PadTo4(rowStart);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: icongen OUTPUT.ico\n");
        return 2;
    }
    struct Form {
        int size;
        int bitCount;
    };
    constexpr Form kForms[] = {{32, 4}, {16, 4}, {48, 8}, {32, 8}, {16, 8}, {48, 32}, {32, 32}, {16, 32}};
    constexpr std::uint32_t kDirectoryBytes = 6;
    constexpr std::uint32_t kEntryBytes = 16;

    Bytes directory;
    Bytes images;
    directory.U16(0);
    directory.U16(1);  // icon
    directory.U16(std::size(kForms));
    std::uint32_t offset = kDirectoryBytes + kEntryBytes * static_cast<std::uint32_t>(std::size(kForms));
    for (const Form& form : kForms) {
        const Bytes image = EncodeImage(form.size, form.bitCount);
        directory.U8(static_cast<std::uint32_t>(form.size));
        directory.U8(static_cast<std::uint32_t>(form.size));
        directory.U8(form.bitCount == 4 ? 16 : 0);  // colour count, 0 for 256 or more
        directory.U8(0);
        directory.U16(1);
        directory.U16(static_cast<std::uint32_t>(form.bitCount));
        directory.U32(static_cast<std::uint32_t>(image.Size()));
        directory.U32(offset);
        offset += static_cast<std::uint32_t>(image.Size());
        images.Append(image);
    }
    directory.Append(images);

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(directory.Data().data()),
              static_cast<std::streamsize>(directory.Size()));
    return out ? 0 : 1;
}
