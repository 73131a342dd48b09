// ASF object and type GUIDs: 16 bytes, the first three groups little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace velmora {

using TAsfGuid = std::array<uint8_t, 16>;

// From the registry form without braces ("75B22630-668E-11CF-A6D9-00AA0062CE6C").
TAsfGuid AsfGuid(const char* text);
// "{75B22630-668E-11CF-A6D9-00AA0062CE6C}", upper-case.
std::u16string AsfGuidText(const uint8_t* bytes);

namespace asfguid {
extern const TAsfGuid kHeader;
extern const TAsfGuid kData;
extern const TAsfGuid kFileProperties;
extern const TAsfGuid kStreamProperties;
extern const TAsfGuid kHeaderExtension;
extern const TAsfGuid kCodecList;
extern const TAsfGuid kContentDescription;
extern const TAsfGuid kExtendedContentDescription;
extern const TAsfGuid kStreamBitrateProperties;
extern const TAsfGuid kPadding;
extern const TAsfGuid kMetadata;
extern const TAsfGuid kMetadataLibrary;
extern const TAsfGuid kContentEncryption;
extern const TAsfGuid kExtendedContentEncryption;
extern const TAsfGuid kHeaderExtensionReserved;
extern const TAsfGuid kAudioMedia;
extern const TAsfGuid kVideoMedia;
extern const TAsfGuid kCommandMedia;
extern const TAsfGuid kImageMedia;
extern const TAsfGuid kFileTransferMedia;
extern const TAsfGuid kBinaryMedia;
}  // namespace asfguid

}  // namespace velmora
