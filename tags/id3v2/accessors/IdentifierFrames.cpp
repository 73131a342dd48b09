// Frames that identify or describe the file: unique file ID (UFID), terms of
// use (USER), ownership (OWNE), audio encryption (AENC) and encapsulated
// objects (GEOB).
#include <exception>

#include "tags/id3v2/accessors/DateText.h"
#include "tags/id3v2/accessors/FrameAccess.h"

namespace velmora {

namespace {

// Owner, then the identifier bytes. This layout has no Encoding or text field, so the owner is
// read as Latin-1 and the encoding passed when writing has no effect.
constexpr TFieldKind kUFIDLayout[] = {TFieldKind::Latin1, TFieldKind::Rest};
// Texts[0] is the language and Texts[1] the terms.
constexpr TFieldKind kTermsLayout[] = {TFieldKind::Encoding, TFieldKind::Language, TFieldKind::Text};
// Texts hold the price, the purchase date and the seller, in that order.
constexpr TFieldKind kOwnershipLayout[] = {TFieldKind::Encoding, TFieldKind::Ansi, TFieldKind::Date,
                                           TFieldKind::Text};
// Texts[0] is the owner, and Numbers hold the preview start and the preview length.
constexpr TFieldKind kEncryptionLayout[] = {TFieldKind::Latin1, TFieldKind::U16BE, TFieldKind::U16BE,
                                            TFieldKind::Rest};
// Texts hold the MIME type, the file name and the description, and Rest holds the object.
constexpr TFieldKind kObjectLayout[] = {TFieldKind::Encoding, TFieldKind::Ansi, TFieldKind::Text, TFieldKind::Text,
                                        TFieldKind::Rest};

const TFrameID kUFIDID("UFID");

std::vector<uint8_t> Latin1Bytes(const std::u16string& text) {
    const std::string bytes = Utf16ToLatin1(text);
    return {bytes.begin(), bytes.end()};
}

}  // namespace

// The owner is cleared first, so a missing or unreadable frame gives an empty owner and no bytes.
// Rest is copied out because it only views the frame's data.
std::vector<uint8_t> TID3v2Frames::GetUFIDBytes(int frameIndex, std::u16string& ownerIdentifier) const {
    TFrameFields fields;
    ownerIdentifier.clear();
    if (!ReadFields(*this, frameIndex, kUFIDLayout, fields)) return {};
    ownerIdentifier = fields.Texts[0];
    return {fields.Rest.begin(), fields.Rest.end()};
}

// The identifier bytes are widened one to one as Latin-1.
std::u16string TID3v2Frames::GetUFID(int frameIndex, std::u16string& ownerIdentifier) const {
    const std::vector<uint8_t> identifier = GetUFIDBytes(frameIndex, ownerIdentifier);
    return Latin1ToUtf16(identifier.data(), identifier.size());
}

int TID3v2Frames::FindUFIDByOwnerIdentifier(const std::u16string& ownerIdentifier, std::u16string& identifier) const {
    // The owner must match exactly, and the result is -1 when no UFID frame has it.
    const int index = FindFrame(*this, kUFIDID, kUFIDLayout,
                                [&](const TFrameFields& fields) { return fields.Texts[0] == ownerIdentifier; });
    std::u16string owner;
    // With index -1 the read fails, so identifier comes back empty.
    identifier = GetUFID(index, owner);
    return index;
}

bool TID3v2Frames::SetUFID(int frameIndex, const std::u16string& ownerIdentifier, const std::u16string& identifier) {
    // Declared before fields because fields.Rest views it until WriteFields is done.
    const std::vector<uint8_t> bytes = Latin1Bytes(identifier);
    TFrameFields fields;
    fields.Texts = {ownerIdentifier};
    fields.Rest = bytes;
    // The encoding changes nothing here, since this layout has no field it affects.
    return WriteFields(*this, frameIndex, kUFIDLayout, fields, teANSI);
}

int TID3v2Frames::SetUFIDByOwnerIdentifier(const std::u16string& ownerIdentifier, const std::u16string& identifier) {
    std::u16string old;
    // Reuses the first frame with this owner, or else appends one. SetUFID's result is not passed
    // on; only the index is returned.
    int index = FindUFIDByOwnerIdentifier(ownerIdentifier, old);
    if (index < 0) index = AddFrame(kUFIDID);
    SetUFID(index, ownerIdentifier, identifier);
    return index;
}

std::u16string TID3v2Frames::GetUSER(int frameIndex, std::u16string& languageID) const {
    TFrameFields fields;
    // Cleared first, so a failure leaves both the language and the text empty.
    languageID.clear();
    if (!ReadFields(*this, frameIndex, kTermsLayout, fields)) return {};
    languageID = fields.Texts[0];
    return fields.Texts[1];
}

bool TID3v2Frames::SetUSER(int frameIndex, const std::u16string& termsOfUse, const std::u16string& languageID) {
    TFrameFields fields;
    fields.Texts = {languageID, termsOfUse};
    // Always written as UTF-16, whatever encoding the frame held before.
    return WriteFields(*this, frameIndex, kTermsLayout, fields, teUnicode);
}

bool TID3v2Frames::GetOWNE(int frameIndex, std::u16string& pricePaid, std::u16string& dateOfPurchase,
                           std::u16string& seller) const {
    TFrameFields fields;
    pricePaid.clear();
    dateOfPurchase.clear();
    seller.clear();
    if (!ReadFields(*this, frameIndex, kOwnershipLayout, fields)) return false;
    pricePaid = fields.Texts[0];
    dateOfPurchase = fields.Texts[1];
    seller = fields.Texts[2];
    return true;
}

bool TID3v2Frames::GetOWNE(int frameIndex, std::u16string& pricePaid, TID3v2DateTime& dateOfPurchase,
                           std::u16string& seller) const {
    std::u16string date;
    const bool found = GetOWNE(frameIndex, pricePaid, date, seller);
    // Parsed even when no frame was found, from the empty text GetOWNE left behind.
    dateOfPurchase = ParsePurchaseDate(date);
    return found;
}

bool TID3v2Frames::SetOWNE(int frameIndex, const std::u16string& pricePaid, const std::u16string& dateOfPurchase,
                           const std::u16string& seller) {
    TFrameFields fields;
    fields.Texts = {pricePaid, dateOfPurchase, seller};
    return WriteFields(*this, frameIndex, kOwnershipLayout, fields, teUnicode);
}

bool TID3v2Frames::SetOWNE(int frameIndex, const std::u16string& pricePaid, const TID3v2DateTime& dateOfPurchase,
                           const std::u16string& seller) {
    return SetOWNE(frameIndex, pricePaid, FormatPurchaseDate(dateOfPurchase), seller);
}

bool TID3v2Frames::GetAENC(int frameIndex, std::u16string& ownerIdentifier, uint16_t& previewStart,
                           uint16_t& previewLength, std::vector<uint8_t>& encryptionInfo) const {
    TFrameFields fields;
    ownerIdentifier.clear();
    // Outputs are zeroed first, so a failed read leaves no stale values.
    previewStart = previewLength = 0;
    encryptionInfo.clear();
    if (!ReadFields(*this, frameIndex, kEncryptionLayout, fields)) return false;
    ownerIdentifier = fields.Texts[0];
    // Numbers were read as 16-bit values, so these casts lose nothing.
    previewStart = static_cast<uint16_t>(fields.Numbers[0]);
    previewLength = static_cast<uint16_t>(fields.Numbers[1]);
    encryptionInfo.assign(fields.Rest.begin(), fields.Rest.end());
    return true;
}

bool TID3v2Frames::SetAENC(int frameIndex, const std::u16string& ownerIdentifier, uint16_t previewStart,
                           uint16_t previewLength, const std::vector<uint8_t>& encryptionInfo) {
    TFrameFields fields;
    fields.Texts = {ownerIdentifier};
    fields.Numbers = {previewStart, previewLength};
    fields.Rest = encryptionInfo;
    // As with UFID, no field in this layout depends on the encoding.
    return WriteFields(*this, frameIndex, kEncryptionLayout, fields, teANSI);
}

bool TID3v2Frames::GetGEOB(int frameIndex, std::u16string& mimeType, std::u16string& encapsulatedObjectFilename,
                           std::u16string& contentDescription, TStream& stream) const {
    TFrameFields fields;
    // Unlike the other getters, this one leaves its outputs with their old values when the read
    // fails.
    if (!ReadFields(*this, frameIndex, kObjectLayout, fields)) return false;
    mimeType = fields.Texts[0];
    encapsulatedObjectFilename = fields.Texts[1];
    contentDescription = fields.Texts[2];
    try {
        // A stream that throws is reported as false, after the three texts have already been set.
        stream.WriteBuffer(fields.Rest.data(), static_cast<int64_t>(fields.Rest.size()));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TID3v2Frames::SetGEOB(int frameIndex, TStream& encapsulatedObject, const std::u16string& mimeType,
                           const std::u16string& encapsulatedObjectFilename,
                           const std::u16string& contentDescription) {
    // Checked before reading the stream, so a missing frame leaves the stream unread.
    if (Frame(frameIndex) == nullptr) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeStream(encapsulatedObject, bytes)) return false;
    TFrameFields fields;
    fields.Texts = {mimeType, encapsulatedObjectFilename, contentDescription};
    // bytes stays alive through WriteFields, which reads it through Rest.
    fields.Rest = bytes;
    return WriteFields(*this, frameIndex, kObjectLayout, fields, teUnicode);
}

}  // namespace velmora
