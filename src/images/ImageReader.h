// The images a process has read, each read once, and the resolver that maps
// "IMAGE:/PATH" names to the bytes of the movie inside.
//
// Threading: everything here may be called from any thread; the cache of
// read images and of unpacked entries is guarded by mutexes. An image is read
// again when its size or modification time changes.
#pragma once

#include "ImageIndex.h"
#include "Result.h"

#include <memory>
#include <string>

namespace orvane::images {

// True when `path` (an existing file) is a disc image or an archive, by its
// extension or its content.
bool IsImageFile(const std::string& path);

// The image's files, read once per process (and again when it changes).
Result<std::shared_ptr<const ImageIndex>> IndexOfImage(const std::string& image);

// What the core's movie file asks for a name that is no file.
MovieSourceAnswer ResolveMovie(const std::string& name);

} // namespace orvane::images
