// A new, empty file of our own in the system's folder for temporary files,
// removed with the object.
#pragma once

#include <string>

namespace kestrine {

class TTemporaryFile {
public:
    TTemporaryFile();  // raises when no file can be made
    ~TTemporaryFile();
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;

    const std::string& Name() const { return FName; }  // UTF-8

private:
    std::string FName;
};

}  // namespace kestrine
