// Loads a movie made by the movie writer from a temporary file.
#pragma once

#include "MovieBuilder.h"
#include "TempFile.h"

#include "audio/SampleDecoder.h"
#include "container/TVMD.h"

#include <memory>

namespace orvane::testing {

struct LoadedMovie {
    std::unique_ptr<TempFile> file;
    std::unique_ptr<TVMD> movie;
    bool loaded = false;

    TVMD* operator->() { return movie.get(); }
};

inline LoadedMovie LoadMovie(const Bytes& bytes) {
    LoadedMovie m;
    m.file = std::make_unique<TempFile>(bytes);
    m.movie = std::make_unique<TVMD>(m.file->path());
    m.loaded = m.movie->LoadHeader();
    return m;
}

inline LoadedMovie LoadMovie(const MovieBuilder& builder) {
    return LoadMovie(builder.Build());
}

} // namespace orvane::testing
