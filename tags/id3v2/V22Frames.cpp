// Version 2.2 frames become 2.3 frames on load.
#include "tags/core/Text.h"
#include "tags/id3v2/Frames.h"

namespace velmora {

namespace {

struct TImageFormat {
    const char* Format;
    const char* MIMEType;
};

constexpr TImageFormat kImageFormats[] = {
    {"JPG", "image/jpeg"}, {"PNG", "image/png"}, {"GIF", "image/gif"}, {"BMP", "image/bmp"}};

std::string MIMETypeOfImageFormat(std::string format) {
    // A zero byte cannot be part of the MIME text: it would end the field early.
    format = format.substr(0, format.find('\0'));
    for (char& c : format) c = static_cast<char>(AsciiUpper(static_cast<unsigned char>(c)));
    for (const TImageFormat& known : kImageFormats)
        if (format == known.Format) return known.MIMEType;
    return format;
}

}  // namespace

bool TID3v2Frames::Convertv2Tov3(int frameIndex) {
    TID3v2Frame* frame = Frame(frameIndex);
    if (!frame) return false;
    // An ID outside the table keeps its three characters and is dropped on save.
    std::optional<TFrameID> v23 = V23FrameIDOf(frame->ID);
    if (!v23) return false;
    if (frame->ID == TFrameID("PIC") && !frame->Data().empty() && !Convertv2PICtoAPIC(frameIndex)) return false;
    frame->ID = *v23;
    return true;
}

bool TID3v2Frames::Convertv2PICtoAPIC(int frameIndex) {
    TID3v2Frame* frame = Frame(frameIndex);
    // encoding byte, 3-character image format, picture type, description, picture data
    if (!frame || frame->Data().size() < 5) return false;
    const std::vector<uint8_t>& pic = frame->Data();
    const std::string mimeType = MIMETypeOfImageFormat(std::string(pic.begin() + 1, pic.begin() + 4));

    std::vector<uint8_t> apic;
    apic.reserve(pic.size() + mimeType.size() + 1);
    apic.push_back(pic[0]);
    apic.insert(apic.end(), mimeType.begin(), mimeType.end());
    apic.push_back(0);
    // The picture type, description and picture read alike in both versions.
    apic.insert(apic.end(), pic.begin() + 4, pic.end());
    frame->SetData(std::move(apic));
    return true;
}

}  // namespace velmora
