// Streams taken from and handed to callers.
#pragma once

#include <objidl.h>

#include <cstdint>
#include <vector>

namespace velmoracom {

// The whole content of a caller's stream, read from its start. Fails with
// E_INVALIDARG for no stream, E_NOINTERFACE for an object that is not an
// IStream, and with the stream's own error when reading or seeking fails.
HRESULT ReadWholeStream(IUnknown* stream, std::vector<uint8_t>& bytes);

// A new stream in memory that owns a copy of the bytes, positioned at 0.
HRESULT NewMemoryStream(const void* data, uint64_t size, IStream** stream);

}  // namespace velmoracom
