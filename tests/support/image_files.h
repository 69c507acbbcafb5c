// Pictures in the formats players hand out, made and read with Windows'
// imaging component, for the tests of the cover. COM must be initialised on
// the calling thread.
#pragma once

#include "com_ref.h"
#include "support/thumbnail_pixels.h"

#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace image_files {

// Round-trips a thumbnail through real image bytes: one direction encodes its BGRA pixels as PNG
// or JPEG into a memory stream, the other decodes a file's bytes back to BGRA. Both make their own
// imaging factory per call and return plain values, so no COM object outlives the call. A caller
// keeps COM initialised around each call. PNG gives the pixels back exactly, while JPEG is lossy
// and drops alpha, so its result can only be compared approximately.
enum class Format { Png, Jpeg };

// COM on the calling thread, in the multithreaded apartment, for the life of
// the object.
class Com {
public:
    Com() { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    // A copy would run CoUninitialize a second time for a single CoInitializeEx and unbalance the
    // thread's count.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { CoUninitialize(); }
};

// Failure shows as an empty reference, for instance when COM is not initialised on the thread;
// both callers test for it before the first use.
inline ComRef<IWICImagingFactory> Factory()
{
    ComRef<IWICImagingFactory> factory;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(factory.Receive()));
    return factory;
}

// The thumbnail's pixels in the format's bytes; empty when it cannot be made.
inline std::vector<std::uint8_t> Encoded(const thumbnail::Thumbnail& picture, Format format)
{
    const ComRef<IWICImagingFactory> factory = Factory();
    ComRef<IStream> memory;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    ComRef<IWICBitmap> source;
    const UINT strideBytes = picture.widthPixels() * thumbnail::kBytesPerPixel;
    // A local copy, because CreateBitmapFromMemory takes a non-const pointer.
    std::vector<std::uint8_t> pixels = picture.pixels();
    WICPixelFormatGUID pixelFormat = GUID_WICPixelFormat32bppBGRA;
    // The && chain stops at the first failure, so no step touches an interface that was not made.
    // The frame must be committed before the encoder, and the stream holds a complete file only
    // after both.
    const bool made =
        factory && SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, memory.Receive())) &&
        SUCCEEDED(factory->CreateBitmapFromMemory(picture.widthPixels(), picture.heightPixels(),
                                                  GUID_WICPixelFormat32bppBGRA, strideBytes,
                                                  static_cast<UINT>(pixels.size()), pixels.data(), source.Receive())) &&
        SUCCEEDED(factory->CreateEncoder(format == Format::Png ? GUID_ContainerFormatPng : GUID_ContainerFormatJpeg,
                                         nullptr, encoder.Receive())) &&
        SUCCEEDED(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(frame.Receive(), nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(frame->SetSize(picture.widthPixels(), picture.heightPixels())) &&
        SUCCEEDED(frame->SetPixelFormat(&pixelFormat)) && SUCCEEDED(frame->WriteSource(source.get(), nullptr)) &&
        SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    HGLOBAL block = nullptr;
    // The length comes from the stream, since the global block behind it may be larger than what
    // was written.
    STATSTG about{};
    if (!made || FAILED(GetHGlobalFromStream(memory.get(), &block)) ||
        FAILED(memory->Stat(&about, STATFLAG_NONAME))) {
        return {};
    }
    // The stream owns the block (TRUE above) and frees it on release, so the bytes are copied out
    // while it is locked.
    const auto* bytes = static_cast<const std::uint8_t*>(GlobalLock(block));
    std::vector<std::uint8_t> encoded(bytes, bytes + about.cbSize.QuadPart);
    GlobalUnlock(block);
    return encoded;
}

// What a file's bytes decode to, 32-bit BGRA; none when they do not decode.
inline std::optional<thumbnail::Thumbnail> Decoded(const std::vector<std::uint8_t>& bytes)
{
    const ComRef<IWICImagingFactory> factory = Factory();
    ComRef<IWICStream> input;
    ComRef<IWICBitmapDecoder> decoder;
    ComRef<IWICBitmapFrameDecode> frame;
    ComRef<IWICFormatConverter> converter;
    UINT widthPixels = 0;
    UINT heightPixels = 0;
    // InitializeFromMemory does not copy, so `bytes` must stay alive and unchanged until
    // CopyPixels is done. Only the first frame is read.
    if (!factory || FAILED(factory->CreateStream(input.Receive())) ||
        FAILED(input->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(input.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                decoder.Receive())) ||
        FAILED(decoder->GetFrame(0, frame.Receive())) || FAILED(frame->GetSize(&widthPixels, &heightPixels)) ||
        FAILED(factory->CreateFormatConverter(converter.Receive())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return std::nullopt;
    }
    const UINT strideBytes = widthPixels * thumbnail::kBytesPerPixel;
    // Widened before multiplying; a 2 by 3 picture has a stride of 8 and takes 24 bytes.
    std::vector<std::uint8_t> pixels(std::size_t{strideBytes} * heightPixels);
    // The converter does its work on demand, so damaged pixel data may fail only here, after every
    // earlier step succeeded.
    if (FAILED(converter->CopyPixels(nullptr, strideBytes, static_cast<UINT>(pixels.size()), pixels.data()))) {
        return std::nullopt;
    }
    return thumbnail::Thumbnail(widthPixels, heightPixels, std::move(pixels));
}

}  // namespace image_files
