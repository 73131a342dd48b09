// The mapping between an ID3v2 frame list and the universal container: the
// container's ID3v2 steps, and the work behind them and the ID3v2 step of deep
// deletion on any frame list (the tag, or a list built in a test).
#pragma once

#include <string>

#include "tags/core/Tags.h"
#include "tags/id3v2/Frames.h"
#include "tags/id3v2/ID3v2FrameItems.h"
#include "tags/id3v2/ID3v2Tag.h"

namespace velmora {

// The container's steps: the load mapping of the tag, pictures from a tag,
// the prepare mapping, and prepare-then-write to the stream when given, else
// to the file.
void LoadID3v2Tags(TTags& tags);
bool LoadID3v2CoverArts(TTags& tags, const TID3v2Tag& fromID3v2Tag);
void PrepareID3v2Tag(TTags& tags);
int SaveID3v2Tag(TTags& tags, const std::string& fileName, bool buffered, TStream* stream);

// Removes the items the frames are about to provide, then adds the items of
// each mapped frame (each naming its frame as its source) and, when the
// container parses pictures, a picture per APIC.
void LoadID3v2Items(TTags& tags, const TID3v2Frames& frames);
// A picture "Cover art N" per APIC frame; true when one was added.
bool AddID3v2Pictures(TTags& tags, const TID3v2Frames& frames);
// Brings the frames in line with the container's items and pictures for a
// tag to be written in that major version. Frames whose items and pictures
// are unchanged stay exactly as they are.
void PrepareID3v2Frames(TTags& tags, TID3v2Frames& frames, uint8_t majorVersion);
// The pictures' part of it: each picture keeps a frame that holds exactly it.
void PrepareID3v2Pictures(TTags& tags, TID3v2Frames& frames);
// Deletes the frames that carry an item about to be deleted.
void DeleteID3v2FramesOf(TID3v2Frames& frames, const TTag& item);
// The index of the frame an item was loaded from, or -1 when it was not
// loaded from one of these frames (or that frame is gone).
int ID3v2SourceFrame(const TID3v2Frames& frames, const TTag& item);

// Deletes every frame of that ID, last first; true when one was deleted.
bool ClearAllID3v2FramesByID(TID3v2Frames& frames, const TFrameID& frameID);
// Deletes every TXXX frame whose description matches ignoring case.
bool ClearAllID3v2FramesTXXXByDescription(TID3v2Frames& frames, const std::u16string& description);

}  // namespace velmora
