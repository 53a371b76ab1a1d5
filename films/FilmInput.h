// Where a film's bytes come from: its file, or memory for the fuzzer.
#pragma once

#include <cstdint>
#include <memory>

namespace films {

class FilmInput {
public:
    virtual ~FilmInput() = default;
    // Up to size bytes at the current place: how many were read, 0 at the end, -1 on an error.
    virtual int Read(uint8_t* buffer, int size) = 0;
    // The input's size in bytes, or -1 when it is not known.
    virtual int64_t Size() = 0;
    // Moves the current place to a byte offset; false when it cannot.
    virtual bool SeekTo(int64_t offset) = 0;
};

// The film in an open file, read through a descriptor of its own; raises EInOutError when none
// can be had.
std::unique_ptr<FilmInput> FilmInFile(int fd);

} // namespace films
