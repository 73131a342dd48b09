// taglib_tags FILE: what TagLib reads from one audio file, as "key<TAB>value"
// lines (backslash, tab, CR and LF escaped as in tests/support/peer_tags.py):
//   format                   TagLib's file class, "none" when it cannot open the file
//   info.<attr>              length_ms, sample_rate, channels, bitrate
//   prop.<KEY>               one line per value of TagLib's property map
//   picture                  "type=3 mime=image/png desc=... size=96" per picture (FLAC blocks, Xiph
//                            METADATA_BLOCK_PICTURE items)
// A peer reader for the tests, never linked into the library.
#include <cstdio>
#include <string>

#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/opusfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace {

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

void Emit(const std::string& key, const std::string& value) {
    std::printf("%s\t%s\n", Escape(key).c_str(), Escape(value).c_str());
}

void EmitPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures) {
    for (const TagLib::FLAC::Picture* picture : pictures)
        Emit("picture", "type=" + std::to_string(static_cast<int>(picture->type())) +
                            " mime=" + picture->mimeType().to8Bit(true) + " desc=" +
                            picture->description().to8Bit(true) + " size=" + std::to_string(picture->data().size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: taglib_tags FILE\n");
        return 2;
    }
    TagLib::FileRef ref(argv[1], true, TagLib::AudioProperties::Accurate);
    if (ref.isNull()) {
        Emit("format", "none");
        return 0;
    }
    TagLib::File* file = ref.file();
    std::string format = "other";
    if (dynamic_cast<TagLib::FLAC::File*>(file)) format = "FLAC";
    else if (dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) format = "OggVorbis";
    else if (dynamic_cast<TagLib::Ogg::Opus::File*>(file)) format = "OggOpus";
    else if (dynamic_cast<TagLib::Ogg::FLAC::File*>(file)) format = "OggFLAC";
    Emit("format", format);
    if (const TagLib::AudioProperties* audio = ref.audioProperties()) {
        Emit("info.length_ms", std::to_string(audio->lengthInMilliseconds()));
        Emit("info.sample_rate", std::to_string(audio->sampleRate()));
        Emit("info.channels", std::to_string(audio->channels()));
        Emit("info.bitrate", std::to_string(audio->bitrate()));
    }
    for (const auto& [key, values] : file->properties())
        for (const auto& value : values) Emit("prop." + key.to8Bit(true), value.to8Bit(true));
    if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file)) EmitPictures(flac->pictureList());
    else if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) EmitPictures(xiph->pictureList());
    return 0;
}
