// Plakora's About dialog: the program's icon, its name and version from the
// string table, and the maker's web site of the build.
#pragma once

#include "common/about_dialog.h"

class QWidget;

namespace plakora {

quorvelle::AboutInfo plakoraAboutInfo();

// Runs the About dialog modally over `parent`.
void showPlakoraAbout(QWidget* parent);

} // namespace plakora
