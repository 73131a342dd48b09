// The exact layouts of the records in 32-bit builds, checked by every
// 32-bit build of Kestrine.dll and VelmoraCOM.dll that includes this header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestrine.h"

#if UINTPTR_MAX == 0xFFFFFFFFu
// Turns a wrong offset into a compile error whose message names the record, the field and the
// expected offset, so a layout change breaks the 32-bit build instead of shifting fields that the
// two DLLs read from each other.
#define KESTRINE_FIELD_AT(Record, Field, Offset) \
    static_assert(offsetof(Record, Field) == (Offset), #Record "." #Field " sits at " #Offset)

// Four 4-byte fields at 0, 4, 8 and 12 with no padding give 4 × 4 = 16 bytes.
static_assert(sizeof(VelmoraTagItem) == 16, "general item record: 16 bytes");
KESTRINE_FIELD_AT(VelmoraTagItem, Name, 0);
KESTRINE_FIELD_AT(VelmoraTagItem, Value, 4);
KESTRINE_FIELD_AT(VelmoraTagItem, ValueSize, 8);
KESTRINE_FIELD_AT(VelmoraTagItem, Reserved, 12);

// Shares the first three offsets of the general record, so code reading Name, Value and ValueSize
// finds them in the same place in both; the seven 4-byte slots give 28 bytes.
static_assert(sizeof(VelmoraTagItemEx) == 28, "automatic and ID3v2 item record: 28 bytes");
KESTRINE_FIELD_AT(VelmoraTagItemEx, Name, 0);
KESTRINE_FIELD_AT(VelmoraTagItemEx, Value, 4);
KESTRINE_FIELD_AT(VelmoraTagItemEx, ValueSize, 8);
KESTRINE_FIELD_AT(VelmoraTagItemEx, Language, 12);
KESTRINE_FIELD_AT(VelmoraTagItemEx, Description, 16);
KESTRINE_FIELD_AT(VelmoraTagItemEx, ExtTagType, 20);
KESTRINE_FIELD_AT(VelmoraTagItemEx, Reserved, 24);

// Only fields from offset 12 on are checked by name; the first 12 bytes are held only by the size
// check.
static_assert(sizeof(VelmoraMP4TagItem) == 32, "MP4 item record: 32 bytes");
KESTRINE_FIELD_AT(VelmoraMP4TagItem, NameValue, 12);
KESTRINE_FIELD_AT(VelmoraMP4TagItem, MeanValue, 16);
KESTRINE_FIELD_AT(VelmoraMP4TagItem, ItemKind, 20);
KESTRINE_FIELD_AT(VelmoraMP4TagItem, DataType, 24);
KESTRINE_FIELD_AT(VelmoraMP4TagItem, Reserved, 28);

// Description starts at 16, eight bytes after DataSize, and Reserved at 44 leaves 12 bytes before
// the 56-byte end.
static_assert(sizeof(VelmoraCoverArt) == 56, "cover record: 56 bytes");
KESTRINE_FIELD_AT(VelmoraCoverArt, Name, 0);
KESTRINE_FIELD_AT(VelmoraCoverArt, Data, 4);
KESTRINE_FIELD_AT(VelmoraCoverArt, DataSize, 8);
KESTRINE_FIELD_AT(VelmoraCoverArt, Description, 16);
KESTRINE_FIELD_AT(VelmoraCoverArt, CoverType, 20);
KESTRINE_FIELD_AT(VelmoraCoverArt, MIMEType, 24);
KESTRINE_FIELD_AT(VelmoraCoverArt, PictureFormat, 28);
KESTRINE_FIELD_AT(VelmoraCoverArt, Width, 32);
KESTRINE_FIELD_AT(VelmoraCoverArt, Height, 36);
KESTRINE_FIELD_AT(VelmoraCoverArt, ColorDepth, 40);
KESTRINE_FIELD_AT(VelmoraCoverArt, Reserved, 44);

// DataType sits at 16, eight bytes past DataSize, and ends the 20-byte record.
static_assert(sizeof(VelmoraTagData) == 20, "tag data record: 20 bytes");
KESTRINE_FIELD_AT(VelmoraTagData, Name, 0);
KESTRINE_FIELD_AT(VelmoraTagData, Data, 4);
KESTRINE_FIELD_AT(VelmoraTagData, DataSize, 8);
KESTRINE_FIELD_AT(VelmoraTagData, DataType, 16);

// EventID and ParamType share the first 4 bytes at 0 and 2, and AudioStreamOffset spans 8 to 16.
static_assert(sizeof(VelmoraWaveEvent) == 48, "wave event record: 48 bytes");
KESTRINE_FIELD_AT(VelmoraWaveEvent, EventID, 0);
KESTRINE_FIELD_AT(VelmoraWaveEvent, ParamType, 2);
KESTRINE_FIELD_AT(VelmoraWaveEvent, StreamNumber, 4);
KESTRINE_FIELD_AT(VelmoraWaveEvent, AudioStreamOffset, 8);
KESTRINE_FIELD_AT(VelmoraWaveEvent, wParam, 16);
KESTRINE_FIELD_AT(VelmoraWaveEvent, lParam, 20);
KESTRINE_FIELD_AT(VelmoraWaveEvent, TokenData, 24);
KESTRINE_FIELD_AT(VelmoraWaveEvent, TokenDataSize, 28);
KESTRINE_FIELD_AT(VelmoraWaveEvent, Reserved1, 32);
KESTRINE_FIELD_AT(VelmoraWaveEvent, Bookmark, 36);
KESTRINE_FIELD_AT(VelmoraWaveEvent, BookmarkSize, 40);
KESTRINE_FIELD_AT(VelmoraWaveEvent, Reserved2, 44);

#undef KESTRINE_FIELD_AT
#endif
