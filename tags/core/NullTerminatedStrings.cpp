// Tag strings handed over by an audio library, as items and pictures.
#include "tags/core/Base64.h"
#include "tags/core/PictureStructure.h"
#include "tags/core/Tags.h"

namespace velmora {

void TTags::LoadNullTerminatedStrings(const std::u16string& tagType, const TStringList& tagList) {
    for (const std::u16string& line : tagList) {
        const size_t eq = line.find(u'=');
        if (eq == std::u16string::npos || eq == 0) {
            if (TTag* item = Add(tagType)) item->Value = line;
            continue;
        }
        const std::u16string name = line.substr(0, eq);
        const std::u16string value = line.substr(eq + 1);
        if (!SameText(name, u"METADATA_BLOCK_PICTURE")) {
            if (TTag* item = Add(name)) item->Value = value;
            continue;
        }
        // A picture structure that does not hold together adds no picture.
        const std::vector<uint8_t> block = Base64Decode(Utf16ToUtf8(value));
        TFlacTagCoverArtInfo info;
        if (!ReadPictureStructure(block.data(), block.size(), info)) continue;
        if (TCoverArt* picture = AddCoverArt(u"Cover art " + Ascii(std::to_string(CoverArtCount() + 1)))) {
            FillCoverArt(*picture, info);
            picture->PictureFormat = PictureFormatFromMIMEType(info.MIMEType);
        }
    }
    Loaded = true;
}

}  // namespace velmora
