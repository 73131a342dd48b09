// Prints what TagLib reads from one audio file, as "key<TAB>value" lines in
// the form of peer_tags.py (backslash, tab, CR and LF escaped):
//   format              "ok", or "none" when TagLib cannot open the file
//   info.length         seconds (from milliseconds), info.sample_rate, info.channels, info.bitrate
//   ape.<key>           the file's APEv2 items, one line per value; binary items
//                       read "binary:<size>", external links "external:<value>"
//   prop.<KEY>          TagLib's unified property map, one line per value
// Exit code 0 when the file could be read.
#include <cstdio>
#include <string>

#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavpackfile.h>

// TagLib keeps some objects for the whole process; they are not our leaks.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

void Emit(const std::string& key, const std::string& value) {
    std::printf("%s\t%s\n", Escape(key).c_str(), Escape(value).c_str());
}

TagLib::APE::Tag* APETagOf(TagLib::File* file) {
    if (auto* ape = dynamic_cast<TagLib::APE::File*>(file)) return ape->APETag();
    if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(file)) return wv->APETag();
    if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(file)) return mpc->APETag();
    if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(file)) return mp3->APETag();
    return nullptr;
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
    Emit("format", "ok");
    if (const TagLib::AudioProperties* audio = ref.audioProperties()) {
        char length[32];
        std::snprintf(length, sizeof length, "%.3f", audio->lengthInMilliseconds() / 1000.0);
        Emit("info.length", length);
        Emit("info.sample_rate", std::to_string(audio->sampleRate()));
        Emit("info.channels", std::to_string(audio->channels()));
        Emit("info.bitrate", std::to_string(audio->bitrate()));
    }
    if (TagLib::APE::Tag* ape = APETagOf(ref.file())) {
        for (const auto& [upperKey, item] : ape->itemListMap()) {
            const std::string key = "ape." + item.key().to8Bit(true);
            if (item.type() == TagLib::APE::Item::Binary)
                Emit(key, "binary:" + std::to_string(item.binaryData().size()));
            else if (item.type() == TagLib::APE::Item::Locator)
                Emit(key, "external:" + item.toString().to8Bit(true));
            else
                for (const auto& value : item.values()) Emit(key, value.to8Bit(true));
        }
    }
    for (const auto& [key, values] : ref.file()->properties())
        for (const auto& value : values) Emit("prop." + key.to8Bit(true), value.to8Bit(true));
    return 0;
}
