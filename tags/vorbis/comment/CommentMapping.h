// The mapping between a Vorbis comment list and the universal container,
// shared by the FLAC and the Ogg steps. Names map one to one, except that a
// track number "n/m" loads as TRACKNUMBER and TOTALTRACKS, and the TIPL and
// TMCL pairs as one "name=value" line each. A save changes only what the
// container changed: an item whose values the container still holds keeps
// its bytes and its place.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tags/core/PictureStructure.h"
#include "tags/core/Tags.h"
#include "tags/vorbis/comment/MergedState.h"
#include "tags/vorbis/comment/VorbisComment.h"

namespace velmora {

// The container items that a native text item loads as (none for other items).
std::vector<std::pair<std::u16string, std::u16string>> ContainerItemsOf(const TVorbisComment& item);

// The container as it stands, after a format's merge.
TMergedState MergedStateOf(const TTags& tags);
// Whether the container's pictures are those of the state.
bool SamePictures(const TTags& tags, const TMergedState& merged);

// Removes the container items of the names about to come, then adds the
// list's text items (unless the container takes pictures only).
void LoadCommentItems(TTags& tags, const TVorbisCommentList& list);
// Rewrites the list's text items of the names whose values changed since the
// merge (of every name without one); names the container does not hold stay
// as they are. keepEmptyValues: an empty value is written as an empty item
// rather than left out.
void PrepareCommentItems(TTags& tags, TVorbisCommentList& list, bool keepEmptyValues, const TMergedState& merged);
// Deletes the text items that carry a container item about to be deleted.
// The other values such an item carried ("n/m") count as changed, so that a
// save writes them again.
void DeleteCommentItemsOf(TVorbisCommentList& list, const TTag& item, TMergedState& merged);

// The record a container picture is written with; a picture without MIME
// type gets the one its bytes call for (and keeps it).
TFlacTagCoverArtInfo PictureToWrite(TCoverArt& picture);
// Whether a native picture, as read, is what the container picture holds.
bool SamePicture(const TFlacTagCoverArtInfo& native, const TFlacTagCoverArtInfo& picture);

}  // namespace velmora
