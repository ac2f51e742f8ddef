#include "MovieInputs.h"

#include "SameFile.h"
#include "images/MovieSources.h"

namespace orvane {

std::vector<std::string> FilesReadBy(const std::vector<std::string>& inputs) {
    std::vector<std::string> files;
    for (const std::string& input : inputs) {
        files.push_back(input);
        if (input == "-")
            continue;
        const images::MovieName split = images::SplitMovieName(input);
        if (!split.inner.empty())
            files.push_back(split.image);
    }
    return files;
}

Result<> CheckOutputAgainstInputs(const std::string& output,
                                  const std::vector<std::string>& inputs) {
    if (output != "-") {
        const images::MovieName split = images::SplitMovieName(output);
        if (!split.inner.empty())
            return Failure(output + ": is inside the disc image or archive " + split.image +
                           "; outputs are written only outside images");
    }
    return CheckNotAnInput(output, FilesReadBy(inputs));
}

} // namespace orvane
