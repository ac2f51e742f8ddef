/*
 * Runs the exporter, or any shell command, through popen and decodes the PNG and GIF files it
 * writes with libpng and giflib, so the tests check outputs the way standard readers see them.
 * RunCommand keeps standard output in memory and sends standard error to a temporary file, so the
 * two streams never mix. ReadGif paints each frame onto one running canvas, so every GifFrame
 * carries the whole picture as it stands after that frame. On failure the readers return their
 * default-valued structs (ok false, empty rgb) instead of throwing, and FrameOf returns an empty
 * Rgb for a frame past the stream's end.
 */
#include "ExportRun.h"

#include <gif_lib.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::testing {

const char* ExporterProgram() {
    return ORVANE_EXPORT_BIN;
}

RunResult RunExporter(const std::string& args) {
    return RunCommand(std::string(ORVANE_EXPORT_BIN) + " " + args);
}

RunResult RunCommand(const std::string& commandLine) {
    // mkstemp only reserves a unique name; the descriptor is closed at once because the shell
    // writes the file by name through the 2> redirect.
    char errPath[] = "/tmp/orvane-export-err-XXXXXX";
    const int fd = mkstemp(errPath);
    close(fd);
    // The parentheses put the redirect around the whole command line, so a pipeline or a list of
    // commands sends all of its standard error to the file.
    const std::string command = "( " + commandLine + " ) 2>" + errPath;
    RunResult r;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 65536> buf{};
    std::size_t n;
    // Reads to end of file before pclose, so the child can never block on a full pipe.
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.out.append(buf.data(), n);
    const int status = pclose(pipe);
    // A command ended by a signal has no exit status and is reported as -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::remove(errPath);
    return r;
}

DecodedPng ReadPng(const std::string& path) {
    DecodedPng d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return d;
    // The file's own colour type, from its header.
    std::ifstream in(path, std::ios::binary);
    // A PNG's first 26 bytes are the 8-byte signature and the IHDR chunk's length, type, width,
    // height and bit depth, so byte 25 is the colour type.
    std::array<char, 26> head{};
    in.read(head.data(), head.size());
    d.colourType = static_cast<unsigned char>(head[25]);
    // Asking for RGB whatever the file's own type keeps rgb at 3 bytes a pixel; the format must be
    // set before PNG_IMAGE_SIZE, which is computed from it.
    image.format = PNG_FORMAT_RGB;
    d.width = static_cast<int>(image.width);
    d.height = static_cast<int>(image.height);
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr))
        d.rgb.clear();
    return d;
}

DecodedGif ReadGif(const std::string& path) {
    DecodedGif d;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr)
        return d;
    if (DGifSlurp(gif) == GIF_ERROR) {
        DGifCloseFile(gif, &error);
        return d;
    }
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    // The canvas covers the logical screen and starts black, and pixels outside a frame's
    // rectangle keep what earlier frames painted.
    Rgb canvas(static_cast<std::size_t>(d.width * d.height * 3), 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = image.ExtensionBlocks[e];
            // Any frame carrying the NETSCAPE2.0 application block marks the whole file as
            // looping.
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
                d.loops = true;
            }
        }
        GifFrame f;
        f.left = image.ImageDesc.Left;
        f.top = image.ImageDesc.Top;
        f.width = image.ImageDesc.Width;
        f.height = image.ImageDesc.Height;
        f.localColours = image.ImageDesc.ColorMap != nullptr;
        GraphicsControlBlock gcb{};
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK)
            f.delay = gcb.DelayTime;
        // A frame's local colour map takes precedence over the global one.
        const ColorMapObject* map = f.localColours ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const int c = image.RasterBits[y * f.width + x];
                const std::size_t at =
                    static_cast<std::size_t>(((f.top + y) * d.width + f.left + x) * 3);
                canvas[at] = map->Colors[c].Red;
                canvas[at + 1] = map->Colors[c].Green;
                canvas[at + 2] = map->Colors[c].Blue;
            }
        }
        // Copies the canvas, so each frame keeps a snapshot while later frames go on painting the
        // shared one.
        f.canvas = canvas;
        d.frames.push_back(std::move(f));
    }
    d.ok = true;
    DGifCloseFile(gif, &error);
    return d;
}

Rgb FrameOf(const std::string& rgbStream, std::size_t frameBytes, std::size_t n) {
    // A 12 x 6 RGB24 frame is 216 bytes, so frame 2 needs 648 bytes; a shorter stream gives an
    // empty Rgb.
    if ((n + 1) * frameBytes > rgbStream.size())
        return {};
    return Rgb(rgbStream.begin() + static_cast<std::ptrdiff_t>(n * frameBytes),
               rgbStream.begin() + static_cast<std::ptrdiff_t>((n + 1) * frameBytes));
}

} // namespace orvane::testing
