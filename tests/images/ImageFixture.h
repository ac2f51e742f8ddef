// What the image tests share: a folder of movies and decoys to put on discs
// and into archives, archives written with libarchive, and the reading of a
// named movie's bytes through the movie file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orvane::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh temporary folder, removed with the object; TMPDIR points into it
// while it lives, so unpacked entries land where a test can look.
class ImageWorkspace {
  public:
    ImageWorkspace();
    ~ImageWorkspace();
    ImageWorkspace(const ImageWorkspace&) = delete;
    ImageWorkspace& operator=(const ImageWorkspace&) = delete;
    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path temp() const { return dir_ / "tmp"; }

  private:
    std::filesystem::path dir_;
    std::string oldTmp_;
    bool hadTmp_ = false;
};

// The folder put on every disc and into every archive:
//   MOVIES/INTRO.VMD      a movie with sound, larger than a few sectors
//   MOVIES/DEEP/END.DAT   a movie with another extension
//   FAKE.VMD              not a movie, named like one
//   README.TXT
struct MovieFolder {
    Bytes intro;
    Bytes end;
    std::filesystem::path root;
};
MovieFolder WriteMovieFolder(const std::filesystem::path& root);

enum class ArchiveKind { ZipStored, ZipDeflated, SevenZip, TarGz, Tar };
const char* ArchiveExtension(ArchiveKind kind);
// The folder's files (in its order of listing) into an archive.
void WriteArchive(const std::filesystem::path& folder, const std::filesystem::path& archive,
                  ArchiveKind kind);

// Every byte of `name` read through the movie file in uneven pieces and at
// scattered positions, as the decoder and seeking do; empty when it does not
// open. The pieces cross sector boundaries in every way.
Bytes ReadThroughMovieFile(const std::string& name, std::string* openError = nullptr);

} // namespace orvane::testing
