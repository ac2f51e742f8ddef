// Disc images and archives: the first byte picks what the rest is taken as
// (0 an ISO image, 1 a raw-sector .bin, 2 a zip, 3 a tar); the rest becomes
// that file. Every movie the listing finds is opened through its
// "IMAGE:/PATH" name and read to its end. A failure must be one line naming
// the image.
#include "container/MovieFile.h"
#include "images/MovieSources.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool OneLineAbout(const std::string& message, const std::string& image) {
    return message.rfind(image + ":", 0) == 0 && message.find('\n') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool installed = [] {
        orvane::images::InstallImageReader();
        return true;
    }();
    (void)installed;
    if (size == 0)
        return 0;
    static const char* const kExtensions[] = {".iso", ".bin", ".zip", ".tar"};
    static unsigned long count = 0;
    std::filesystem::path dir = "/dev/shm";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        dir = std::filesystem::temp_directory_path();
    // A new name each time: the reader keeps what it read of an image by name.
    const std::string image = (dir / ("orvane-fuzz-image-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(count++) + kExtensions[data[0] % 4]))
                                  .string();
    std::FILE* f = std::fopen(image.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, f) != size - 1)
        std::abort();
    std::fclose(f);

    const auto found = orvane::images::FindMovies(image);
    if (!found) {
        if (!OneLineAbout(found.Error().Message(), image))
            std::abort();
    } else {
        for (const std::string& p : found->problems)
            if (!OneLineAbout(p, image))
                std::abort();
        std::vector<unsigned char> buffer(64 * 1024);
        for (const auto& movie : found->movies) {
            orvane::MovieFile file;
            if (!file.Open(movie.name)) {
                if (file.OpenError().find('\n') != std::string::npos)
                    std::abort();
                continue;
            }
            try {
                while (file.ReadSome(buffer.data(), buffer.size()) == buffer.size()) {
                }
            } catch (const std::exception&) {
                // A read error is a legitimate end.
            }
        }
    }
    std::remove(image.c_str());
    return 0;
}
