/*
 * Keeps the folder records that slide entries point at and turns entries into full paths. Lookup
 * walks the records in order of creation; a new one goes to the end of a std::list, which leaves
 * the existing records where they are.
 */
#include "slides/slide_list.h"

namespace oxslides {

const TSlideFolder* SlideFolders::FindFolder(const QString& folder) const {
    for (const TSlideFolder& record : records_)
        if (record.Folder == folder) return &record;
    return nullptr;
}

// Does not look for an existing record: entries holding a second record of the same folder would
// not match the first one where records are compared by address.
const TSlideFolder* SlideFolders::AddFolder(const QString& folder) {
    records_.push_back(TSlideFolder{folder});
    return &records_.back();
}

const TSlideFolder* SlideFolders::FindOrAddFolder(const QString& folder) {
    if (const TSlideFolder* found = FindFolder(folder)) return found;
    return AddFolder(folder);
}

const TSlideFolder* SlideFolders::FirstFolder() const {
    return records_.empty() ? nullptr : &records_.front();
}

const TSlideFolder* SlideFolders::LastFolder() const {
    return records_.empty() ? nullptr : &records_.back();
}

QStringList fullPaths(const std::vector<SlideEntry>& entries) {
    QStringList paths;
    paths.reserve(qsizetype(entries.size()));
    for (const SlideEntry& entry : entries) paths << entry.FullPath();
    return paths;
}

// An empty folder becomes "/".
QString withTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

}  // namespace oxslides
