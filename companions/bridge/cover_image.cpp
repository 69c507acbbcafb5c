/*
 * Turns a player's thumbnail bytes into a PNG by way of Windows' imaging component (WIC).
 * MakeCover builds a chain of WIC sources, each reading from the one before: stream, decoder,
 * first frame, converter to BGRA, then a clipper and a scaler where they are needed. The chain is
 * lazy, so pixels flow only when BandedArt copies them or EncodePng writes them, and the caller's
 * bytes and every stage must live until then. TransparentPng feeds a picture of one pixel to the
 * same EncodePng.
 */
#include "cover_image.h"

#include "com_ref.h"
#include "cover_band.h"

#include <windows.h>
#include <wincodec.h>

#include <algorithm>

namespace {

// One byte each for blue, green, red and alpha, the 32bppBGRA format that every stage after the
// converter works in.
constexpr std::uint32_t kBytesPerPixel = 4;

ComRef<IWICImagingFactory> ImagingFactory()
{
    // Made anew for each call, so no factory is shared between threads or outlives the caller's
    // COM apartment.
    ComRef<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Receive())))) {
        // The empty reference is the only sign of failure, which both callers test before they use
        // the factory.
        factory.Reset();
    }
    return factory;
}

// The picture as PNG, 32-bit with alpha, its bytes read back from memory.
std::expected<std::vector<std::uint8_t>, CoverProblem> EncodePng(IWICImagingFactory& factory,
                                                                 IWICBitmapSource& picture)
{
    ComRef<IStream> memory;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    UINT widthPixels = 0;
    UINT heightPixels = 0;
    // Read and written by SetPixelFormat: the encoder puts back the format it will really take, so
    // it is compared again afterwards. Without that, WriteSource could store pixels in another
    // layout.
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    // The order is WIC's own: the encoder is initialised before it makes a frame, size and format
    // are set before the pixels, and the frame is committed before the encoder. The chain stops at
    // the first failure, and without the last commit the PNG is not complete.
    const bool encoded =
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, memory.Receive())) &&
        SUCCEEDED(factory.CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.Receive())) &&
        SUCCEEDED(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(frame.Receive(), nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(picture.GetSize(&widthPixels, &heightPixels)) &&
        SUCCEEDED(frame->SetSize(widthPixels, heightPixels)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
        IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) && SUCCEEDED(frame->WriteSource(&picture, nullptr)) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    // This is the stream's own block, not a copy. The stream was created with TRUE and frees the
    // block on its last release, so it is not freed here.
    HGLOBAL block = nullptr;
    if (!encoded || FAILED(GetHGlobalFromStream(memory.get(), &block))) {
        return std::unexpected(CoverProblem::NoImaging);
    }
    // The length comes from the stream, since the memory block may be larger than what was written
    // to it.
    STATSTG about{};
    if (FAILED(memory->Stat(&about, STATFLAG_NONAME))) {
        return std::unexpected(CoverProblem::NoImaging);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    if (bytes == nullptr) {
        return std::unexpected(CoverProblem::NoImaging);
    }
    std::vector<std::uint8_t> png(bytes, bytes + about.cbSize.QuadPart);
    GlobalUnlock(block);
    return png;
}

// Where Spotify's band is there, the art's square within it.
std::optional<PixelRect> BandedArt(IWICBitmapSource& picture, std::uint32_t widthPixels, std::uint32_t heightPixels)
{
    // Asked before anything is copied, so that only a 300 x 300 picture pays for this extra
    // decoding; its buffer is 1200 x 300 = 360,000 bytes.
    if (widthPixels != kBandedSidePixels || heightPixels != kBandedSidePixels) {
        return std::nullopt;
    }
    const std::uint32_t strideBytes = widthPixels * kBytesPerPixel;
    std::vector<std::uint8_t> pixels(std::size_t{strideBytes} * heightPixels);
    // A failure here means only that no band was found; the picture goes on whole, and EncodePng
    // decides whether it can be had.
    if (FAILED(picture.CopyPixels(nullptr, strideBytes, static_cast<UINT>(pixels.size()), pixels.data()))) {
        return std::nullopt;
    }
    return SpotifyArtWithinBand({pixels.data(), widthPixels, heightPixels, strideBytes});
}

}  // namespace

std::expected<Cover, CoverProblem> MakeCover(std::span<const std::uint8_t> thumbnail)
{
    // Exactly 8 MB still passes. The bound also keeps the size within the DWORD that it is cast to
    // below.
    if (thumbnail.size() > kMaxThumbnailByteCount) {
        return std::unexpected(CoverProblem::TooLarge);
    }
    if (thumbnail.empty()) {
        return std::unexpected(CoverProblem::NotAnImage);
    }
    const ComRef<IWICImagingFactory> factory = ImagingFactory();
    if (!factory) {
        return std::unexpected(CoverProblem::NoImaging);
    }
    ComRef<IWICStream> input;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    ComRef<IWICFormatConverter> converter;
    // The stream reads the caller's memory in place, without a copy. The const_cast is there
    // because the call takes a non-const pointer; decoding only reads.
    if (FAILED(factory->CreateStream(input.Receive())) ||
        FAILED(input->InitializeFromMemory(const_cast<BYTE*>(thumbnail.data()), static_cast<DWORD>(thumbnail.size())))) {
        return std::unexpected(CoverProblem::NoImaging);
    }
    UINT widthPixels = 0;
    UINT heightPixels = 0;
    // Only the first frame counts, so an animated picture gives its first image. A side of zero is
    // refused here, which keeps the proportions below from dividing by zero.
    if (FAILED(factory->CreateDecoderFromStream(input.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.Receive())) ||
        FAILED(decoder->GetFrame(0, frame.Receive())) || FAILED(frame->GetSize(&widthPixels, &heightPixels)) ||
        widthPixels == 0 || heightPixels == 0) {
        return std::unexpected(CoverProblem::NotAnImage);
    }
    // The size is known before the pixels are unpacked, so this stops a huge picture in time: at
    // the bound, 8192 x 8192 x 4 bytes is already 256 MB.
    if (widthPixels > kMaxDecodedSidePixels || heightPixels > kMaxDecodedSidePixels) {
        return std::unexpected(CoverProblem::TooLarge);
    }
    if (FAILED(factory->CreateFormatConverter(converter.Receive())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return std::unexpected(CoverProblem::NotAnImage);
    }

    Cover cover;
    // Points at the last stage of the chain and owns nothing. The clipper and the scaler are
    // therefore declared outside their if blocks, so that they still live when EncodePng reads
    // through them.
    IWICBitmapSource* picture = converter.get();
    ComRef<IWICBitmapClipper> clipper;
    if (const std::optional<PixelRect> art = BandedArt(*picture, widthPixels, heightPixels)) {
        // With the band's constants this is left (300 - 232) / 2 = 34, top 0, 232 x 232.
        const WICRect part{static_cast<INT>(art->left), static_cast<INT>(art->top),
                           static_cast<INT>(art->widthPixels), static_cast<INT>(art->heightPixels)};
        if (FAILED(factory->CreateBitmapClipper(clipper.Receive())) || FAILED(clipper->Initialize(picture, &part))) {
            return std::unexpected(CoverProblem::NoImaging);
        }
        picture = clipper.get();
        widthPixels = art->widthPixels;
        heightPixels = art->heightPixels;
        cover.bandCut = true;
    }
    ComRef<IWICBitmapScaler> scaler;
    // Taken after the cut, so art of 232 px is never scaled; smaller pictures are not enlarged
    // either.
    const UINT longerSide = std::max(widthPixels, heightPixels);
    if (longerSide > kMaxCoverSidePixels) {
        // The longer side becomes the bound, the shorter one in proportion.
        const auto scaled = [longerSide](UINT side) {
            // For 3000 x 2000 this gives 1024 x 682, the fraction dropped. A very thin picture,
            // 8192 x 4, would come to a height of 0, so 1 is the least.
            return std::max<UINT>(1, static_cast<UINT>(std::uint64_t{side} * kMaxCoverSidePixels / longerSide));
        };
        widthPixels = scaled(widthPixels);
        heightPixels = scaled(heightPixels);
        if (FAILED(factory->CreateBitmapScaler(scaler.Receive())) ||
            FAILED(scaler->Initialize(picture, widthPixels, heightPixels, WICBitmapInterpolationModeFant))) {
            return std::unexpected(CoverProblem::NoImaging);
        }
        picture = scaler.get();
    }
    // The pixels are pulled through the whole chain here, so damage that the header did not show
    // comes back as NoImaging, not as NotAnImage.
    auto png = EncodePng(*factory.get(), *picture);
    if (!png) {
        return std::unexpected(png.error());
    }
    cover.png = std::move(*png);
    cover.widthPixels = widthPixels;
    cover.heightPixels = heightPixels;
    return cover;
}

std::expected<std::vector<std::uint8_t>, CoverProblem> TransparentPng()
{
    const ComRef<IWICImagingFactory> factory = ImagingFactory();
    // All zero, so alpha is 0 and the pixel is fully transparent.
    BYTE clear[kBytesPerPixel] = {};
    ComRef<IWICBitmap> pixel;
    if (!factory || FAILED(factory->CreateBitmapFromMemory(1, 1, GUID_WICPixelFormat32bppBGRA, kBytesPerPixel,
                                                           sizeof(clear), clear, pixel.Receive()))) {
        return std::unexpected(CoverProblem::NoImaging);
    }
    return EncodePng(*factory.get(), *pixel.get());
}
