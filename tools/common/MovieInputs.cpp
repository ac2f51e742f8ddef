/*
 * Refuses an output name that points inside a disc image or archive, one that repeats an input, or
 * one that is the same file as the image an input inside an image is read from. The output "-"
 * skips the first check, and inputs named "-" are passed over in the last.
 */
#include "MovieInputs.h"

#include "SameFile.h"
#include "images/MovieSources.h"

namespace orvane {

Result<> CheckOutputAgainstInputs(const std::string& output,
                                  const std::vector<std::string>& inputs) {
    if (output != "-") {
        const images::MovieName split = images::SplitMovieName(output);
        if (!split.inner.empty())
            return Failure(output + ": is inside the disc image or archive " + split.image +
                           "; outputs are written only outside images");
    }
    if (auto distinct = CheckNotAnInput(output, inputs); !distinct)
        return distinct;
    for (const std::string& input : inputs) {
        if (input == "-")
            continue;
        const images::MovieName split = images::SplitMovieName(input);
        if (!split.inner.empty() && IsSameFile(output, split.image))
            return Failure(output + ": holds the input " + input + "; it would be overwritten");
    }
    return {};
}

} // namespace orvane
