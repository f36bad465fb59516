// The news window of the outside component, reached through one place so
// that the program starts and ends it at the moments it expects.
#pragma once

namespace plakora {

void ShowNews(int product, int version, int mode);
void CloseNews();

} // namespace plakora
