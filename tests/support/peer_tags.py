#!/usr/bin/python3
"""Prints what mutagen reads from one audio file, as "key<TAB>value" lines.

The tests use it as an independent reader of the files we write. Keys:
  format                   mutagen's class name (MP3, FLAC, OggVorbis, ...), "none" if unknown
  info.<attr>              length (seconds, 6 decimals), sample_rate, channels, bitrate, bits_per_sample
  id3v1.<field>            title, artist, album, year, comment, track, genre (from the last 128 bytes)
  id3v2.version            e.g. "2.4.0" (a tag at the start of the file, or inside AIFF/WAV/DSF)
  id3v2.<hashkey>          one line per text value; hashkey as mutagen names it: TIT2, TXXX:desc,
                           COMM:desc:lang, USLT:desc:lang, WXXX:desc, APIC:desc, CHAP:id, CTOC:id
                           APIC values read "type=3 mime=image/png size=96"; CHAP "start-end";
                           CTOC the child ids joined by ","; CHAP:id/TIT2 for chapter sub-frames
  ape.<key>                one line per value; binary items read "binary:<size>"
  vorbis.<key>             Vorbis comments (FLAC, Ogg Vorbis, Opus), one line per value
  picture                  FLAC pictures: "type=3 mime=image/png desc=... size=96"
  mp4.<atom>               one line per value; covr reads "cover:<size>"
  asf.<name>               one line per value; bytes in hexadecimal, WM/Picture as
                           "type=3 mime=image/png desc=... size=96 data=96"
  asftype.<name>           per value: mutagen's attribute class, stream and language
Backslash, tab, CR and LF in keys and values are escaped as \\ \t \r \n.
Exit code 0 when the file could be read (even with no tag at all), 1 on a read error.
"""

import sys

import mutagen
from mutagen.apev2 import APEv2, APENoHeaderError, BINARY, EXTERNAL
from mutagen.id3 import ID3, ID3NoHeaderError, ParseID3v1, TCON


