// Which of Plakora's file lists a list is; fixed when the list is made.
#pragma once

namespace plakora {

enum class ListMode : int {
    Browse = 0,     // the folder contents on the file browser tab
    PrintList = 1,  // the print list of the image selection page
    LastPrints = 2, // the saved print projects
};

} // namespace plakora
