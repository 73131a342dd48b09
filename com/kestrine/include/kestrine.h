/*
 * Kestrine: the flat C interface of the Velmora tag library.
 *
 * One header for every build: libkestrine.so on Linux, Kestrine.dll on
 * Windows (exports undecorated, standard call convention). Usable from C
 * (C11 <uchar.h>) and C++.
 *
 * Conventions
 * -----------
 * Handles. Velmora_Create makes an instance: one tag container with its
 *   options. A handle that is not live (never made, or already given to
 *   Velmora_Free) is refused, never followed: the function returns its
 *   failure value.
 * Failure values. Functions that return a result code return 2
 *   (VELMORA_INVALID_INPUT) for a handle that is not live, a missing pointer
 *   the call needs, or a tag type, index or option out of range; the other
 *   codes are the container's (VELMORA_OK, VELMORA_NO_TAG ... VELMORA_UNEXPECTED).
 *   Functions documented as Boolean return 1 for success, 0 otherwise;
 *   counts and indexes return -1; text pointers NULL; doubles -1.0.
 * Text in. NUL-terminated UTF-16 (char16_t, also on Linux), read during the
 *   call only. Where a text is optional, NULL counts as an empty text. File
 *   names go to the file system as UTF-8 on Linux and as UTF-16 on Windows.
 * Text and data out. Pointers into memory the instance owns (char16_t,
 *   NUL-terminated; a NULL text pointer in a record means an empty text).
 *   They stay valid until the next call with the same handle has returned (so
 *   a record just read may be passed back in), never longer than the handle.
 * Buffers out. Saved memory, removal results and wave-event token data and
 *   bookmarks are allocated by the library for the caller, survive the handle,
 *   and are released with Velmora_FreeSaveHandle, once each.
 * Items and pictures. An instance holds one universal list of items (upper-case
 *   names such as "TITLE", several items may share a name) and one list of
 *   pictures, merged from every tag format of the file and written into every
 *   format a save addresses. The TagType argument of item and picture functions
 *   does not choose another list: it chooses the form of the item record
 *   (VelmoraTagItem, VelmoraTagItemEx, VelmoraMP4TagItem; see
 *   VELMORA_ITEM_RECORD_SIZE) and must be a tag type (0 to 12).
 * Threads. A handle is used by one thread at a time; different handles may be
 *   used on different threads. Process-wide defaults (Velmora_SetConfig with a
 *   NULL handle) are read when instances are made: set them first.
 */
#ifndef KESTRINE_H
#define KESTRINE_H

#include <stdint.h>

#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(_WIN32)
#define VELMORA_CALL __stdcall
#if defined(KESTRINE_BUILDING)
#define VELMORA_API __declspec(dllexport)
#else
#define VELMORA_API __declspec(dllimport)
#endif
#else
#define VELMORA_CALL
#define VELMORA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Tag types (the container's numbering). */
enum {
    VELMORA_TT_NONE = 0,
    VELMORA_TT_AUTOMATIC = 1,
    VELMORA_TT_APEV2 = 2,
    VELMORA_TT_FLAC = 3,
    VELMORA_TT_ID3V1 = 4,
    VELMORA_TT_ID3V2 = 5,
    VELMORA_TT_MP4 = 6,
    VELMORA_TT_OPUS_VORBIS = 7,
    VELMORA_TT_WAV = 8,
    VELMORA_TT_WMA = 9,
    VELMORA_TT_MP4_XTRA = 10,
    VELMORA_TT_LYRICS2 = 11,
    VELMORA_TT_MKV = 12
};

