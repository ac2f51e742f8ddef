/*
 * Supplies the image tests with their material: a throwaway workspace that redirects TMPDIR while
 * it lives, and a folder of movies and decoys taken from VariedMovies. It also writes archives of
 * that folder in five formats with libarchive. Its reader pulls a named movie through MovieFile in
 * seeded, uneven pieces and then checks scattered re-reads against that first pass. The helpers
 * throw std::runtime_error on failure, so a broken fixture stops the test instead of producing
 * misleading images.
 */
#include "ImageFixture.h"

#include "TempFile.h"
#include "VariedMovies.h"
#include "container/MovieFile.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace orvane::testing {

namespace fs = std::filesystem;

ImageWorkspace::ImageWorkspace() {
    // mkdtemp replaces the six X's with a unique suffix, creates the folder and writes the name
    // back into pattern.
    char pattern[] = "/tmp/orvane-images-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    dir_ = pattern;
    fs::create_directory(temp());
    // The old TMPDIR is kept so the destructor can restore it; hadTmp_ tells an unset variable
    // from a set one.
    if (const char* old = std::getenv("TMPDIR")) {
        hadTmp_ = true;
        oldTmp_ = old;
    }
    ::setenv("TMPDIR", temp().c_str(), 1);
}

// Restores TMPDIR before deleting the folder it pointed into.
ImageWorkspace::~ImageWorkspace() {
    if (hadTmp_)
        ::setenv("TMPDIR", oldTmp_.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ec);
}

namespace {
void WriteFile(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a short or failed write throws instead of leaving a truncated
    // fixture.
    if (!out)
        throw std::runtime_error(path.string() + ": cannot be written");
}
} // namespace

MovieFolder WriteMovieFolder(const fs::path& root) {
    std::vector<NamedMovie> movies = VariedMovies();
    // The largest movie spans many sectors; another one is found by content.
    std::sort(movies.begin(), movies.end(), [](const NamedMovie& a, const NamedMovie& b) {
        return a.bytes.size() > b.bytes.size();
    });
    MovieFolder f;
    f.root = root;
    f.intro = movies.at(0).bytes;
    f.end = movies.at(1).bytes;
    WriteFile(root / "MOVIES" / "INTRO.VMD", f.intro);
    WriteFile(root / "MOVIES" / "DEEP" / "END.DAT", f.end);
    const std::string fake = "not a movie, though named like one\n";
    Bytes fakeBytes(fake.begin(), fake.end());
    // Padded with spaces to 4096 bytes, two sectors of non-movie content behind a movie extension.
    fakeBytes.resize(4096, ' ');
    WriteFile(root / "FAKE.VMD", fakeBytes);
    const std::string readme = "the game's notes\n";
    WriteFile(root / "README.TXT", Bytes(readme.begin(), readme.end()));
    return f;
}

const char* ArchiveExtension(ArchiveKind kind) {
    switch (kind) {
    case ArchiveKind::ZipStored:
    case ArchiveKind::ZipDeflated:
        return ".zip";
    case ArchiveKind::SevenZip:
        return ".7z";
    case ArchiveKind::TarGz:
        return ".tar.gz";
    case ArchiveKind::Tar:
        return ".tar";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

void WriteArchive(const fs::path& folder, const fs::path& archivePath, ArchiveKind kind) {
    archive* a = archive_write_new();
    switch (kind) {
    case ArchiveKind::ZipStored:
        archive_write_set_format_zip(a);
        archive_write_set_options(a, "zip:compression=store");
        break;
    case ArchiveKind::ZipDeflated:
        archive_write_set_format_zip(a);
        archive_write_set_options(a, "zip:compression=deflate");
        break;
    case ArchiveKind::SevenZip:
        archive_write_set_format_7zip(a);
        break;
    case ArchiveKind::TarGz:
        archive_write_set_format_pax_restricted(a);
        archive_write_add_filter_gzip(a);
        break;
    case ArchiveKind::Tar:
        archive_write_set_format_pax_restricted(a);
        break;
    }
    if (archive_write_open_filename(a, archivePath.c_str()) != ARCHIVE_OK)
        throw std::runtime_error(archivePath.string() + ": " + archive_error_string(a));
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files.push_back(e.path());
    // Sorting the paths fixes the entry order, whatever order the directory iteration gives.
    std::sort(files.begin(), files.end());
    for (const fs::path& p : files) {
        const Bytes bytes = ReadWholeFile(p.string());
        archive_entry* e = archive_entry_new();
        // Entry names are relative to folder and use forward slashes, such as MOVIES/INTRO.VMD.
        archive_entry_set_pathname(e, p.lexically_relative(folder).generic_string().c_str());
        archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        if (archive_write_header(a, e) != ARCHIVE_OK ||
            archive_write_data(a, bytes.data(), bytes.size()) !=
                static_cast<la_ssize_t>(bytes.size()))
            throw std::runtime_error(archivePath.string() + ": " + archive_error_string(a));
        archive_entry_free(e);
    }
    if (archive_write_close(a) != ARCHIVE_OK)
        throw std::runtime_error(archivePath.string() + ": " + archive_error_string(a));
    archive_write_free(a);
}

Bytes ReadThroughMovieFile(const std::string& name, std::string* openError) {
    MovieFile file;
    if (!file.Open(name)) {
        if (openError != nullptr)
            *openError = file.OpenError();
        return {};
    }
    Bytes all(static_cast<std::size_t>(file.Size()));
    // In order, in pieces of every size from 1 byte to several sectors.
    std::mt19937 random(7);
    std::size_t at = 0;
    while (at < all.size()) {
        // Each piece is 1 to 9000 bytes, capped at what remains, so the last piece ends exactly at
        // the file's end.
        const std::size_t n = std::min<std::size_t>(all.size() - at, 1 + random() % 9000);
        file.ReadAll(all.data() + at, n);
        at += n;
    }
    // At the end, a further read must return 0 bytes and the position must equal the size.
    if (file.ReadSome(all.data(), 1) != 0 || file.Position() != all.size())
        throw std::runtime_error(name + ": reads past the end");
    // Then at scattered places, each compared with the first reading.
    for (int i = 0; i < 200 && !all.empty(); ++i) {
        const std::size_t from = random() % all.size();
        // Each re-read is 1 to 7000 bytes from a random start, clipped to the file's end.
        const std::size_t n = std::min<std::size_t>(all.size() - from, 1 + random() % 7000);
        Bytes piece(n);
        file.Seek(from);
        file.ReadAll(piece.data(), n);
        if (!std::equal(piece.begin(), piece.end(),
                        all.begin() + static_cast<std::ptrdiff_t>(from)))
            throw std::runtime_error(name + ": a read at " + std::to_string(from) + " differs");
    }
    return all;
}

} // namespace orvane::testing
