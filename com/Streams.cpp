/*
 * Moves bytes between callers' IStream objects and memory in chunks of 1 MiB. ReadWholeStream
 * rewinds a stream and reads it to its end into a vector. NewMemoryStream copies a buffer into a
 * new memory stream and rewinds it before handing it out.
 */
#include "Streams.h"

#include <wrl/client.h>

#include <algorithm>

namespace velmoracom {

using Microsoft::WRL::ComPtr;

namespace {

constexpr ULONG kChunk = 1 << 20;

}  // namespace

HRESULT ReadWholeStream(IUnknown* object, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (object == nullptr) return E_INVALIDARG;
    ComPtr<IStream> stream;
    HRESULT result = object->QueryInterface(IID_PPV_ARGS(&stream));
    if (FAILED(result)) return result;
    LARGE_INTEGER start{};
    // Reading always starts at position 0, whatever the stream's position was, and leaves the
    // stream at its end.
    if (FAILED(result = stream->Seek(start, STREAM_SEEK_SET, nullptr))) return result;
    for (;;) {
        const size_t used = bytes.size();
        bytes.resize(used + kChunk);
        ULONG read = 0;
        result = stream->Read(bytes.data() + used, kChunk, &read);
        // The vector grows by a chunk before each read and shrinks back to what was read. The min
        // keeps a reported count above the request from growing it.
        bytes.resize(used + std::min(read, kChunk));
        if (FAILED(result)) return result;
        // Only a read of zero bytes ends the loop. A short read that is not zero, even with
        // S_FALSE, reads again.
        if (read == 0) return S_OK;
    }
}

HRESULT NewMemoryStream(const void* data, uint64_t size, IStream** out) {
    *out = nullptr;
    ComPtr<IStream> stream;
    // With TRUE, the memory behind the stream is freed together with the stream.
    HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(result)) return result;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (uint64_t done = 0; done < size;) {
        const ULONG count = static_cast<ULONG>(std::min<uint64_t>(size - done, kChunk));
        ULONG written = 0;
        if (FAILED(result = stream->Write(bytes + done, count, &written))) return result;
        // A short write is reported as a full medium.
        if (written != count) return STG_E_MEDIUMFULL;
        done += count;
    }
    LARGE_INTEGER start{};
    if (FAILED(result = stream->Seek(start, STREAM_SEEK_SET, nullptr))) return result;
    *out = stream.Detach();
    return S_OK;
}

}  // namespace velmoracom