/* Result codes (the container's). */
enum {
    VELMORA_OK = 0,
    VELMORA_NO_TAG = 1,
    VELMORA_INVALID_INPUT = 2,  /* also: dead handle, missing pointer, value out of range */
    VELMORA_NOTHING_TO_SAVE = 3,
    VELMORA_CANNOT_OPEN = 5,
    VELMORA_READ_ERROR = 6,
    VELMORA_WRITE_ERROR = 7,
    VELMORA_DAMAGED = 8,
    VELMORA_UNSUPPORTED_VERSION = 9,
    VELMORA_WRONG_KIND = 10,
    VELMORA_NO_AUDIO_LIBRARY = 11,
    VELMORA_NO_AUDIO_LIBRARY_FUNCTION = 12,
    VELMORA_CONTAINER_TOO_LARGE = 13,
    VELMORA_CANNOT_OPEN_EXCLUSIVE = 14,
    VELMORA_WMA_CANNOT_LOAD_EDITOR = 15,   /* 15 to 18: the platform's WMA metadata editor */
    VELMORA_WMA_NO_EDITOR = 16,
    VELMORA_WMA_NO_HEADER_INFO = 17,
    VELMORA_WMA_CANNOT_COUNT = 18,
    VELMORA_MP4_STCO_NOT_CORRECTED = 19,
    VELMORA_MP4_CO64_NOT_CORRECTED = 20,
    VELMORA_READ_ONLY = 21,               /* the file is read-only and may not be made writable */
    VELMORA_UNKNOWN_FORMAT = 22,          /* the content is no audio format the library knows */
    VELMORA_FORMAT_NOT_SUPPORTED = 23,    /* the tag format asked for, or called for, is not built in */
    VELMORA_EMPTY_FILE = 24,              /* an automatic save into a file without content */
    VELMORA_UNEXPECTED = 0xFFFF
};

/* Audio formats recognised from a file's content (Velmora_GetAudioFormat). */
enum {
    VELMORA_AF_UNKNOWN = 0, VELMORA_AF_MONKEYS_AUDIO = 1, VELMORA_AF_FLAC = 2, VELMORA_AF_OGG_FLAC = 3,
    VELMORA_AF_MPEG = 4, VELMORA_AF_MP4 = 5, VELMORA_AF_OPUS = 6, VELMORA_AF_VORBIS = 7, VELMORA_AF_THEORA = 8,
    VELMORA_AF_WAV = 9, VELMORA_AF_RF64 = 10, VELMORA_AF_AIFF = 11, VELMORA_AF_AIFC = 12, VELMORA_AF_DFF = 13,
    VELMORA_AF_DSF = 14, VELMORA_AF_OPTIMFROG = 15, VELMORA_AF_MUSEPACK = 16, VELMORA_AF_WAVPACK = 17
};

/* Picture formats. */
enum {
    VELMORA_PF_UNKNOWN = 0, VELMORA_PF_JPEG = 1, VELMORA_PF_PNG = 2, VELMORA_PF_BMP = 3, VELMORA_PF_GIF = 4,
    VELMORA_PF_TIFF = 5
};

/* ExtTagType of an item: 1 from an ID3v2 TXXX frame, 2 from a WXXX frame. */
enum { VELMORA_ETT_UNKNOWN = 0, VELMORA_ETT_TXXX = 1, VELMORA_ETT_WXXX = 2 };

/* Velmora_GetAudioAttribute. */
enum {
    VELMORA_ATTRIBUTE_CHANNELS = 0,
    VELMORA_ATTRIBUTE_SAMPLES_PER_SEC = 1,
    VELMORA_ATTRIBUTE_BITS_PER_SAMPLE = 2,
    VELMORA_ATTRIBUTE_SAMPLE_COUNT = 3,
    VELMORA_ATTRIBUTE_BIT_RATE = 4,   /* kbit/s */
    VELMORA_ATTRIBUTE_PLAY_TIME = 5   /* seconds */
};

/* Velmora_GetConfig / Velmora_SetConfig options; values are integers, 0 or 1 for switches. */
enum {
    VELMORA_CONFIG_UPPER_CASE_FIELD_NAMES = 0,      /* APEv2, FLAC and Ogg field names written upper-case */
    VELMORA_CONFIG_MP4_KEEP_PADDING = 1,
    VELMORA_CONFIG_PARSE_WAVPACK_ATTRIBUTES = 2,
    VELMORA_CONFIG_PARSE_MUSEPACK_ATTRIBUTES = 3,
    VELMORA_CONFIG_PARSE_MONKEY_ATTRIBUTES = 4,
    VELMORA_CONFIG_PARSE_AUDIO_ATTRIBUTES = 5,
    VELMORA_CONFIG_PARSE_COVER_ARTS = 6,
    VELMORA_CONFIG_PRESERVE_FILE_DATE_TIME = 7,     /* saves keep the file's modification time */
    VELMORA_CONFIG_ID3V2_WRITE_UTF8 = 8,
    VELMORA_CONFIG_ONLY_PARSE_COVER_ARTS = 9,       /* per instance only */
    VELMORA_CONFIG_PADDING_TO_WRITE = 10,           /* bytes, 0 or more */
    VELMORA_CONFIG_ANSI_CODE_PAGE = 11              /* process-wide, e.g. 1252; the handle is ignored */
};

