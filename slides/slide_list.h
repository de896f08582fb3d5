// The slide list's data: the folder records that entries from one folder share, and the entries
// themselves (a file name and the record of the folder it was chosen from). The builder shows
// this data in its list; the file reader fills it and the player is handed the full paths.
//
// Plain data on the calling thread, no widgets.
#pragma once

#include <QString>
#include <QStringList>
#include <list>
#include <vector>

namespace oxslides {

// One folder from which entries were chosen or loaded. Folder texts keep their own letter case
// (paths here distinguish it) and end in "/".
struct TSlideFolder {
    QString Folder;
};

// The records in order of creation, FirstFolder to LastFolder. A record stays at its address
// until FreeFolders, so entries may point at it.
class SlideFolders {
  public:
    // The first record whose Folder equals `folder` exactly, or none.
    const TSlideFolder* FindFolder(const QString& folder) const;
    // A new record after LastFolder.
    const TSlideFolder* AddFolder(const QString& folder);
    const TSlideFolder* FindOrAddFolder(const QString& folder);
    void FreeFolders() { records_.clear(); }

    const TSlideFolder* FirstFolder() const;
    const TSlideFolder* LastFolder() const;
    int count() const { return int(records_.size()); }
    const std::list<TSlideFolder>& records() const { return records_; }

  private:
    std::list<TSlideFolder> records_;
};

// One entry of the slide list: the file name as the list's text, and its folder's record.
struct SlideEntry {
    QString Name;
    const TSlideFolder* Folder = nullptr;

    // The record's folder followed by the name.
    QString FullPath() const { return Folder ? Folder->Folder + Name : Name; }
};

QStringList fullPaths(const std::vector<SlideEntry>& entries);

// `folder` with a "/" at its end unless it has one already.
QString withTrailingSlash(const QString& folder);

}  // namespace oxslides
