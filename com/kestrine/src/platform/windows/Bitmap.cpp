/*
 * Decodes an in-memory picture with WIC into a 32-bit top-down DIB section that the caller owns.
 * DecodeToBitmapHandle refuses empty or oversized input, holds COM for the thread through
 * TComScope, and calls Decode. Decode runs a memory stream, a decoder, the first frame and a
 * converter to premultiplied BGRA, then copies the pixels into a new bitmap. Any failing step
 * yields null.
 */
#include "platform/Bitmap.h"

#include <windows.h>
#include <wincodec.h>
#include <wrl/client.h>

namespace kestrine {

using Microsoft::WRL::ComPtr;

namespace {

// Larger pictures than a cover ever is are not turned into a bitmap.
constexpr uint64_t kMaxBitmapBytes = 256ull << 20;

// COM for the calling thread while decoding, when the caller has not set it up.
class TComScope {
public:
    // S_FALSE, meaning COM was already initialised, counts as success and is balanced in the
    // destructor. A failure, such as a thread set to another apartment model, leaves the caller's
    // COM untouched.
    TComScope() : FResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~TComScope() {
        if (SUCCEEDED(FResult)) CoUninitialize();
    }

private:
    HRESULT FResult;
};

HBITMAP Decode(const std::vector<uint8_t>& picture) {
    ComPtr<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return nullptr;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    if (FAILED(factory->CreateStream(&stream)) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(picture.data()), static_cast<DWORD>(picture.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) ||
        FAILED(decoder->GetFrame(0, &frame)) || FAILED(factory->CreateFormatConverter(&converter)) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return nullptr;
    UINT width = 0, height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0) return nullptr;
    // Each pixel takes four bytes in 32bpp PBGRA. The product is 64-bit so that a 100000 by 100000
    // picture (40 GB) is compared without wrapping, and then refused.
    const uint64_t stride = uint64_t{width} * 4;
    if (stride * height > kMaxBitmapBytes) return nullptr;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr) return nullptr;
    if (FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(stride * height),
                                     static_cast<BYTE*>(bits)))) {
        // The converter's failure leaves a bitmap nobody will receive, so it is freed here.
        DeleteObject(bitmap);
        return nullptr;
    }
    return bitmap;
}

}  // namespace

void* DecodeToBitmapHandle(const std::vector<uint8_t>& picture) {
    // The WIC stream takes its size as a DWORD, so a larger buffer would be truncated by the cast
    // in Decode.
    if (picture.empty() || picture.size() > MAXDWORD) return nullptr;
    TComScope com;
    return Decode(picture);
}

}  // namespace kestrine
