/*
 * Copies a rectangle of the desktop into a PNG file in two halves. GDI first blits the screen into
 * a bitmap in memory and reads that out as 32-bit rows; the Windows Imaging Component then encodes
 * the rows into the file. The byte vector is all that passes between them, as the GDI objects are
 * freed before the encoding starts. A failure in either half gives false, without saying which
 * step it was.
 */
#include "screen_capture.h"

#include <wincodec.h>

#include <vector>

namespace {

constexpr UINT kBytesPerPixel = 4;

// Accepts a null pointer, as the chain of calls in SaveScreenPart may stop before an interface was
// made.
template <typename Interface>
void Release(Interface*& pointer)
{
    if (pointer != nullptr) {
        pointer->Release();
        pointer = nullptr;
    }
}

// The screen's pixels in the part, top row first, 32-bit BGR.
bool ReadPixels(const RECT& part, std::vector<BYTE>& pixels)
{
    const int width = part.right - part.left;
    const int height = part.bottom - part.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    // Made to match the screen, not the memory DC: a new memory DC holds a monochrome bitmap, and
    // a match for that would lose the colours.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, part.left, part.top, SRCCOPY) != FALSE;
    // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out before the
    // read.
    SelectObject(memory, previous);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Rows of four-byte pixels need no padding, so a part of 100 by 50 takes 100 * 50 * 4 = 20000
    // bytes.
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kBytesPerPixel);
    // GetDIBits returns the number of rows it copied; fewer than the full height counts as a
    // failure.
    const bool read = copied && GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info,
                                          DIB_RGB_COLORS) == height;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return read;
}

}  // namespace

bool SaveScreenPart(const RECT& part, const std::wstring& pngPath)
{
    const auto width = static_cast<UINT>(part.right - part.left);
    const auto height = static_cast<UINT>(part.bottom - part.top);
    std::vector<BYTE> pixels;
    if (width == 0 || height == 0 || !ReadPixels(part, pixels)) {
        return false;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    const UINT stride = width * kBytesPerPixel;
    // Each step needs the one before it, and && stops at the first failure, leaving later pointers
    // null. The frame must be committed before the encoder, which finishes the file.
    bool saved = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_PPV_ARGS(&factory))) &&
                 SUCCEEDED(factory->CreateStream(&stream)) &&
                 SUCCEEDED(stream->InitializeFromFilename(pngPath.c_str(), GENERIC_WRITE)) &&
                 SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
                 SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
                 SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
                 SUCCEEDED(frame->SetSize(width, height)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
                 SUCCEEDED(frame->WritePixels(height, stride, stride * height, pixels.data())) &&
                 SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    // Released in the reverse order of their making, and all before CoUninitialize, after which
    // they could no longer be used.
    Release(frame);
    Release(encoder);
    Release(stream);
    Release(factory);
    CoUninitialize();
    return saved;
}