/* Velmora_FixWAVEFile. */
enum { VELMORA_FIX_NOTHING = 0, VELMORA_FIX_REPAIRED = 1, VELMORA_FIX_UNSUPPORTED = 2 };

/* The library's instance. The value is a token, never a pointer to follow. */
typedef struct VelmoraInstance* VelmoraHandle;

/*
 * Records. On 32-bit builds they have exactly the layouts below (offsets in
 * bytes); 64-bit builds keep the field order with natural alignment. The
 * caller zero-fills a record before filling it.
 */
#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(push, 4)
#endif

/* Tag item, general form (16 bytes): tag types other than the ones below.
 *  0 Name, 4 Value, 8 ValueSize (bytes of Value with its terminator:
 *  (length + 1) * 2), 12 reserved. On input the Value is read up to its NUL
 *  and ValueSize is not needed. */
typedef struct VelmoraTagItem {
    const char16_t* Name;
    const char16_t* Value;
    uint32_t ValueSize;
    const void* Reserved;
} VelmoraTagItem;

/* Tag item of VELMORA_TT_AUTOMATIC and VELMORA_TT_ID3V2 (28 bytes):
 *  12 Language, 16 Description, 20 ExtTagType, 24 reserved. */
typedef struct VelmoraTagItemEx {
    const char16_t* Name;
    const char16_t* Value;
    uint32_t ValueSize;
    const char16_t* Language;
    const char16_t* Description;
    int32_t ExtTagType;
    uint32_t Reserved;
} VelmoraTagItemEx;

/* Tag item of VELMORA_TT_MP4 and VELMORA_TT_MP4_XTRA (32 bytes):
 *  12 NameValue and 16 MeanValue (the name and mean of a freeform "----" item),
 *  20 ItemKind (ExtTagType when reading; the MP4 item type when writing),
 *  24 DataType, 28 reserved. */
typedef struct VelmoraMP4TagItem {
    const char16_t* Name;
    const char16_t* Value;
    uint32_t ValueSize;
    const char16_t* NameValue;
    const char16_t* MeanValue;
    int32_t ItemKind;
    int32_t DataType;
    uint32_t Reserved;
} VelmoraMP4TagItem;

/* Bytes of the item record a tag type uses. */
#define VELMORA_ITEM_RECORD_SIZE(tagType)                                                      \
    (((tagType) == VELMORA_TT_AUTOMATIC || (tagType) == VELMORA_TT_ID3V2) ? sizeof(VelmoraTagItemEx) \
     : ((tagType) == VELMORA_TT_MP4 || (tagType) == VELMORA_TT_MP4_XTRA) ? sizeof(VelmoraMP4TagItem) \
                                                                           : sizeof(VelmoraTagItem))

/* Picture (56 bytes): 0 Name, 4 Data, 8 DataSize, 16 Description, 20 CoverType
 * (the ID3v2 picture type: 3 front cover ...), 24 MIMEType, 28 PictureFormat,
 * 32 Width, 36 Height, 40 ColorDepth (0 when unknown), 44..55 reserved. */
typedef struct VelmoraCoverArt {
    const char16_t* Name;
    const void* Data;
    uint64_t DataSize;
    const char16_t* Description;
    uint32_t CoverType;
    const char16_t* MIMEType;
    int32_t PictureFormat;
    uint32_t Width;
    uint32_t Height;
    uint32_t ColorDepth;
    uint32_t Reserved[3];
} VelmoraCoverArt;

