// The picture structure of FLAC PICTURE blocks and of "METADATA_BLOCK_PICTURE"
// items (base64 of the same bytes): type, MIME type, description, size and
// colour fields, then the image, all lengths 32-bit big-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class TCoverArt;

struct TFlacTagCoverArtInfo {
    uint32_t PictureType = 0;  // the ID3v2 APIC numbering
    std::u16string MIMEType;
    std::u16string Description;
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t ColorDepth = 0;
    uint32_t NoOfColors = 0;
    // The image inside the bytes the structure was read from (no copy).
    const uint8_t* PictureData = nullptr;
    uint32_t SizeOfPictureData = 0;
};
using TOpusVorbisCoverArtInfo = TFlacTagCoverArtInfo;

// Reads the structure; false when a length runs past the bytes present.
bool ReadPictureStructure(const uint8_t* data, size_t size, TFlacTagCoverArtInfo& info);
// The structure for info's fields and the image bytes given.
std::vector<uint8_t> BuildPictureStructure(const TFlacTagCoverArtInfo& info, const uint8_t* picture, size_t size);

// A container picture from the structure's fields and image, and back.
void FillCoverArt(TCoverArt& picture, const TFlacTagCoverArtInfo& info);
// The same, taking over the image's bytes (which info.PictureData points to).
void FillCoverArt(TCoverArt& picture, const TFlacTagCoverArtInfo& info, std::vector<uint8_t>&& image);
TFlacTagCoverArtInfo CoverArtInfoOf(const TCoverArt& picture);

}  // namespace velmora
