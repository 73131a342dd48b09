// Prints what TagLib reads from one audio file, as "key<TAB>value" lines, for
// the tests to compare with what we wrote. Keys:
//   title, artist, album, comment, genre, year, track   TagLib's basic tag
//   prop.<KEY>                                          its property map, one line per value
//   id3v2.version                                       an MP3's ID3v2 tag version ("3", "4")
//   id3v2.<FRAMEID>                                     that tag's frames as TagLib shows them
//   mp4.covr                                            an MP4 cover: "format=<data type> size=<bytes>"
//   ape.<key>                                           an APEv2 tag's items (WavPack, Musepack, Monkey's
//                                                       Audio, MP3), one line per value; binary items read
//                                                       "binary:<size>", external links "external:<value>"
//   info.<ID>                                           a RIFF WAVE file's LIST INFO fields
//   wav.id3v2.<FRAMEID>                                 the frames of its "id3 " chunk
//   audio.length, audio.sample_rate, audio.channels     the audio properties (length in seconds)
// Backslash, tab, CR and LF are escaped as \\ \t \r \n. Exit code 0 when the
// file could be read (with or without tags), 1 otherwise.
#include <iostream>
#include <string>

#include <cstdio>

#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>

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

void Emit(const std::string& key, const TagLib::String& value) {
    std::cout << Escape(key) << '\t' << Escape(value.to8Bit(true)) << '\n';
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
        std::cerr << "usage: taglib_tags FILE\n";
        return 2;
    }
    TagLib::FileRef file(argv[1]);
    if (file.isNull()) {
        std::cerr << "taglib: cannot read " << argv[1] << '\n';
        return 1;
    }
    if (const TagLib::Tag* tag = file.tag()) {
        Emit("title", tag->title());
        Emit("artist", tag->artist());
        Emit("album", tag->album());
        Emit("comment", tag->comment());
        Emit("genre", tag->genre());
        Emit("year", TagLib::String::number(static_cast<int>(tag->year())));
        Emit("track", TagLib::String::number(static_cast<int>(tag->track())));
    }
    const TagLib::PropertyMap properties = file.file()->properties();
    for (const auto& [key, values] : properties)
        for (const TagLib::String& value : values) Emit("prop." + key.to8Bit(true), value);
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.file()); mpeg && mpeg->hasID3v2Tag()) {
        TagLib::ID3v2::Tag* tag = mpeg->ID3v2Tag();
        Emit("id3v2.version", TagLib::String::number(static_cast<int>(tag->header()->majorVersion())));
        for (const TagLib::ID3v2::Frame* frame : tag->frameList())
            Emit("id3v2." + std::string(frame->frameID().data(), frame->frameID().size()), frame->toString());
    }
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.file()); mp4 && mp4->tag() && mp4->tag()->contains("covr"))
        for (const TagLib::MP4::CoverArt& cover : mp4->tag()->item("covr").toCoverArtList())
            Emit("mp4.covr", "format=" + TagLib::String::number(static_cast<int>(cover.format())) +
                                 " size=" + TagLib::String::number(static_cast<int>(cover.data().size())));
    if (TagLib::APE::Tag* ape = APETagOf(file.file())) {
        for (const auto& [upperKey, item] : ape->itemListMap()) {
            const std::string key = "ape." + item.key().to8Bit(true);
            if (item.type() == TagLib::APE::Item::Binary)
                Emit(key, "binary:" + TagLib::String::number(static_cast<int>(item.binaryData().size())));
            else if (item.type() == TagLib::APE::Item::Locator)
                Emit(key, "external:" + item.toString());
            else
                for (const TagLib::String& value : item.values()) Emit(key, value);
        }
    }
    if (const TagLib::AudioProperties* audio = file.audioProperties()) {
        char length[32];
        std::snprintf(length, sizeof length, "%.3f", audio->lengthInMilliseconds() / 1000.0);
        Emit("audio.length", length);
        Emit("audio.sample_rate", TagLib::String::number(audio->sampleRate()));
        Emit("audio.channels", TagLib::String::number(audio->channels()));
    }
    if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file.file())) {
        if (wav->hasInfoTag())
            for (const auto& [id, value] : wav->InfoTag()->fieldListMap())
                Emit("info." + std::string(id.data(), id.size()), value);
        if (wav->hasID3v2Tag())
            for (const TagLib::ID3v2::Frame* frame : wav->ID3v2Tag()->frameList())
                Emit("wav.id3v2." + std::string(frame->frameID().data(), frame->frameID().size()), frame->toString());
    }
    return 0;
}
