// A temporary tree and a plug-in for the namespace tests: the user's home
// and configuration point into the tree, so the desktop's places are the
// tree's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "navlet/navlet.h"
#include "navlet/ref_counted.h"

namespace navlet_test {

using navlet::Folder;
using navlet::Item;
using navlet::Ref;

// An item with the raw name its id list holds.
struct Listed {
    std::string name;
    Ref<Item> item;
};

// Runs as another user while it lives, when the tests run as root, so that
// permission bits mean something; does nothing for other users.
class AsUnprivilegedUser {
public:
    AsUnprivilegedUser();
    ~AsUnprivilegedUser();
    AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
    AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;
    // False when running as root and the effective user could not be changed.
    bool ok() const { return ok_; }

private:
    bool switched_ = false;
    bool ok_ = true;
};

class NavletTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Paths below the temporary root; parents must exist.
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    std::string makeDir(const std::string& relative);
    std::string makeFile(const std::string& relative, long long size = 0);
    std::string makeLink(const std::string& target, const std::string& relative);
    void setModified(const std::string& relative, long long secondsSinceEpoch);
    void setEnv(const char* name, const std::string& value);

    Ref<Folder> folderAt(const std::string& fullPath);
    std::vector<Listed> list(Folder* folder, uint32_t flags = 0x60);
    std::vector<std::string> names(Folder* folder, uint32_t flags = 0x60);
    Listed find(Folder* folder, const std::string& name);
    std::string columnText(Folder* folder, Item* item, int column, navlet::HRESULT* status);
    std::string itemPath(Folder* folder, Item* item);
    std::string folderPath(Folder* folder);
    std::string folderName(Folder* folder);

    navlet::IBrowserPlugin* plugin = nullptr;
    std::string root_;
    std::string home_;

private:
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> savedEnv_;
};

} // namespace navlet_test