/* Binary tag data (20 bytes): 0 Name, 4 Data, 8 DataSize, 16 DataType. */
typedef struct VelmoraTagData {
    const char16_t* Name;
    const void* Data;
    uint64_t DataSize;
    int32_t DataType;
} VelmoraTagData;

/* Speech event of a WAVE "EVNT" chunk (48 bytes): 0 EventID, 2 ParamType,
 * 4 StreamNumber, 8 AudioStreamOffset, 16 wParam, 20 lParam, 24 TokenData,
 * 28 TokenDataSize, 32 reserved, 36 Bookmark, 40 BookmarkSize, 44 reserved.
 * TokenData and Bookmark are buffers for the caller (Velmora_FreeSaveHandle). */
typedef struct VelmoraWaveEvent {
    uint16_t EventID;
    uint16_t ParamType;
    uint32_t StreamNumber;
    uint64_t AudioStreamOffset;
    uint32_t wParam;
    uint32_t lParam;
    void* TokenData;
    uint32_t TokenDataSize;
    uint32_t Reserved1;
    void* Bookmark;
    uint32_t BookmarkSize;
    uint32_t Reserved2;
} VelmoraWaveEvent;

/* Properties of the audio stream. */
typedef struct VelmoraAudioAttributes {
    uint32_t Channels;
    uint32_t SamplesPerSec;
    uint32_t BitsPerSample;
    uint32_t BitRate;     /* kbit/s */
    int64_t SampleCount;
    double PlayTime;      /* seconds */
} VelmoraAudioAttributes;

/* One post timer of a WAVE cart chunk: a usage of one to four printable ASCII
 * characters (such as "MRK" or "MRK ", blanks included) and a value. */
typedef struct VelmoraCartTimer {
    const char16_t* Usage;
    uint32_t Value;
} VelmoraCartTimer;

/* An ID3v2 chapter (CHAP frame): times in milliseconds, byte offsets as
 * stored (0xFFFFFFFF: unused), and the title (its TIT2 sub-frame). */
typedef struct VelmoraChapter {
    const char16_t* ElementID;
    uint32_t StartTime;
    uint32_t EndTime;
    uint32_t StartOffset;
    uint32_t EndOffset;
    const char16_t* Title;
} VelmoraChapter;

#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(pop)
#endif

/* --- Instances ----------------------------------------------------------- */

/* A new instance with the process-wide defaults; NULL when out of memory. */
VELMORA_API VelmoraHandle VELMORA_CALL Velmora_Create(void);
/* Frees the instance. Boolean: 0 for a handle that is not live. */
VELMORA_API int32_t VELMORA_CALL Velmora_Free(VelmoraHandle Handle);

/* --- Loading -------------------------------------------------------------- */

/* Loads every tag of the file. TagType VELMORA_TT_AUTOMATIC (or NONE) merges
 * all formats by the load priority; a format's type (2 to 9) takes the items
 * and pictures of that format alone, and an automatic save of this instance
 * then writes that format only. ParseCoverArts 0 leaves pictures out of the
 * list (a save then keeps the file's pictures). Result code: 0 also for a
 * file without tags; 5 for a missing or unreadable file. */
VELMORA_API int32_t VELMORA_CALL Velmora_Load(VelmoraHandle Handle, const char16_t* FileName, int32_t TagType,
                                              int32_t ParseCoverArts);
/* The same over a file image in memory (read during the call only). */
VELMORA_API int32_t VELMORA_CALL Velmora_LoadFromMemory(VelmoraHandle Handle, const void* Memory, int64_t Size,
                                                        int32_t TagType, int32_t ParseCoverArts);
/* Tags of a playing channel of the outside audio library bass.dll. No such
 * library is used by this build: always 11. */
VELMORA_API int32_t VELMORA_CALL Velmora_LoadFromBASS(VelmoraHandle Handle, uint32_t Channel);
/* Boolean: whether the last load found a tag (TagType AUTOMATIC or NONE: any
 * format; a format's type: that one; LYRICS2: a Lyrics3 block). */
