#include "navlet/system_image_list.h"

#include <map>
#include <vector>

namespace navlet {

struct SystemImageList::Data {
    std::vector<std::string> names;
    std::map<std::string, int> indices;
};

SystemImageList& SystemImageList::instance() {
    static SystemImageList* list = new SystemImageList;
    return *list;
}

SystemImageList::SystemImageList() : data_(new Data) {}

SystemImageList::~SystemImageList() { delete data_; }

int SystemImageList::indexOf(const std::string& iconName) {
    auto found = data_->indices.find(iconName);
    if (found != data_->indices.end())
        return found->second;
    int index = static_cast<int>(data_->names.size());
    data_->names.push_back(iconName);
    data_->indices.emplace(iconName, index);
    return index;
}

int SystemImageList::count() const { return static_cast<int>(data_->names.size()); }

std::string SystemImageList::iconName(int index) const {
    if (index < 0 || index >= count())
        return {};
    return data_->names[static_cast<size_t>(index)];
}

QIcon SystemImageList::icon(int) const { return {}; }

QImage SystemImageList::image(int, int) const { return {}; }

platform::IconHandle SystemImageList::createIcon(int, int) const { return nullptr; }

} // namespace navlet
