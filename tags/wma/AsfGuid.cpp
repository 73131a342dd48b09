/*
 * Turns the registry text of an ASF GUID into its 16 stored bytes, and stored bytes back into
 * braced upper-case text. Both directions use one permutation table: the first three groups are
 * byte-reversed and the last eight bytes keep their order. The named GUIDs below are built once,
 * during static initialization, through AsfGuid.
 */
#include "tags/wma/AsfGuid.h"

namespace velmora {

namespace {

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Any non-hex character, including a brace, reads as 0 and does not stop the parse.
    return 0;
}

// Byte order of the registry form's 16 hexadecimal pairs in the stored GUID.
constexpr int kStoredOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

TAsfGuid AsfGuid(const char* text) {
    uint8_t pairs[16] = {};
    int count = 0;
    // Dashes are skipped wherever they appear. The loop ends after 16 pairs or when fewer than two
    // characters remain, and any pairs not read stay zero.
    for (const char* p = text; *p != 0 && p[1] != 0 && count < 16;) {
        if (*p == '-') {
            ++p;
            continue;
        }
        pairs[count++] = static_cast<uint8_t>(Hex(p[0]) << 4 | Hex(p[1]));
        p += 2;
    }
    TAsfGuid guid{};
    // Pair i goes to byte kStoredOrder[i]. In "75B22630-...", pair 0 (0x75) lands in byte 3 and
    // pair 3 (0x30) in byte 0.
    for (int i = 0; i < 16; ++i) guid[static_cast<size_t>(kStoredOrder[i])] = pairs[i];
    return guid;
}

std::u16string AsfGuidText(const uint8_t* bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::u16string text = u"{";
    for (int i = 0; i < 16; ++i) {
        // Dashes go before pairs 4, 6, 8 and 10, which gives the 8-4-4-4-12 grouping.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += u'-';
        // Reading through the same table inverts AsfGuid, so a well-formed text comes back
        // upper-cased within braces.
        const uint8_t b = bytes[kStoredOrder[i]];
        text += static_cast<char16_t>(kDigits[b >> 4]);
        text += static_cast<char16_t>(kDigits[b & 15]);
    }
    return text + u"}";
}

namespace asfguid {
// These are namespace-scope constants built by function calls at start-up. Another translation
// unit's static initializers that read them depend on initialization order.
const TAsfGuid kHeader = AsfGuid("75B22630-668E-11CF-A6D9-00AA0062CE6C");
const TAsfGuid kData = AsfGuid("75B22636-668E-11CF-A6D9-00AA0062CE6C");
const TAsfGuid kFileProperties = AsfGuid("8CABDCA1-A947-11CF-8EE4-00C00C205365");
const TAsfGuid kStreamProperties = AsfGuid("B7DC0791-A9B7-11CF-8EE6-00C00C205365");
const TAsfGuid kHeaderExtension = AsfGuid("5FBF03B5-A92E-11CF-8EE3-00C00C205365");
const TAsfGuid kCodecList = AsfGuid("86D15240-311D-11D0-A3A4-00A0C90348F6");
const TAsfGuid kContentDescription = AsfGuid("75B22633-668E-11CF-A6D9-00AA0062CE6C");
const TAsfGuid kExtendedContentDescription = AsfGuid("D2D0A440-E307-11D2-97F0-00A0C95EA850");
const TAsfGuid kStreamBitrateProperties = AsfGuid("7BF875CE-468D-11D1-8D82-006097C9A2B2");
const TAsfGuid kPadding = AsfGuid("1806D474-CADF-4509-A4BA-9AABCB96AAE8");
const TAsfGuid kMetadata = AsfGuid("C5F8CBEA-5BAF-4877-8467-AA8C44FA4CCA");
const TAsfGuid kMetadataLibrary = AsfGuid("44231C94-9498-49D1-A141-1D134E457054");
const TAsfGuid kContentEncryption = AsfGuid("2211B3FB-BD23-11D2-B4B7-00A0C955FC6E");
const TAsfGuid kExtendedContentEncryption = AsfGuid("298AE614-2622-4C17-B935-DAE07EE9289C");
const TAsfGuid kHeaderExtensionReserved = AsfGuid("ABD3D211-A9BA-11CF-8EE6-00C00C205365");
const TAsfGuid kAudioMedia = AsfGuid("F8699E40-5B4D-11CF-A8FD-00805F5C442B");
const TAsfGuid kVideoMedia = AsfGuid("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B");
const TAsfGuid kCommandMedia = AsfGuid("59DACFC0-59E6-11D0-A3AC-00A0C90348F6");
const TAsfGuid kImageMedia = AsfGuid("B61BE100-5B4E-11CF-A8FD-00805F5C442B");
const TAsfGuid kFileTransferMedia = AsfGuid("91BD222C-F21C-497A-8B6D-5AA86BFC0185");
const TAsfGuid kBinaryMedia = AsfGuid("3AFB65E2-47EF-40F2-AC2C-70A90D71D343");
}  // namespace asfguid

}  // namespace velmora