VELMORA_API int32_t VELMORA_CALL Velmora_Loaded(VelmoraHandle Handle, int32_t TagType);

/* --- Saving and removing -------------------------------------------------- */

/* Writes the list into the file. AUTOMATIC: the formats loaded from this same
 * file, else those its content or its extension calls for; a format's type:
 * that format. Result code. */
VELMORA_API int32_t VELMORA_CALL Velmora_Save(VelmoraHandle Handle, const char16_t* FileName, int32_t TagType);
/* Velmora_Save, then, when it succeeded, loads the written file again with
 * the last load's tag type and picture setting, so that the instance
 * describes the file as it now is. Result code of the save (or of the load). */
VELMORA_API int32_t VELMORA_CALL Velmora_SaveEx(VelmoraHandle Handle, const char16_t* FileName, int32_t TagType);
/* Writes the list into a copy of the file image Audio (untouched) and hands
 * the new image out in *Result (*ResultSize bytes). AUTOMATIC writes what the
 * content calls for. Result code; on failure *Result is NULL. */
VELMORA_API int32_t VELMORA_CALL Velmora_SaveToMemory(VelmoraHandle Handle, const void* Audio, int64_t AudioSize,
                                                      int32_t TagType, void** Result, int64_t* ResultSize);
/* Velmora_SaveToMemory over the content of a file, which stays untouched. */
VELMORA_API int32_t VELMORA_CALL Velmora_SaveToMemoryEx(VelmoraHandle Handle, const char16_t* FileName, int32_t TagType,
                                                        void** Result, int64_t* ResultSize);
/* Releases a buffer the library handed out. Boolean: 0 for NULL or for a
 * pointer that is not such a buffer (or was already released). */
VELMORA_API int32_t VELMORA_CALL Velmora_FreeSaveHandle(void* Buffer);
/* Strips tags from a file: AUTOMATIC every format, else the one format.
 * Result code (2 for a missing file). */
VELMORA_API int32_t VELMORA_CALL Velmora_RemoveTag(const char16_t* FileName, int32_t TagType);
/* The same for a file image in memory (untouched); the result in *Result. */
VELMORA_API int32_t VELMORA_CALL Velmora_RemoveTagFromMemory(const void* Audio, int64_t AudioSize, int32_t TagType,
                                                             void** Result, int64_t* ResultSize);

/* --- Items ----------------------------------------------------------------- */

/* The value of the first item of that name (names compare ignoring the case
 * of a to z); NULL when there is none. */
VELMORA_API const char16_t* VELMORA_CALL Velmora_GetTag(VelmoraHandle Handle, const char16_t* Name, int32_t TagType);
/* Finds the first item whose name is Record->Name and fills the record of
 * the tag type's form. In the VelmoraTagItemEx form a Language or Description
 * given in the record (not NULL) must match too: COMMENT, LYRICS and
 * user-defined items differ by them. In the MP4 form Name "----" looks for
 * the freeform item NameValue. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetTagEx(VelmoraHandle Handle, int32_t TagType, void* Record);
/* Fills the record of the tag type's form from item Index (0-based). In the
 * MP4 form (Velmora_GetTagEx too) the loaded MP4 tag adds what the list does
 * not keep: for an item written to a freeform "----" atom its NameValue and
 * MeanValue, and the data type of the atom's first value (1 UTF-8 text,
 * 21 integer, ...); DataType is -1 and the texts are empty when the MP4 tag
 * holds no such atom. Name stays the list's name. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetTagByIndexEx(VelmoraHandle Handle, int32_t Index, int32_t TagType,
                                                         void* Record);
/* Sets the first item of that name (appending one when there is none); an
 * empty value deletes it together with the native fields that carry it.
 * Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetTag(VelmoraHandle Handle, const char16_t* Name, const char16_t* Value,
                                                int32_t TagType);
/* Velmora_SetTag from a record of the tag type's form. VelmoraTagItemEx: the
 * first item of that name, and of that Description when one is given (not
 * NULL), takes Value, a Language given and a non-zero ExtTagType; one is
 * appended when none matches. VelmoraMP4TagItem with Name "----": the
 * freeform item NameValue (MeanValue empty or "com.apple.iTunes", as the list
 * holds freeform items); ItemKind and DataType are not kept by the list. With
 * VELMORA_TT_MP4_XTRA, a field "WM/Name" is the list's item "Name". Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetTagEx(VelmoraHandle Handle, int32_t TagType, const void* Record);
/* Appends an item, even when one of that name exists. Result code. */
VELMORA_API int32_t VELMORA_CALL Velmora_AddTag(VelmoraHandle Handle, const char16_t* Name, const char16_t* Value,
                                                int32_t TagType);
