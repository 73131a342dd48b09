"""What the wine clients wrote, read on the Linux side: mutagen for the tags,
ffmpeg for the decoded audio, which must be the fixture's."""

import os
import subprocess

from mutagen.id3 import ID3, ID3NoHeaderError
from mutagen.mp4 import MP4


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, ok, what):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAILED: {what}")


def audio_md5(path):
    run = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"],
                         capture_output=True, text=True)
    return run.stdout.strip() if run.returncode == 0 else f"ffmpeg failed: {run.stderr}"


def text(tags, key):
    frame = tags.get(key)
    return [str(value) for value in frame.text] if frame is not None and hasattr(frame, "text") else []


def id3(path):
    try:
        return ID3(path)
    except ID3NoHeaderError:
        return None


def main(work):
    checks = Checks()
    fixtures = os.path.join(work, "fixtures")

    def same_audio(written, fixture):
        checks.check(audio_md5(os.path.join(work, written)) == audio_md5(os.path.join(fixtures, fixture)),
                     f"{written}: the audio is the fixture's")

    tags = id3(os.path.join(work, "client.mp3"))
    checks.check(tags is not None, "client.mp3 has an ID3v2 tag")
    if tags is not None:
        checks.check(text(tags, "TIT2") == ["Through the vtable \u263a"], "client.mp3: the title set through the vtable")
        checks.check("COM Artist" in text(tags, "TPE1"), "client.mp3: the added artist")
        checks.check("TALB" not in tags, "client.mp3: the deleted album")
        checks.check(text(tags, "COMM:Client:eng") == ["From COM"], "client.mp3: the comment set with SetTagEx")
        checks.check(text(tags, "COMM:Note:deu") == ["Ein Kommentar"], "client.mp3: the untouched comment")
        checks.check(text(tags, "TMOO") == ["calm"], "client.mp3: the freeform item as its ID3v2 frame")
        checks.check("CHAP:ch0" in tags and "CTOC:toc" in tags, "client.mp3: the chapters stay")
        checks.check(len(tags.getall("APIC")) == 2, "client.mp3: both pictures stay")
    same_audio("client.mp3", "id3v24-mutagen.mp3")

    tags = id3(os.path.join(work, "client-pictures.mp3"))
    checks.check(tags is not None, "client-pictures.mp3 has an ID3v2 tag")
    if tags is not None:
        pictures = tags.getall("APIC")
        checks.check(len(pictures) == 1 and pictures[0].type == 3 and pictures[0].mime == "image/png"
                     and pictures[0].desc == "Front"
                     and pictures[0].data == open(os.path.join(fixtures, "cover.png"), "rb").read(),
                     "client-pictures.mp3: the front cover from the file, the back cover deleted")
        private = tags.getall("PRIV")
        checks.check(len(private) == 1 and private[0].owner == "velmora-com" and private[0].data == b"XY",
                     "client-pictures.mp3: the frame set from a stream")
    same_audio("client-pictures.mp3", "plain.mp3")

    stripped = os.path.join(work, "client-stripped.mp3")
    with open(stripped, "rb") as f:
        f.seek(-128, 2)
        trailer = f.read(3)
    checks.check(id3(stripped) is None and trailer != b"TAG", "client-stripped.mp3: no tag left")
    same_audio("client-stripped.mp3", "id3v23-id3v1-ffmpeg.mp3")

    mp4 = MP4(os.path.join(work, "client.m4a")).tags
    checks.check(mp4.get("\xa9nam") == ["M4A through COM"], "client.m4a: the title set through the vtable")
    checks.check(mp4.get("----:com.apple.iTunes:MOOD") == [b"relaxed"], "client.m4a: the freeform item")
    checks.check(mp4.get("----:org.example:Private") == [b"kept as it is"] and len(mp4.get("covr", [])) == 2,
                 "client.m4a: what was not touched stays")
    same_audio("client.m4a", "mp4-mutagen.m4a")

    tags = id3(os.path.join(work, "dispatch.mp3"))
    # The number set through IDispatch keeps the total the file had.
    checks.check(tags is not None and text(tags, "TIT2") == ["Through IDispatch"] and text(tags, "TRCK") == ["42/12"]
                 and text(tags, "TALB") == ["Mutagen Album"], "dispatch.mp3: the tags set through IDispatch")
    same_audio("dispatch.mp3", "id3v23-mutagen.mp3")

    tags = id3(os.path.join(work, "script.mp3"))
    checks.check(tags is not None, "script.mp3 has an ID3v2 tag")
    if tags is not None:
        checks.check(text(tags, "TIT2") == ["Set by VBScript"], "script.mp3: the title the script set")
        checks.check(text(tags, "TPE1") == ["Script Artist"], "script.mp3: the artist the script set")
        pictures = tags.getall("APIC")
        checks.check(len(pictures) == 1 and pictures[0].mime == "image/jpeg" and pictures[0].desc == "Script cover"
                     and pictures[0].data == open(os.path.join(fixtures, "cover.jpg"), "rb").read(),
                     "script.mp3: the cover the script added")
    same_audio("script.mp3", "id3v24-eyed3.mp3")

    print(f"{checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1
