// The genre names that the ID3v1 genre byte indexes. The spellings are the
// historical ones ("Bebob", "Trash Metal") because other taggers compare
// against them literally.
#include "tags/id3v1/ID3v1Tag.h"

#include "tags/core/Text.h"

namespace velmora {

// The position of each name is its genre byte, so names are never reordered or inserted: that
// would change the meaning of every byte already on disk. DecodeTrailer reads only bytes below 192
// from here, and the declared size must grow with any name added at the end.
const char* const ID3v1Genres[192] = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz", "Metal",
    "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno", "Industrial",
    "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient", "Trip-Hop", "Vocal",
    "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game", "Sound Clip",
    "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk", "Space", "Meditative", "Instrumental Pop",
    "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic", "Pop-Folk",
    "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk",
    "Jungle", "Native American", "Cabaret", "New Wave", "Psychedelic", "Rave", "Showtunes", "Trailer", "Lo-Fi",
    "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock", "Folk",
    "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival", "Celtic", "Bluegrass",
    "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock", "Slow Rock",
    "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour", "Speech", "Chanson", "Opera",
    "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club",
    "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
    "Drum Solo", "A capella", "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore",
    "Terror", "Indie", "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa", "Trash Metal",
    "Anime", "JPop", "SynthPop", "Abstract", "Art Rock", "Baroque", "Bhangra", "Big Beat", "Breakbeat",
    "Chillout", "Downtempo", "Dub", "EBM", "Eclectic", "Electro", "Electroclash", "Emo", "Experimental",
    "Garage", "Global", "IDM", "Illbient", "Industro-Goth", "Jam Band", "Krautrock", "Leftfield", "Lounge",
    "Math Rock", "New Romantic", "Nu-Breakz", "Post-Punk", "Post-Rock", "Psytrance", "Shoegaze", "Space Rock",
    "Trop Rock", "World Music", "Neoclassical", "Audiobook", "Audio Theatre", "Neue Deutsche Welle", "Podcast",
    "Indie Rock", "G-Funk", "Dubstep", "Garage Rock", "Psybient",
};

// Three cases, in order: empty text gives 255, a whole decimal number gives its low byte, and a
// name gives its table index or 12. For example "300" gives 300 & 0xFF = 44, and "rock" gives 12
// because names are compared exactly, case included.
uint8_t ID3v1GenreByte(const std::u16string& genre) {
    constexpr uint8_t kOther = 12;
    constexpr uint8_t kNone = 255;
    if (genre.empty()) return kNone;
    int64_t number = ParseDecimal(genre);
    // A number is written as it is, unchecked against the table, so "255" stores no genre and
    // "200" stores a byte that DecodeTrailer reads back as the text "200".
    if (number >= 0) return static_cast<uint8_t>(number & 0xFF);
    // A misspelling common enough in old tags to be worth recognising.
    const std::u16string name = genre == u"Psychadelic" ? std::u16string(u"Psychedelic") : genre;
    // A linear search that returns the first matching index; each name is widened with Ascii
    // before the compare.
    for (size_t i = 0; i < 192; ++i)
        if (name == Ascii(ID3v1Genres[i])) return static_cast<uint8_t>(i);
    // Text that matches no name keeps only the byte of "Other".
    return kOther;
}

}  // namespace velmora