/* Velmora_AddTag from a record of the tag type's form. Result code. */
VELMORA_API int32_t VELMORA_CALL Velmora_AddTagEx(VelmoraHandle Handle, int32_t TagType, const void* Record);
/* Number of items. */
VELMORA_API int32_t VELMORA_CALL Velmora_TagCount(VelmoraHandle Handle, int32_t TagType);
/* Deletes the first item of that name and the native fields that carry it.
 * Boolean: 0 when there is none. */
VELMORA_API int32_t VELMORA_CALL Velmora_DeleteTag(VelmoraHandle Handle, const char16_t* Name, int32_t TagType);
/* Deletes item Index and the native fields that carry it. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_DeleteTagByIndex(VelmoraHandle Handle, int32_t Index, int32_t TagType);
/* Changes the merge order (Count entries of tag types, the first wins; the
 * rest of the nine places stay empty) and merges the loaded tags again:
 * items and pictures are rebuilt from the file's tags, so changes made since
 * the load are dropped. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetTagLoadPriority(VelmoraHandle Handle, const int32_t* Priority,
                                                            int32_t Count);

/* --- Pictures --------------------------------------------------------------- */

VELMORA_API int32_t VELMORA_CALL Velmora_CoverArtCount(VelmoraHandle Handle, int32_t TagType);
/* Fills the record from picture Index; Data points at the picture's bytes.
 * Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetCoverArt(VelmoraHandle Handle, int32_t TagType, int32_t Index,
                                                     VelmoraCoverArt* Record);
/* Writes picture Index's bytes into a new file (an existing one is replaced).
 * Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetCoverArtToFile(VelmoraHandle Handle, int32_t TagType, int32_t Index,
                                                           const char16_t* FileName);
/* Velmora_GetCoverArtToFile, and fills the record as Velmora_GetCoverArt. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetCoverArtToFileEx(VelmoraHandle Handle, int32_t TagType, int32_t Index,
                                                             const char16_t* FileName, VelmoraCoverArt* Record);
/* Removes picture Index from the list. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_DeleteCoverArt(VelmoraHandle Handle, int32_t TagType, int32_t Index);
/* Adds a picture from the record: Data and DataSize (more than 0) are
 * required; an empty Name becomes "Cover art N" (N = its number), an empty
 * MIMEType and a PictureFormat of 0 are taken from the bytes. Index of the new
 * picture, -1 on failure. */
VELMORA_API int32_t VELMORA_CALL Velmora_AddCoverArt(VelmoraHandle Handle, int32_t TagType,
                                                     const VelmoraCoverArt* Record);
/* Replaces picture Index by the record (rules of Velmora_AddCoverArt; an empty
 * Name keeps the old one). Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetCoverArt(VelmoraHandle Handle, int32_t TagType, int32_t Index,
                                                     const VelmoraCoverArt* Record);
/* Adds a picture with the bytes of a file; the record (its Data ignored, may
 * be NULL) gives the other fields. Without a description the file's name is
 * used. Index of the new picture, -1 on failure. */
VELMORA_API int32_t VELMORA_CALL Velmora_AddCoverArtFromFile(VelmoraHandle Handle, int32_t TagType,
                                                             const char16_t* FileName, const VelmoraCoverArt* Record);
/* Replaces picture Index by the bytes of a file and the record's fields.
 * Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetCoverArtFromFile(VelmoraHandle Handle, int32_t TagType, int32_t Index,
                                                             const char16_t* FileName, const VelmoraCoverArt* Record);
/* Adds a picture from a file, its MIME type and format taken from its bytes.
 * With ReplaceSameType non-zero, the pictures of the same CoverType are
 * removed first. Index of the new picture, -1 on failure. */
