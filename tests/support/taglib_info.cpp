// Prints what TagLib reads from a RIFF WAVE file, as "key<TAB>value" lines:
// "info.<ID>" for each LIST INFO field, "id3v2.<frame ID>" for each text
// frame of the "id3 " chunk, "length_ms" for the audio. An oracle for the
// tests; exit code 1 when TagLib cannot read the file.
#include <cstdio>
#include <iostream>

#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: taglib_info FILE\n";
        return 2;
    }
    TagLib::RIFF::WAV::File file(argv[1]);
    if (!file.isValid()) return 1;
    if (file.hasInfoTag()) {
        for (const auto& [id, value] : file.InfoTag()->fieldListMap())
            std::cout << "info." << std::string(id.data(), id.size()) << '\t' << value.to8Bit(true) << '\n';
    }
    if (file.hasID3v2Tag()) {
        for (const auto* frame : file.ID3v2Tag()->frameList())
            std::cout << "id3v2." << std::string(frame->frameID().data(), 4) << '\t' << frame->toString().to8Bit(true)
                      << '\n';
    }
    if (file.audioProperties() != nullptr) std::cout << "length_ms\t" << file.audioProperties()->lengthInMilliseconds() << '\n';
    return 0;
}
