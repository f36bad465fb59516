// The five views of a file list, by their command ids, and the order in which
// the "toggle view" button steps through them.
#pragma once

namespace plakora {

enum class FileListView : int {
    SmallIcons = 59408,
    LargeIcons = 59409,
    List = 59410,
    Details = 59411,
    Thumbnails = 59412,
};

// Thumbnails, Large icons, Small icons, List, Details, then Thumbnails again.
constexpr FileListView nextFileListView(FileListView view) {
    switch (view) {
    case FileListView::Thumbnails: return FileListView::LargeIcons;
    case FileListView::LargeIcons: return FileListView::SmallIcons;
    case FileListView::SmallIcons: return FileListView::List;
    case FileListView::List: return FileListView::Details;
    case FileListView::Details: return FileListView::Thumbnails;
    }
    return FileListView::Thumbnails;
}

} // namespace plakora