def escape(text):
    return (str(text).replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r").replace("\n", "\\n"))


def emit(key, value):
    sys.stdout.write(f"{escape(key)}\t{escape(value)}\n")


def emit_info(info):
    if info is None:
        return
    if getattr(info, "length", None) is not None:
        emit("info.length", f"{info.length:.6f}")
    for attr in ("sample_rate", "channels", "bitrate", "bits_per_sample"):
        value = getattr(info, attr, None)
        if value is not None:
            emit(f"info.{attr}", value)


def emit_id3v1(path):
    with open(path, "rb") as f:
        f.seek(0, 2)
        if f.tell() < 128:
            return
        f.seek(-128, 2)
        frames = ParseID3v1(f.read(128))
    if frames is None:
        return
    names = {"TIT2": "title", "TPE1": "artist", "TALB": "album", "TDRC": "year", "COMM": "comment",
             "TRCK": "track"}
    for frame_id, frame in frames.items():
        if frame_id == "TCON":
            genres = TCON(text=frame.text).genres
            emit("id3v1.genre", genres[0] if genres else "")
        elif frame_id[:4] in names:
            emit(f"id3v1.{names[frame_id[:4]]}", frame.text[0])


def emit_id3_frame(prefix, frame):
    key = prefix + frame.HashKey
    frame_id = frame.FrameID
    if frame_id == "APIC":
        emit(key, f"type={int(frame.type)} mime={frame.mime} size={len(frame.data)}")
    elif frame_id == "CHAP":
        emit(key, f"{frame.start_time}-{frame.end_time}")
        for sub in frame.sub_frames.values():
            emit_id3_frame(key + "/", sub)
    elif frame_id == "CTOC":
        emit(key, ",".join(frame.child_element_ids))
        for sub in frame.sub_frames.values():
            emit_id3_frame(key + "/", sub)
    elif frame_id in ("USLT", "SYLT") and isinstance(frame.text, str):
        emit(key, frame.text)
    elif hasattr(frame, "url"):
        emit(key, frame.url)
    elif hasattr(frame, "text"):
        for value in frame.text:
            emit(key, value)
    elif hasattr(frame, "data"):
        emit(key, f"binary:{len(frame.data)}")
    else:
        emit(key, str(frame))


def emit_id3(tags):
    emit("id3v2.version", ".".join(str(n) for n in tags.version))
    for frame in tags.values():
        emit_id3_frame("id3v2.", frame)


def emit_apev2(path):
    try:
        ape = APEv2(path)
    except APENoHeaderError:
        return
    for key, value in ape.items():
        if value.kind == BINARY:
            emit(f"ape.{key}", f"binary:{len(value.value)}")
        elif value.kind == EXTERNAL:
            emit(f"ape.{key}", f"external:{value.value}")
        else:
            for item in value:
                emit(f"ape.{key}", item)


def asf_picture(data):
    """A WM/Picture value: type, 32-bit length, MIME type and description
    (NUL-terminated UTF-16LE), the picture bytes."""
    texts, at = [], 5
    for _ in range(2):
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        texts.append(data[at:end].decode("utf-16-le"))
        at = end + 2
    size = int.from_bytes(data[1:5], "little")
    return f"type={data[0]} mime={texts[0]} desc={texts[1]} size={size} data={len(data) - at}"


def emit_file_tags(f):
    kind = type(f).__name__
    tags = f.tags
    if tags is None:
        return
    if kind in ("FLAC", "OggVorbis", "OggOpus", "OggFLAC", "OggSpeex", "OggTheora"):
        for key, value in tags:
            emit(f"vorbis.{key}", value)
        for picture in getattr(f, "pictures", []):
            emit("picture", f"type={int(picture.type)} mime={picture.mime} desc={picture.desc} "
                            f"size={len(picture.data)}")
    elif kind in ("MP4", "EasyMP4"):
        for key, values in tags.items():
            for value in values if isinstance(values, list) else [values]:  # cpil, pgap: a bare bool
                if key == "covr":
                    emit(f"mp4.{key}", f"cover:{len(value)}")
                elif isinstance(value, bytes):
                    emit(f"mp4.{key}", value.decode("utf-8", "replace"))
                elif isinstance(value, tuple):
                    emit(f"mp4.{key}", "/".join(str(n) for n in value))
                else:
                    emit(f"mp4.{key}", value)
    elif kind == "ASF":
        for key, values in tags.items():
            for value in values:
                if key == "WM/Picture":
                    emit(f"asf.{key}", asf_picture(value.value))
                elif isinstance(value.value, bytes):
                    emit(f"asf.{key}", value.value.hex())
                else:
                    emit(f"asf.{key}", value)
                emit(f"asftype.{key}", f"{type(value).__name__} stream={value.stream} language={value.language}")
    elif isinstance(tags, ID3) and kind not in ("MP3", "EasyMP3"):
        emit_id3(tags)  # AIFF, WAVE, DSF: the ID3 tag inside the container


def main(path):
    try:
        f = mutagen.File(path)
    except Exception as error:  # mutagen raises many kinds; any of them means "unreadable"
        sys.stderr.write(f"mutagen: {error}\n")
        return 1
    emit("format", type(f).__name__ if f is not None else "none")
    if f is not None:
        emit_info(f.info)
        emit_file_tags(f)
    # An ID3v2 tag at the start of the file (MPEG, or put in front of FLAC by some
    # taggers), without the ID3v1 values mutagen would merge into it.
    with open(path, "rb") as raw:
        starts_with_id3 = raw.read(3) == b"ID3"
    if starts_with_id3 and type(f).__name__ not in ("AIFF", "WAVE", "DSF", "DSDIFF"):
        try:
            emit_id3(ID3(path, load_v1=False))
        except ID3NoHeaderError:
            pass
        except Exception as error:
            sys.stderr.write(f"mutagen id3: {error}\n")
            return 1
    emit_id3v1(path)
    emit_apev2(path)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write("usage: peer_tags.py FILE\n")
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
