// What the accessor families share: reading and replacing the data of one
// frame through a declared layout.
#pragma once

#include "tags/id3v2/Frames.h"
#include "tags/id3v2/accessors/FrameFields.h"

namespace velmora {

// The fields of a frame's value (its data, inflated when compressed). False
// without such a frame, without a value (encrypted, or compressed data that
// does not inflate), with an empty one, or when it ends inside a fixed field.
bool ReadFields(const TID3v2Frames& frames, int frameIndex, TFrameLayout layout, TFrameFields& fields,
                bool nativeText = false);

// Replaces a frame's data. The new data is plain, so the compression,
// encryption and unsynchronisation flags are cleared. False without a frame.
bool ReplaceData(TID3v2Frames& frames, int frameIndex, std::vector<uint8_t> data);
bool WriteFields(TID3v2Frames& frames, int frameIndex, TFrameLayout layout, const TFrameFields& fields,
                 TID3v2TextEncoding encoding);

// The whole stream from its start. False on a read error and for a stream
// larger than any frame can hold (read in vain otherwise).
bool ReadWholeStream(TStream& stream, std::vector<uint8_t>& bytes);

// Values joined by CR LF, each after the first only when something came before
// it: leading empty values add nothing.
std::u16string JoinValues(const TStringList& values);

// Whether nothing in the list would be written.
bool AllEmpty(const TStringList& list);

// The index of the first frame of that ID whose fields satisfy `matches`, or -1.
template <typename TMatch>
int FindFrame(const TID3v2Frames& frames, const TFrameID& frameID, TFrameLayout layout, TMatch matches) {
    for (int i = 0; i < frames.FrameCount(); ++i) {
        TFrameFields fields;
        if (frames.Frame(i)->ID == frameID && ReadFields(frames, i, layout, fields) && matches(fields)) return i;
    }
    return -1;
}

}  // namespace velmora
