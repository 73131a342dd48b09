/*
 * Holds the help text of the tool: how each command is called, its options, the JSON layout of
 * "show --json", the accepted spellings of the tag types and the exit statuses.
 */
#include "cli/Commands.h"

namespace velmora::cli {

// The raw string keeps the text's own line breaks and indentation, and it ends with a newline, so
// it can be printed as it stands.
const char* UsageText() {
    // What this text promises must stay in step with the code. The JSON keys must match PrintJson
    // and KnownAudioValues in ShowCommand.cpp, and the exit statuses 0, 1 and 2 must match
    // kExitSuccess, kExitFailure and kExitUsage in Report.h.
    return R"(Usage: velmora COMMAND [OPTIONS] FILE [ARGUMENTS]

Reads and edits the tags of audio files. Options may stand before or after
the file; "--" makes every later argument a plain argument.

Commands:
  show [--json] FILE...
      The audio format, the tag types found, every item, every picture and
      the known audio properties of each file. --json prints one JSON object
      per file and line:
        {"file", "format", "tag_types": [...],
         "items": [{"name", "value", "language", "description"}],
         "pictures": [{"name", "mime", "type", "description", "size",
                       "width", "height"}],
         "audio": {"duration" (seconds), "bitrate" (kbit/s), "samplerate",
                   "channels", "bits", "samples"}}
      Audio properties that are not known are left out.
  set FILE NAME=VALUE... [--add NAME=VALUE]... [--type TYPE]
      [--language LANG] [--description TEXT]
      Sets the first item of each NAME (an empty VALUE deletes it); --add
      adds another item of that name. --language and --description are given
      to every item set (comments and lyrics carry them). Saves to the tag
      types the file has, or else those its content or name calls for, or
      only to TYPE.
  delete FILE NAME... [--type TYPE]
      Deletes every item of each NAME, then saves like set.
  remove FILE [--type TYPE]
      Strips the tags of TYPE (default: all) from the file.
  picture add FILE IMAGE [--type N] [--description TEXT]
      Adds IMAGE as the picture "Cover art N" of picture type N (0 to 20,
      default 3, the front cover); the description defaults to the image's
      file name.
  picture extract FILE NUMBER OUT
      Writes the bytes of picture NUMBER to OUT. Pictures are numbered from
      1, in the order that show lists them.
  format FILE
      The audio format recognised from the file's content (afMPEG, ...).

Tag types, case-insensitive: ttAPEv2 or ape or apev2, ttFlac or flac,
ttID3v1 or id3v1, ttID3v2 or id3v2, ttMP4 or mp4, ttOpusVorbis or ogg or
opusvorbis, ttWAV or wav, ttWMA or wma, ttLyrics2 or lyrics2, ttAutomatic or
auto or automatic.

Names and values are UTF-8. Exit status: 0 on success, 1 when a file cannot
be read or written, 2 for a mistake in the command line.
)";
}

}  // namespace velmora::cli