VELMORA_API int32_t VELMORA_CALL Velmora_AddCoverArtFromFileAutomatic(VelmoraHandle Handle, int32_t TagType,
                                                                      const char16_t* FileName, const char16_t* Name,
                                                                      const char16_t* Description, uint32_t CoverType,
                                                                      int32_t ReplaceSameType);
/* Windows: a new HBITMAP (32-bit top-down DIB section) of picture Index,
 * decoded by the Windows Imaging Component; the caller frees it with
 * DeleteObject. NULL when it cannot be decoded, and always on other systems,
 * which have no such handle. */
VELMORA_API void* VELMORA_CALL Velmora_GetCoverArtBitmapHandle(VelmoraHandle Handle, int32_t TagType, int32_t Index);

/* --- Binary tag data --------------------------------------------------------- */

/* The raw data of native item Index. VELMORA_TT_ID3V2: frame Index of the
 * frame list in use (see Velmora_SetFramesContext): Name is the frame ID, Data
 * the frame's data (plain: not unsynchronised, not compressed), DataType 0.
 * VELMORA_TT_APEV2: item Index of the APEv2 tag: Name is its key, Data its
 * value, DataType its item type (0 text, 1 binary, 2 external link).
 * Other tag types: 0 (not offered). Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetTagData(VelmoraHandle Handle, int32_t Index, int32_t TagType,
                                                    VelmoraTagData* Record);
/* Sets the raw data of native item Index; an Index of -1 (or the count)
 * appends a new item named Record->Name (an ID3v2 frame ID such as "PRIV",
 * an APEv2 key of 2 to 255 printable ASCII characters), a DataSize of 0
 * deletes item Index. An APEv2 item takes DataType 0 (text) or 1 (binary);
 * a new key is written upper-case while VELMORA_CONFIG_UPPER_CASE_FIELD_NAMES
 * is on.
 * Fields that the list maps (such as TIT2 or the APEv2 "Title" for "TITLE")
 * are rewritten from the list on save: set those through the item functions.
 * Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetTagData(VelmoraHandle Handle, int32_t Index, int32_t TagType,
                                                    const VelmoraTagData* Record);

/* --- WAVE chunks ------------------------------------------------------------- */

/* Post timer Index (0 to 7) of the cart chunk, as the items "CART PostTimer0"
 * to "CART PostTimer7" hold it ("usage value", the value after the last
 * blank). Get: Boolean, 0 when unused. Set: Boolean, 0 for a usage that is
 * empty, longer than four characters or not printable ASCII. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetCARTPostTimer(VelmoraHandle Handle, int32_t Index, VelmoraCartTimer* Timer);
VELMORA_API int32_t VELMORA_CALL Velmora_SetCARTPostTimer(VelmoraHandle Handle, int32_t Index,
                                                          const VelmoraCartTimer* Timer);
/* Marks post timer Index unused. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_ClearCARTPostTimer(VelmoraHandle Handle, int32_t Index);
/* Speech event Index of the loaded file's EVNT chunk. Result code: 0, or 1
 * when there is no such event. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetWAVEVNT(VelmoraHandle Handle, int32_t Index, VelmoraWaveEvent* Event);
/* Repairs the size fields of a RIFF WAVE or RF64 file in place: one of the
 * VELMORA_FIX_ values, -1 for a missing file or a bad argument. */
VELMORA_API int32_t VELMORA_CALL Velmora_FixWAVEFile(const char16_t* FileName);

/* --- Options, vendor, audio ---------------------------------------------------- */

/* Reads an option into *Value. With a NULL handle: the process-wide default
 * that new instances start with. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetConfig(VelmoraHandle Handle, int32_t Option, int32_t* Value);
/* Sets an option; with a NULL handle the process-wide default. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetConfig(VelmoraHandle Handle, int32_t Option, int32_t Value);
/* The vendor string of the FLAC (VELMORA_TT_FLAC) or Ogg (VELMORA_TT_OPUS_VORBIS)
 * comment block; AUTOMATIC: whichever is loaded. NULL when there is none. */
