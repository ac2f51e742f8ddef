#include "Discs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

namespace orvane::images {

namespace fs = std::filesystem;

namespace {

// A name cut around its disc number: "Game (Disc 2).iso" is "Game (" +
// "Disc " + 2 + ").iso". Two names are discs of one game when everything but
// the number is the same, compared without regard to case (names that came
// from DOS-era discs keep no case).
struct DiscName {
    std::string rest; // the name with its number taken out, lower case
    int number = 0;
};

bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool IsLower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}
bool IsUpper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// More digits than this is no disc number ("Disc 20231" is a date or a code).
constexpr std::size_t kMostDigits = 3;

// The last disc word in `name` followed by a number: "CD", "Disc" or "Disk"
// in any case, with a space, '_', '-' or '.' between or nothing. The word
// starts the name, follows a character that is not a letter or digit, or
// starts a capitalised word after a small letter ("GameCD2").
std::optional<DiscName> ParseDiscName(const std::string& name) {
    static const std::string kWords[] = {"disc", "disk", "cd"};
    const std::string lower = Lower(name);
    std::optional<DiscName> found;
    for (std::size_t at = 0; at < lower.size(); ++at) {
        if (at > 0) {
            const char before = name[at - 1];
            const bool wordStart = !IsLetter(before) && !IsDigit(before);
            const bool capitalised = IsLower(before) && IsUpper(name[at]);
            if (!wordStart && !capitalised)
                continue;
        }
        for (const std::string& word : kWords) {
            if (lower.compare(at, word.size(), word) != 0)
                continue;
            std::size_t digits = at + word.size();
            if (digits < lower.size() &&
                std::string_view(" _-.").find(lower[digits]) != std::string_view::npos)
                ++digits;
            std::size_t end = digits;
            while (end < lower.size() && IsDigit(lower[end]))
                ++end;
            if (end == digits || end - digits > kMostDigits)
                continue;
            found = DiscName{lower.substr(0, digits) + '#' + lower.substr(end),
                             std::stoi(lower.substr(digits, end - digits))};
            break;
        }
    }
    return found;
}

// What a path's own name is, a trailing '/' or two aside ("CD1/" is "CD1").
fs::path WithoutTrailingSlash(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return fs::path(trimmed);
}

struct Candidate {
    std::string path;
    std::string name;
    DiscName disc;
};

// The entries of `folder` named as discs, of the kind asked for: folders, or
// regular files (an image and its siblings: a link to one counts as one).
std::vector<Candidate> DiscEntries(const fs::path& folder, bool folders) {
    std::vector<Candidate> entries;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
    for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        const bool kindMatches =
            folders ? it->is_directory(kindError) : it->is_regular_file(kindError);
        if (kindError || !kindMatches)
            continue;
        const std::string name = it->path().filename().string();
        if (auto disc = ParseDiscName(name))
            entries.push_back(Candidate{(folder / name).string(), name, *disc});
    }
    return entries;
}

std::vector<Disc> InDiscOrder(std::vector<Candidate> group) {
    std::sort(group.begin(), group.end(), [](const Candidate& a, const Candidate& b) {
        return a.disc.number != b.disc.number ? a.disc.number < b.disc.number : a.name < b.name;
    });
    std::vector<Disc> discs;
    for (const Candidate& c : group)
        discs.push_back(Disc{c.path, "Disc " + std::to_string(c.disc.number)});
    return discs;
}

} // namespace

std::vector<Disc> DiscsOfGame(const std::string& path) {
    const std::vector<Disc> alone{Disc{path, {}}};
    const fs::path own = WithoutTrailingSlash(path);
    std::error_code ec;
    const fs::file_status status = fs::status(own, ec);
    if (ec || !fs::exists(status))
        return alone;
    const bool isFolder = fs::is_directory(status);

    // One disc of several: its siblings named alike, of the same kind.
    if (const auto disc = ParseDiscName(own.filename().string())) {
        std::vector<Candidate> group;
        for (Candidate& c : DiscEntries(own.parent_path(), isFolder))
            if (c.disc.rest == disc->rest)
                group.push_back(std::move(c));
        if (group.size() < 2)
            return alone;
        std::vector<Disc> discs = InDiscOrder(std::move(group));
        // The disc asked about keeps the name it was asked by.
        const std::string ownName = own.filename().string();
        for (Disc& d : discs)
            if (fs::path(d.path).filename().string() == ownName)
                d.path = path;
        return discs;
    }

    // A game's folder holding its discs' folders: the largest group named
    // alike, the first by name on a tie.
    if (!isFolder)
        return alone;
    std::vector<Candidate> entries = DiscEntries(own, true);
    std::sort(entries.begin(), entries.end(),
              [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    std::vector<Candidate> best;
    for (const Candidate& first : entries) {
        std::vector<Candidate> group;
        for (const Candidate& c : entries)
            if (c.disc.rest == first.disc.rest)
                group.push_back(c);
        if (group.size() > best.size())
            best = std::move(group);
    }
    if (best.size() < 2)
        return alone;
    return InDiscOrder(std::move(best));
}

} // namespace orvane::images
