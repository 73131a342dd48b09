// Prints what TagLib reads from one audio file, as "key<TAB>value" lines, so
// that the tests can compare what we write with an independent reader:
//   <PROPERTY>       one line per value of TagLib's property map
//   info.<attr>      length_ms, sample_rate, channels, bitrate
//   mp4.covr         per MP4 cover: "format=<data type> size=<bytes>"
// Backslash, tab, CR and LF are escaped as \\ \t \r \n (as peer_tags.py does).
// Exit code 0 when TagLib could open the file, 1 otherwise.
#include <cstdio>
#include <string>

#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/tpropertymap.h>

// TagLib keeps some memory until exit; this program is not what is tested.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: taglib_peer FILE\n");
        return 2;
    }
    TagLib::FileRef ref(argv[1], true, TagLib::AudioProperties::Average);
    if (ref.isNull()) {
        std::fprintf(stderr, "taglib: cannot open %s\n", argv[1]);
        return 1;
    }
    for (const auto& [key, values] : ref.file()->properties())
        for (const auto& value : values) Emit(key.to8Bit(true), value.to8Bit(true));
    if (const TagLib::AudioProperties* audio = ref.audioProperties()) {
        Emit("info.length_ms", std::to_string(audio->lengthInMilliseconds()));
        Emit("info.sample_rate", std::to_string(audio->sampleRate()));
        Emit("info.channels", std::to_string(audio->channels()));
        Emit("info.bitrate", std::to_string(audio->bitrate()));
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(ref.file()); mp4 && mp4->tag() && mp4->tag()->contains("covr")) {
        for (const auto& cover : mp4->tag()->item("covr").toCoverArtList())
            Emit("mp4.covr", "format=" + std::to_string(cover.format()) + " size=" + std::to_string(cover.data().size()));
    }
    return 0;
}