VELMORA_API const char16_t* VELMORA_CALL Velmora_GetVendor(VelmoraHandle Handle, int32_t TagType);
/* Sets the vendor string written with the next save of that format (AUTOMATIC:
 * of the block that was loaded); an empty Vendor gives the save the file's own
 * vendor back. Boolean: 0 for a NULL Vendor or no such block. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetVendor(VelmoraHandle Handle, int32_t TagType, const char16_t* Vendor);
VELMORA_API int32_t VELMORA_CALL Velmora_GetAudioAttributes(VelmoraHandle Handle, VelmoraAudioAttributes* Attributes);
/* One VELMORA_ATTRIBUTE_ value; -1.0 on failure. */
VELMORA_API double VELMORA_CALL Velmora_GetAudioAttribute(VelmoraHandle Handle, int32_t Attribute);
/* Bytes of the loaded tags: AUTOMATIC all formats, else that format (0 when
 * it is not loaded); -1 on failure. */
VELMORA_API int64_t VELMORA_CALL Velmora_GetTagSize(VelmoraHandle Handle, int32_t TagType);
/* The audio format recognised from the content (VELMORA_AF_); -1 for NULL. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetAudioFormat(const char16_t* FileName);
VELMORA_API int32_t VELMORA_CALL Velmora_GetAudioFormatMemory(const void* Memory, int64_t Size);

/* --- ID3v2 chapters and frames --------------------------------------------------
 * These address one ID3v2 frame list: the tag's own, or the sub-frames of a
 * chapter chosen with Velmora_SetFramesContext. Frame indexes count in it. */

/* Chooses the frame list: NULL or an empty ID the tag's own frames, else the
 * sub-frames of the CHAP or CTOC frame of the tag with that element ID.
 * Boolean: 0 (and the tag's own list) when there is no such frame. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetFramesContext(VelmoraHandle Handle, const char16_t* ElementID);
/* Index of the first frame with that four-character ID at or after
 * StartIndex; -1 when none. */
VELMORA_API int32_t VELMORA_CALL Velmora_FindFrame(VelmoraHandle Handle, const char16_t* FrameID, int32_t StartIndex);
/* Index of the CHAP frame with that element ID; -1 when none. */
VELMORA_API int32_t VELMORA_CALL Velmora_FindChapterElementID(VelmoraHandle Handle, const char16_t* ElementID);
/* Fills the record from CHAP frame FrameIndex. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_GetChapter(VelmoraHandle Handle, int32_t FrameIndex, VelmoraChapter* Chapter);
/* Appends a CHAP frame from the record (a Title becomes its TIT2 sub-frame).
 * With a TOCElementID, the chapter's ID is also appended to that CTOC frame,
 * which is made (top level, ordered) when missing. The element ID must be new.
 * Index of the CHAP frame, -1 on failure. */
VELMORA_API int32_t VELMORA_CALL Velmora_AddChapter(VelmoraHandle Handle, const char16_t* TOCElementID,
                                                    const VelmoraChapter* Chapter);
/* Deletes the CHAP frame with that element ID and the ID from every CTOC
 * frame's list. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_DeleteChapter(VelmoraHandle Handle, const char16_t* ElementID);
/* Renames the CHAP or CTOC frame FrameIndex; the CTOC lists that name a
 * renamed chapter follow. The new ID must not be in use. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetChapterElementID(VelmoraHandle Handle, int32_t FrameIndex,
                                                             const char16_t* ElementID);
/* The flags of CTOC frame FrameIndex: top level and ordered. Boolean. */
VELMORA_API int32_t VELMORA_CALL Velmora_SetChapterFrameBits(VelmoraHandle Handle, int32_t FrameIndex, int32_t TopLevel,
                                                             int32_t Ordered);
VELMORA_API int32_t VELMORA_CALL Velmora_GetChapterFrameBits(VelmoraHandle Handle, int32_t FrameIndex,
                                                             int32_t* TopLevel, int32_t* Ordered);

#ifdef __cplusplus
}
#endif

#endif /* KESTRINE_H */
